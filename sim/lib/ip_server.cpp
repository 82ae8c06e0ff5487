#include "ip_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>

namespace vxsim {

namespace {
constexpr size_t kRecord = 61;
constexpr size_t kHeader = 8;
constexpr size_t kMaxPayload = 1008;
constexpr int kPartialFrameMs = 300;
}  // namespace

IpServer::IpServer(Pad& pad) : pad_(pad) {}

IpServer::~IpServer() {
  Stop();
  pad_.SetOutput(nullptr);
}

bool IpServer::Start(uint16_t port, std::string* error) {
  Stop();
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    Stop();
    return false;
  };
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return fail("socket");
  int one = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return fail("bind");
  if (::listen(listen_, 4) != 0) return fail("listen");
  socklen_t len = sizeof a;
  getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) return fail("eventfd");
  pad_.SetOutput([this](const Bytes& msg) { Write(msg); });
  running_ = true;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

void IpServer::Stop() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    thread_.join();
  }
  std::lock_guard<std::mutex> lk(writeMu_);
  for (int* fd : {&conn_, &listen_, &wake_})
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  running_ = false;
}

void IpServer::Unplug() {
  {
    std::lock_guard<std::mutex> lk(writeMu_);
    if (conn_ >= 0) {
      // No FIN: closing with a zero linger time sends a reset.
      linger l{1, 0};
      setsockopt(conn_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
  }
  Stop();
}

void IpServer::SendAfterNextAck(const Bytes& record) {
  std::lock_guard<std::mutex> lk(writeMu_);
  afterAck_ = record;
}

void IpServer::ReportError(uint8_t code) {
  const uint8_t packet[4] = {0x15, code, 0x00, 0x00};
  std::lock_guard<std::mutex> lk(writeMu_);
  SendRaw(packet, sizeof packet);
}

void IpServer::SendRaw(const uint8_t* data, size_t len) {
  // Caller holds writeMu_.
  size_t done = 0;
  while (conn_ >= 0 && done < len) {
    ssize_t n = ::send(conn_, data + done, len - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void IpServer::Write(const Bytes& msg) {
  Bytes rec(kRecord, 0);
  std::copy_n(msg.begin(), std::min(msg.size(), kRecord), rec.begin());
  std::lock_guard<std::mutex> lk(writeMu_);
  SendRaw(rec.data(), rec.size());
}

void IpServer::HandlePayload(const Bytes& payload) {
  // A buffered block holds several messages: 63-byte slots on a Bryla, the
  // messages' own sizes otherwise (data messages of an image transfer).
  const bool bryla = pad_.info().family == Family::kBryla;
  size_t at = 0;
  while (at < payload.size()) {
    size_t n = payload.size() - at;
    uint8_t type = payload[at];
    if (bryla && payload.size() > 63) {
      n = std::min<size_t>(n, 63);
    } else if (type == 0x60 || type == 0x70) {
      size_t full = slot_ ? slot_ : (pad_.TransferLayout() == 2 ? 62 : 63);
      n = std::min(n, full);
    }
    pad_.Receive(Bytes(payload.begin() + at, payload.begin() + at + n));
    at += n;
  }
}

void IpServer::Serve(int conn) {
  {
    std::lock_guard<std::mutex> lk(writeMu_);
    conn_ = conn;
  }
  Bytes buf;
  uint8_t tmp[4096];
  // A throttled link's clock: when the bytes read so far have come over
  // it. The pad handles one block while the next is on the wire, so the
  // clock runs on while bytes wait in the socket, and restarts only when
  // the link was idle (the read found none waiting after it).
  auto linkClock = std::chrono::steady_clock::now();
  bool backlog = false;
  const bool bigEndianLength =
      pad_.info().family == Family::kBryla && (pad_.info().fwMajor < 1 || (pad_.info().fwMajor == 1 && pad_.info().fwMinor < 6));
  for (;;) {
    pollfd fds[2] = {{wake_, POLLIN, 0}, {conn, POLLIN, 0}};
    // A frame whose rest does not come is given up after a pause, as the
    // pad's receiver does (a host that got the length's byte order wrong
    // announces more than it sends).
    const int r = ::poll(fds, 2, buf.empty() ? -1 : kPartialFrameMs);
    const auto woke = std::chrono::steady_clock::now();
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) {
      buf.clear();
      continue;
    }
    if (fds[0].revents) break;
    if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const uint64_t rate = throttle_;
    // A throttled pad takes at most a tenth of a second's worth at a time.
    const size_t want = rate ? std::clamp<size_t>(rate / 10, 1, sizeof tmp) : sizeof tmp;
    ssize_t n = ::recv(conn, tmp, want, 0);
    if (n <= 0) break;
    received_ += static_cast<uint64_t>(n);
    if (rate) {
      if (!backlog) linkClock = std::max(linkClock, woke);
      linkClock += std::chrono::nanoseconds(static_cast<uint64_t>(n) * 1000000000 / rate);
      std::this_thread::sleep_until(linkClock);
      int waiting = 0;
      backlog = ::ioctl(conn, FIONREAD, &waiting) == 0 && waiting > 0;
    }
    buf.insert(buf.end(), tmp, tmp + n);
    // Take every complete frame; resynchronise on the frame marker.
    for (;;) {
      static const uint8_t kMark[4] = {0x00, 0xFF, 0xFF, 0xFF};
      auto it = std::search(buf.begin(), buf.end(), kMark, kMark + 4);
      buf.erase(buf.begin(), it);
      if (buf.size() < kHeader) break;
      size_t len = bigEndianLength ? (buf[6] << 8 | buf[7]) : (buf[6] | buf[7] << 8);
      if (len > kMaxPayload) {
        buf.erase(buf.begin());  // not a frame after all
        continue;
      }
      if (buf.size() < kHeader + len) break;
      bool announce = buf[4] == 0xFF && buf[5] == 0xFE;
      Bytes payload(buf.begin() + kHeader, buf.begin() + kHeader + len);
      buf.erase(buf.begin(), buf.begin() + kHeader + len);
      ++handled_;
      if (resetOnFrame_.exchange(false)) {
        std::lock_guard<std::mutex> lk(writeMu_);
        linger l{1, 0};
        setsockopt(conn_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(conn_);
        conn_ = -1;
        return;
      }
      {
        const uint8_t ack[4] = {0x06, 0x00, ackByte2_.load(), 0x00};
        std::lock_guard<std::mutex> lk(writeMu_);
        SendRaw(ack, sizeof ack);
        if (!afterAck_.empty()) {
          Bytes rec(kRecord, 0);
          std::copy_n(afterAck_.begin(), std::min(afterAck_.size(), kRecord), rec.begin());
          SendRaw(rec.data(), rec.size());
          afterAck_.clear();
        }
      }
      if (announce) {
        if (payload.size() >= 2 && payload[0] == 0x02) slot_ = payload[1];
        continue;
      }
      HandlePayload(payload);
    }
  }
  std::lock_guard<std::mutex> lk(writeMu_);
  ::close(conn_);
  conn_ = -1;
}

void IpServer::Loop() {
  for (;;) {
    pollfd fds[2] = {{wake_, POLLIN, 0}, {listen_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    if (!(fds[1].revents & POLLIN)) continue;
    int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Serve(c);
    // Serve() returns when the peer closed or we are stopping.
    pollfd w{wake_, POLLIN, 0};
    if (::poll(&w, 1, 0) > 0) return;
  }
}

}  // namespace vxsim
