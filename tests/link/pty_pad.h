#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/serial_link.h"

namespace vx::link::test {

// A scripted pad on the master side of a pseudo-terminal. The link opens the
// slave path as its serial device. Each message received is handed to
// `reply`, which returns the messages to send back.
class PtyPad {
 public:
  using Msg = std::vector<uint8_t>;
  using Reply = std::function<std::vector<Msg>(const Msg&)>;

  explicit PtyPad(Reply reply) : reply_(std::move(reply)) {
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
    path_ = name;
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    // Keep one slave descriptor so that the master does not see a hang-up
    // before the link opens the device.
    slave_ = slave;
    thread_ = std::thread([this] { Run(); });
  }
  ~PtyPad() { Stop(); }

  const std::string& path() const { return path_; }

  // Closes the master: the link sees the device go away.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
  }

  void Send(const Msg& m) {
    uint8_t frame[2 * 64 + 6];
    const int n = SerialBuildFrame(frame, m.data(), static_cast<int>(m.size()));
    std::lock_guard g(write_lock_);
    for (int done = 0; done < n;) {
      const ssize_t w = ::write(master_, frame + done, static_cast<size_t>(n - done));
      if (w > 0) done += static_cast<int>(w);
      else if (w < 0 && errno != EAGAIN && errno != EINTR) return;
    }
  }

  std::vector<Msg> Received() {
    std::lock_guard g(lock_);
    return received_;
  }
  std::vector<uint8_t> RawBytes() {
    std::lock_guard g(lock_);
    return raw_;
  }

 private:
  void Run() {
    uint8_t buf[512];
    std::vector<uint8_t> frame;
    bool in = false, esc = false;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      for (ssize_t i = 0; i < n; ++i) {
        const uint8_t b = buf[i];
        {
          std::lock_guard g(lock_);
          raw_.push_back(b);
        }
        if (b == 0x7E) {
          if (in && !esc && frame.size() >= 3) {
            Msg m(frame.begin(), frame.end() - 2);
            {
              std::lock_guard g(lock_);
              received_.push_back(m);
            }
            for (const Msg& r : reply_(m)) Send(r);
          }
          in = true;
          esc = false;
          frame.clear();
        } else if (in && b == 0x7D && !esc) {
          esc = true;
        } else if (in) {
          frame.push_back(esc ? b ^ 0x20 : b);
          esc = false;
        }
      }
    }
  }

  Reply reply_;
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::mutex write_lock_;
  std::vector<Msg> received_;
  std::vector<uint8_t> raw_;
};

}  // namespace vx::link::test
