// The host side of a serial line for the simulator tests: opens the port,
// sets its speed, and frames/deframes messages with its own small codec so
// that the simulator's codec is checked rather than trusted.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace simtest {

using Bytes = std::vector<uint8_t>;

// CRC-16 with polynomial 0x1021, initial value 0 and MSB first, with no final XOR.
inline uint16_t Crc(const Bytes& m) {
  uint16_t crc = 0;
  for (uint8_t b : m) {
    crc ^= static_cast<uint16_t>(b) << 8;
    for (int i = 0; i < 8; ++i) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

inline Bytes Frame(const Bytes& m, bool corruptCrc = false) {
  Bytes body = m;
  uint16_t crc = Crc(m);
  // XOR with 0x0101 flips one bit in each CRC byte, so a checking receiver must reject the frame.
  if (corruptCrc) crc ^= 0x0101;
  body.push_back(static_cast<uint8_t>(crc >> 8));
  body.push_back(static_cast<uint8_t>(crc));
  Bytes f{0x7E};
  // The CRC bytes are appended high byte first and stuffed along with the body. A 0x7E inside
  // becomes 7D 5E, and a 0x7D becomes 7D 5D, so 0x7E appears only as the two flags.
  for (uint8_t b : body) {
    if (b == 0x7E || b == 0x7D) {
      f.push_back(0x7D);
      f.push_back(b ^ 0x20);
    } else {
      f.push_back(b);
    }
  }
  f.push_back(0x7E);
  return f;
}

inline uint32_t U32(const Bytes& b, size_t at) {
  // The top byte is cast before the shift by 24, so that shift is done in unsigned arithmetic
  // rather than on a promoted int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline speed_t SpeedOf(uint32_t baud) {
  switch (baud) {
    case 9600: return B9600;
    case 115200: return B115200;
    case 2000000: return B2000000;
    // Any rate not listed falls back to B38400.
    default: return B38400;
  }
}

class PtyHost {
 public:
  explicit PtyHost(const std::string& path, uint32_t baud = 115200) {
    // Non-blocking mode makes reads and writes return EAGAIN instead of blocking; WriteRaw and
    // Recv wait with poll around that.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) SetBaud(baud);
  }
  ~PtyHost() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  void SetBaud(uint32_t baud) {
    termios t{};
    tcgetattr(fd_, &t);
    // Raw mode turns off line editing and byte translation, so the flag and escape bytes pass
    // unchanged.
    cfmakeraw(&t);
    cfsetispeed(&t, SpeedOf(baud));
    cfsetospeed(&t, SpeedOf(baud));
    tcsetattr(fd_, TCSANOW, &t);
  }

  // Continues after partial writes. On EAGAIN it waits up to 10 ms for the port to become
  // writable; any other error or a zero-length write ends the loop without a report.
  void WriteRaw(const Bytes& b) {
    size_t done = 0;
    while (done < b.size()) {
      ssize_t n = ::write(fd_, b.data() + done, b.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 10);
      } else {
        return;  // the port is gone
      }
    }
  }
  void Send(const Bytes& msg) { WriteRaw(Frame(msg)); }

  // Next message from the pad, or none within the timeout.
  std::optional<Bytes> Recv(int timeoutMs = 1000) {
    // The deadline is fixed once, so however often poll wakes, the total wait stays within
    // timeoutMs.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // One read can complete several frames, so queued messages are handed out before the port is
      // read again.
      if (!msgs_.empty()) {
        Bytes m = msgs_.front();
        msgs_.pop_front();
        return m;
      }
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) continue;
      uint8_t buf[4096];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0 && errno != EAGAIN) return std::nullopt;
      // Each byte goes through the deframer; complete frames with a good CRC land in msgs_ for the
      // next pass of the loop.
      for (ssize_t i = 0; i < n; ++i) Deframe(buf[i]);
    }
  }

  // Sends and returns the next reply that is not pen data.
  std::optional<Bytes> Exchange(const Bytes& msg, int timeoutMs = 1000) {
    // Each Recv inside gets the full timeout, so a pad sending pen data without pause keeps
    // Exchange waiting. An empty message is returned as it is.
    Send(msg);
    for (;;) {
      auto r = Recv(timeoutMs);
      if (!r || r->empty()) return r;
      uint8_t cls = (*r)[0] & 0xF0;
      if (cls != 0x40 && cls != 0x50) return r;
    }
  }

  // A read is 0x00 plus the id; a write is 0x10, the id, the value's length, then the value.
  std::optional<Bytes> ReadParam(uint8_t id) { return Exchange({0x00, id}); }
  std::optional<Bytes> WriteParam(uint8_t id, const Bytes& value) {
    Bytes m{0x10, id, static_cast<uint8_t>(value.size())};
    m.insert(m.end(), value.begin(), value.end());
    return Exchange(m);
  }

 private:
  void Deframe(uint8_t b) {
    if (b == 0x7E) {
      // A flag both ends one frame and opens the next. Only a frame of at least 3 bytes (one
      // payload byte plus the two CRC bytes), with no escape pending, is checked. A frame with a
      // bad CRC, or two flags in a row, is dropped without a trace.
      if (inFrame_ && !esc_ && cur_.size() >= 3) {
        Bytes m(cur_.begin(), cur_.end() - 2);
        uint16_t got = static_cast<uint16_t>((cur_[cur_.size() - 2] << 8) | cur_.back());
        if (got == Crc(m)) msgs_.push_back(m);
      }
      cur_.clear();
      esc_ = false;
      inFrame_ = true;
      return;
    }
    // Bytes before the first flag are ignored, so a stream joined in the middle starts at a frame
    // boundary.
    if (!inFrame_) return;
    if (b == 0x7D && !esc_) {
      esc_ = true;
      return;
    }
    // A byte following 0x7D is XORed with 0x20 to restore the original value.
    cur_.push_back(esc_ ? b ^ 0x20 : b);
    esc_ = false;
  }

  int fd_ = -1;
  bool inFrame_ = false, esc_ = false;
  Bytes cur_;
  std::deque<Bytes> msgs_;
};

// A fresh directory for port links, removed with its content at the end.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/vxsimtest.XXXXXX";
    // mkdtemp replaces the XXXXXX with unique characters in place and creates the directory.
    path_ = ::mkdtemp(tmpl);
  }
  // Removes the directory and everything in it by running rm -rf through the shell.
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace simtest
