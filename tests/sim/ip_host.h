// The host side of a network pad connection for the simulator tests, with
// its own framing.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "pty_host.h"

namespace simtest {

// Host end of a network pad link over loopback TCP. Each outgoing frame is the bytes 00 FF FF FF
// FF, then FE for an announcement or FF otherwise, then a two-byte payload length and the payload.
// The incoming stream is cut into four-byte acknowledgement records and 61-byte answer records.
class IpHost {
 public:
  explicit IpHost(uint16_t port, bool bigEndian = false) : bigEndian_(bigEndian) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // When the connection fails, the socket is closed and fd_ is set to -1, so ok() reports false
    // and the destructor closes nothing.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~IpHost() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void SetBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }

  void SendFrame(const Bytes& payload, bool announce = false) {
    Bytes f{0x00, 0xFF, 0xFF, 0xFF, 0xFF, static_cast<uint8_t>(announce ? 0xFE : 0xFF)};
    uint16_t n = static_cast<uint16_t>(payload.size());
    // For a two-byte payload, little-endian order sends 02 00 and big-endian order sends 00 02; a
    // pad reading the other order sees 0x0200, which is 512 bytes.
    f.push_back(static_cast<uint8_t>(bigEndian_ ? n >> 8 : n));
    f.push_back(static_cast<uint8_t>(bigEndian_ ? n : n >> 8));
    f.insert(f.end(), payload.begin(), payload.end());
    // A fatal gtest assertion in a void method returns only from SendFrame; the calling test goes
    // on.
    ASSERT_EQ(::send(fd_, f.data(), f.size(), MSG_NOSIGNAL), static_cast<ssize_t>(f.size()));
  }

  // Next 61-byte record; acknowledgements are counted on the way.
  std::optional<Bytes> Recv(int timeoutMs = 1000) {
    for (;;) {
      // This check runs before the 61-byte check so that an acknowledgement at the front is never
      // swallowed into an answer record. Both 0x06 and 0x15 records are dropped, but only 0x06
      // adds to acks.
      if (buf_.size() >= 4 && (buf_[0] == 0x06 || buf_[0] == 0x15)) {
        if (buf_[0] == 0x06) ++acks;
        buf_.erase(buf_.begin(), buf_.begin() + 4);
        continue;
      }
      if (buf_.size() >= 61) {
        Bytes r(buf_.begin(), buf_.begin() + 61);
        buf_.erase(buf_.begin(), buf_.begin() + 61);
        return r;
      }
      pollfd p{fd_, POLLIN, 0};
      // On a timeout or an error, any partial bytes stay in buf_ and are used by the next call.
      if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
      uint8_t tmp[4096];
      ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
      if (n <= 0) return std::nullopt;
      buf_.insert(buf_.end(), tmp, tmp + n);
    }
  }
  std::optional<Bytes> Exchange(const Bytes& msg) {
    SendFrame(msg);
    return Recv();
  }

  // Public so tests can read the count directly; it only grows while Recv runs.
  int acks = 0;

 private:
  int fd_ = -1;
  bool bigEndian_;
  Bytes buf_;
};

}  // namespace simtest
