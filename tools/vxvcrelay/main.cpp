// vxvcrelay: the client side of the remote-session virtual channel. It
// listens on the channel's socket, answers the host's handshake and relays
// the pad's serial byte stream both ways.
//
//   vxvcrelay --socket PATH --device TTY [--baud N] [--version TEXT|none]
//             [--open-error CODE] [--log-text TEXT]
//
// Packets (little-endian): host to client  type, length, data;
// client to host  counter or reply word, length, data.
// Prints "ready PATH" once it listens; SIGTERM or SIGINT ends it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/packet_stream.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

struct Options {
  std::string socket, device, version = "8.0.9.0", logtext;
  unsigned baud = 115200;
  bool openerror = false;
  int32_t openerrorcode = 0;
};

constexpr uint32_t kMaxData = 1000;
constexpr uint32_t kPacketBuffer = 8 + 2048;

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

bool Reply(int fd, uint32_t word0, uint32_t word1, const void* data, uint32_t n) {
  std::vector<uint8_t> packet(8 + n);
  PutU32(packet.data(), word0);
  PutU32(packet.data() + 4, word1);
  if (n) std::memcpy(packet.data() + 8, data, n);
  return vx::platform::SendPacket(fd, packet.data(), static_cast<uint32_t>(packet.size()));
}

speed_t Speed(unsigned baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 2000000: return B2000000;
    default: return B115200;
  }
}

// Whether a client of this version answers the open request (8.0.1.1 on).
bool AnswersOpen(const std::string& version) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (std::sscanf(version.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4 || a > 255 || b > 255 || c > 255 || d > 255)
    return false;
  return (a << 24 | b << 16 | c << 8 | d) >= 0x08000101u;
}

int OpenDevice(const Options& o) {
  const int fd = ::open(o.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios tio{};
  if (::tcgetattr(fd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, Speed(o.baud));
    ::cfsetospeed(&tio, Speed(o.baud));
    ::tcsetattr(fd, TCSANOW, &tio);
  }
  return fd;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The log the host asks for at close: packets of up to 1000 bytes with a
// counter from 0; a packet shorter than 1000 bytes is the last.
void SendLog(int conn, const std::string& text) {
  uint32_t counter = 0;
  size_t off = 0;
  for (;;) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kMaxData, text.size() - off));
    if (!Reply(conn, counter, n, text.data() + off, n)) return;
    off += n;
    counter = (counter + 1) % 100;
    if (n < kMaxData) return;
  }
}

// Serves one connection of the host until it goes.
void Serve(int conn, const Options& o) {
  int device = -1;
  uint32_t counter = 0;
  bool logging = false;
  unsigned relayed = 0;
  uint8_t buffer[kPacketBuffer];
  while (!gStop) {
    pollfd fds[2] = {{conn, POLLIN, 0}, {device, POLLIN, 0}};
    const int r = ::poll(fds, device >= 0 ? 2 : 1, 200);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    if (device >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      uint8_t data[kMaxData];
      const ssize_t n = ::read(device, data, sizeof data);
      if (n > 0) {
        if (!Reply(conn, counter, static_cast<uint32_t>(n), data, static_cast<uint32_t>(n))) break;
        counter = (counter + 1) % 100;
        relayed += static_cast<unsigned>(n);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        break;  // the pad went away
      }
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    uint32_t n = 0;
    const auto got = vx::platform::ReadPacket(conn, 0, -1, buffer, sizeof buffer, &n);
    if (got == vx::platform::PacketRead::kTimeout) continue;
    if (got != vx::platform::PacketRead::kOk || n < 8) break;
    const uint32_t type = GetU32(buffer);
    const uint32_t length = std::min<uint32_t>(GetU32(buffer + 4), n - 8);
    switch (type) {
      case 4:  // version query
        // The text with its terminating zero, as a C client sends it.
        if (o.version != "none") Reply(conn, 0, static_cast<uint32_t>(o.version.size() + 1), o.version.c_str(),
                                       static_cast<uint32_t>(o.version.size() + 1));
        break;
      case 5:
        logging = true;
        break;
      case 0:  // open request; clients from 8.0.1.1 on answer it
        if (o.openerror) {
          Reply(conn, 100, static_cast<uint32_t>(o.openerrorcode), nullptr, 0);
          break;
        }
        if (device < 0) device = OpenDevice(o);
        if (device < 0) {
          Reply(conn, 101, static_cast<uint32_t>(-1024), nullptr, 0);
          break;
        }
        if (AnswersOpen(o.version)) Reply(conn, 0, 0, nullptr, 0);
        break;
      case 3:
        if (device >= 0 && !WriteAll(device, buffer + 8, length)) goto done;
        break;
      case 6:
        SendLog(conn, o.logtext.empty() ? (logging ? "vxvcrelay: relayed " + std::to_string(relayed) + " bytes\n"
                                                   : std::string())
                                        : o.logtext);
        break;
      case 1:  // session start, and at the end: the pad's bytes stop here
        if (device >= 0) {
          ::close(device);
          device = -1;
        }
        break;
      default:
        break;
    }
  }
done:
  if (device >= 0) ::close(device);
}

int Usage() {
  std::fprintf(stderr,
               "usage: vxvcrelay --socket PATH --device TTY [--baud N] [--version TEXT|none]\n"
               "                 [--open-error CODE] [--log-text TEXT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string v = argv[++i];
    if (a == "--socket") o.socket = v;
    else if (a == "--device") o.device = v;
    else if (a == "--baud") o.baud = static_cast<unsigned>(std::stoul(v));
    else if (a == "--version") o.version = v;
    else if (a == "--log-text") o.logtext = v;
    else if (a == "--open-error") {
      o.openerror = true;
      o.openerrorcode = std::stoi(v);
    } else return Usage();
  }
  if (o.socket.empty() || o.device.empty()) return Usage();
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);

  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (o.socket.size() >= sizeof addr.sun_path) return Usage();
  std::memcpy(addr.sun_path, o.socket.c_str(), o.socket.size() + 1);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct stat st {};
  if (::lstat(o.socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(o.socket.c_str());
  const mode_t old = ::umask(077);  // the channel is this user's alone
  const bool bound = ::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::umask(old);
  if (listener < 0 || !bound || ::listen(listener, 1) != 0) {
    std::fprintf(stderr, "vxvcrelay: cannot listen on %s: %s\n", o.socket.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("ready %s\n", o.socket.c_str());
  std::fflush(stdout);
  while (!gStop) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    const int conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    Serve(conn, o);
    ::close(conn);
  }
  ::close(listener);
  ::unlink(o.socket.c_str());
  return 0;
}
