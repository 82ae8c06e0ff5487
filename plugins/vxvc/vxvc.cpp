// The virtual-channel plugin: each channel is a connection to the socket
// "<channel directory>/<channel name>", where the client-side relay of the
// user's session listens. The channel directory is $VXVC_CHANNEL_DIR, else
// $XDG_RUNTIME_DIR/vxvc, else /tmp/vxvc-<uid>; only a listener running as
// the same user is accepted. The channel's buffer size (information class
// 18) is $VXVC_BUFFER_SIZE, else 1600.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/packet_stream.h"
#include "platform/virtual_channel_abi.h"

// Default visibility exports these entry points even when the library is built with hidden
// symbols.
#define VXVC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kDefaultBufferSize = 1600;
// Names longer than this are refused by PlainName.
constexpr size_t kMaxName = 15;

struct Channel {
  int fd = -1;
};

std::string ChannelDirectory() {
  // An empty variable counts as unset and falls through to the next choice.
  if (const char* dir = std::getenv("VXVC_CHANNEL_DIR"); dir && *dir) return dir;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) return std::string(run) + "/vxvc";
  return "/tmp/vxvc-" + std::to_string(::geteuid());
}

// Only ASCII letters and digits are allowed, so a name cannot contain '/' or '.' and step outside
// the channel directory; for example "CLIP1" passes and "../x" does not.
bool PlainName(const char* name) {
  const size_t n = name ? std::strlen(name) : 0;
  if (n == 0 || n > kMaxName) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Maps a packet read to the WF* convention: nonzero on success, errno set.
int Result(vx::platform::PacketRead r) {
  using vx::platform::PacketRead;
  // Each failure gets its own errno so callers can tell a timeout, a stop request, a closed peer
  // and an oversized packet apart.
  switch (r) {
    case PacketRead::kOk: return 1;
    case PacketRead::kTimeout: errno = ETIMEDOUT; return 0;
    case PacketRead::kStopped: errno = EINTR; return 0;
    case PacketRead::kClosed: errno = ENOTCONN; return 0;
    case PacketRead::kTooLarge: errno = EMSGSIZE; return 0;
    default: return 0;
  }
}

}  // namespace

VXVC_EXPORT int WFQuerySessionInformationW(void* server, uint32_t session, int infoclass, void** buffer,
                                           uint32_t* bytes) {
  (void)server;
  (void)session;
  // Only the buffer-size class is answered; every other class fails with EINVAL.
  if (infoclass != vx::platform::kWfClientBufferSize || !buffer || !bytes) {
    errno = EINVAL;
    return 0;
  }
  uint32_t size = kDefaultBufferSize;
  // strtoul is used without checks, so text that is not a number yields 0.
  if (const char* text = std::getenv("VXVC_BUFFER_SIZE"); text && *text) size = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
  // The value is heap-allocated because the caller frees it with WFFreeMemory, which calls free.
  auto* value = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t)));
  if (!value) return 0;
  *value = size;
  *buffer = value;
  *bytes = sizeof(uint32_t);
  return 1;
}

VXVC_EXPORT void WFFreeMemory(void* memory) { std::free(memory); }

VXVC_EXPORT void* WFVirtualChannelOpen(void* server, uint32_t session, const char* name) {
  (void)server;
  (void)session;
  if (!PlainName(name)) {
    errno = EINVAL;
    return nullptr;
  }
  const std::string path = ChannelDirectory() + "/" + name;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must leave room for its terminating NUL, hence >= rather than >; the copy below
  // includes that NUL.
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    // errno is saved because close may overwrite it, and the caller sees the connect error.
    const int e = errno;
    ::close(fd);
    errno = e;
    return nullptr;
  }
  // The pad's data go only to a relay of this user.
  ucred peer{};
  socklen_t len = sizeof peer;
  // The peer's credentials come from the kernel, so a listener that another user put at this path
  // is refused with EPERM.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) {
    ::close(fd);
    errno = EPERM;
    return nullptr;
  }
  auto channel = std::make_unique<Channel>();
  channel->fd = fd;
  return channel.release();  // the caller's handle until WFVirtualChannelClose
}

VXVC_EXPORT int WFVirtualChannelClose(void* channel) {
  // The unique_ptr frees the handle on every return; a null handle returns 0.
  std::unique_ptr<Channel> c(static_cast<Channel*>(channel));
  if (!c) return 0;
  ::close(c->fd);
  return 1;
}

VXVC_EXPORT int WFVirtualChannelRead(void* channel, uint32_t timeout_ms, char* buffer, uint32_t size,
                                     uint32_t* read) {
  auto* c = static_cast<Channel*>(channel);
  if (!c || !buffer || !read) {
    errno = EINVAL;
    return 0;
  }
  // This variant passes the caller's timeout and -1 as the stop descriptor.
  return Result(vx::platform::ReadPacket(c->fd, static_cast<int>(timeout_ms), -1, buffer, size, read));
}

VXVC_EXPORT int WFVirtualChannelReadEx(void* channel, int stopfd, char* buffer, uint32_t size, uint32_t* read) {
  auto* c = static_cast<Channel*>(channel);
  if (!c || !buffer || !read) {
    errno = EINVAL;
    return 0;
  }
  // This variant passes -1 as the timeout together with the caller's stop descriptor.
  return Result(vx::platform::ReadPacket(c->fd, -1, stopfd, buffer, size, read));
}

VXVC_EXPORT int WFVirtualChannelWrite(void* channel, const char* buffer, uint32_t length, uint32_t* written) {
  auto* c = static_cast<Channel*>(channel);
  if (!c || (!buffer && length > 0) || !written) {
    errno = EINVAL;
    return 0;
  }
  *written = 0;
  if (!vx::platform::SendPacket(c->fd, buffer, length)) return 0;
  *written = length;
  return 1;
}
