/*
 * Frames packets on a stream socket with a four-byte little-endian length. SendPacket writes the
 * header and then the body through a loop that finishes partial sends. ReadPacket uses poll to
 * wait for data or the stop descriptor, then reads header and body in full and discards whatever
 * exceeds the buffer.
 */
#include "platform/packet_stream.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vx::platform {

namespace {

bool SendAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE.
    const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

// Reads exactly n bytes once the packet has begun: 1 done, 0 closed, -1 error.
int ReadAll(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) return 0;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return 1;
}

}  // namespace

bool SendPacket(int fd, const void* data, uint32_t n) {
  // For example, n = 300 goes out as the bytes 2C 01 00 00.
  const uint8_t header[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                             static_cast<uint8_t>(n >> 24)};
  return SendAll(fd, header, sizeof header) && SendAll(fd, static_cast<const uint8_t*>(data), n);
}

PacketRead ReadPacket(int fd, int timeout_ms, int stopfd, void* buffer, uint32_t size, uint32_t* n) {
  *n = 0;
  pollfd fds[2] = {{fd, POLLIN, 0}, {stopfd, POLLIN, 0}};
  for (;;) {
    // An interrupted poll starts over with the full timeout.
    const int r = ::poll(fds, stopfd >= 0 ? 2 : 1, timeout_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      return PacketRead::kFailed;
    }
    if (r == 0) return PacketRead::kTimeout;
    break;
  }
  // The stop descriptor wins when both are readable, so a pending packet is left unread.
  if (stopfd >= 0 && (fds[1].revents & POLLIN)) return PacketRead::kStopped;
  uint8_t header[4];
  // Once poll reports data, header and body are read blocking, with no time limit.
  const int h = ReadAll(fd, header, sizeof header);
  if (h <= 0) return h == 0 ? PacketRead::kClosed : PacketRead::kFailed;
  const uint32_t length = static_cast<uint32_t>(header[0]) | static_cast<uint32_t>(header[1]) << 8 |
                          static_cast<uint32_t>(header[2]) << 16 | static_cast<uint32_t>(header[3]) << 24;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const uint32_t keep = length < size ? length : size;
  const int b = ReadAll(fd, out, keep);
  if (b <= 0) return b == 0 ? PacketRead::kClosed : PacketRead::kFailed;
  // The part that does not fit is read and dropped, so the next packet starts in step.
  for (uint32_t left = length - keep; left > 0;) {
    uint8_t skip[256];
    const uint32_t chunk = left < sizeof skip ? left : static_cast<uint32_t>(sizeof skip);
    // For a length of 1000 and a size of 256, 256 bytes are kept and 744 are skipped in chunks of
    // 256, 256 and 232, and the call returns kTooLarge with *n at 256.
    const int s = ReadAll(fd, skip, chunk);
    if (s <= 0) return s == 0 ? PacketRead::kClosed : PacketRead::kFailed;
    left -= chunk;
  }
  *n = keep;
  // *n is set only after the whole packet is consumed; any failure above leaves it at 0.
  return length > size ? PacketRead::kTooLarge : PacketRead::kOk;
}

}  // namespace vx::platform
