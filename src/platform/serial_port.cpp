/*
 * Wraps one serial device descriptor. Open takes an exclusive flock and opens the wake object.
 * Configure switches the line to raw 8N1 at a listed rate and saves the previous settings once.
 * Reads, writes and waits are non-blocking and rely on poll. Interrupt signals the wake object, so
 * a thread waiting in WaitReadable or Write returns kInterrupted. Close restores the saved
 * settings, discards queued bytes and closes the descriptor. Open calls Close first, so reopening
 * releases the earlier port.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace vx::platform {

// Only the listed rates map to termios constants. Any other rate gives 0, which Configure rejects.
speed_t SerialPort::SpeedFor(uint32_t baud) {
  switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1152000: return B1152000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    case 2500000: return B2500000;
    case 3000000: return B3000000;
    case 3500000: return B3500000;
    case 4000000: return B4000000;
    default: return 0;
  }
}

std::string SerialPort::OwningGroup(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  group entry{};
  group* found = nullptr;
  std::vector<char> buffer(4096);
  // getgrgid_r returns ERANGE when the buffer is too small. The buffer doubles from 4096 up to
  // 65536 bytes and then stops growing.
  while (::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < 65536) {
    buffer.resize(buffer.size() * 2);
  }
  // A group with no name entry is reported by its numeric id.
  return found ? std::string(found->gr_name) : std::to_string(st.st_gid);
}

SerialPort::OpenResult SerialPort::Open(const std::string& path, int* error) {
  int dummy = 0;
  // err refers to the caller's slot or to a local, so the code can write to it without checks.
  int& err = error ? *error : dummy;
  err = 0;
  Close();
  // O_NONBLOCK keeps open from waiting on the line and makes reads and writes return EAGAIN
  // instead of blocking. O_NOCTTY keeps the device from becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    if (err == EACCES || err == EPERM) return OpenResult::kDenied;
    return err == EBUSY ? OpenResult::kBusy : OpenResult::kFailed;
  }
  // Another holder of the lock gives EWOULDBLOCK, which is reported as kBusy instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? OpenResult::kBusy : OpenResult::kFailed;
  }
  // The descriptor is closed on this failure, and fd_ stays -1.
  if (!wake_.Open()) {
    err = errno;
    ::close(fd);
    return OpenResult::kFailed;
  }
  fd_ = fd;
  // The settings are captured by the first Configure after this open.
  saved_valid_ = false;
  return OpenResult::kOk;
}

bool SerialPort::Configure(uint32_t baud, bool cts_flow) {
  if (fd_ < 0) return false;
  const speed_t speed = SpeedFor(baud);
  // An unsupported rate is rejected before the device is touched.
  if (speed == 0) return false;
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) return false;
  // Only the first Configure saves, so Close restores the settings from before any
  // reconfiguration.
  if (!saved_valid_) {
    saved_ = tio;
    saved_valid_ = true;
  }
  ::cfmakeraw(&tio);  // binary: no translation, no XON/XOFF, no echo, no signals
  // This clears size, parity, two stop bits and hardware flow control, then sets 8 data bits.
  // CLOCAL ignores the modem control lines, and CRTSCTS returns only when cts_flow is set.
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  if (cts_flow) tio.c_cflag |= CRTSCTS;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
  // With VMIN and VTIME at 0, read returns at once with whatever is buffered; waiting is left to
  // poll.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return false;
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return false;
  // DTR and RTS on. Pseudo-terminals and some adapters have no modem lines;
  // their refusal is not an error.
  int lines = TIOCM_DTR | TIOCM_RTS;
  (void)::ioctl(fd_, TIOCMBIS, &lines);
  return true;
}

void SerialPort::Purge() {
  if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

SerialPort::WaitResult SerialPort::WaitReadable(int timeout_ms) {
  if (fd_ < 0) return WaitResult::kError;
  // The wake descriptor is checked first, so an interrupt wins even when data is ready.
  pollfd fds[2] = {{wake_.fd(), POLLIN, 0}, {fd_, POLLIN, 0}};
  const int n = ::poll(fds, 2, timeout_ms);
  // A signal is reported as a timeout, so callers simply wait again.
  if (n < 0) return errno == EINTR ? WaitResult::kTimeout : WaitResult::kError;
  if (n == 0) return WaitResult::kTimeout;
  if (fds[0].revents & POLLIN) return WaitResult::kInterrupted;
  // A hang-up may come with bytes still buffered: the caller reads them first.
  if (fds[1].revents & (POLLHUP | POLLERR)) return WaitResult::kHangup;
  if (fds[1].revents & POLLIN) return WaitResult::kReadable;
  if (fds[1].revents & POLLNVAL) return WaitResult::kError;
  return WaitResult::kTimeout;
}

long SerialPort::Read(uint8_t* buffer, size_t size) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    // 0 means no bytes now. It covers both EAGAIN and a read that returned 0.
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return 0;
    return -1;
  }
}

SerialPort::WriteResult SerialPort::Write(const uint8_t* data, size_t size, uint32_t timeout_ms) {
  if (fd_ < 0) return WriteResult::kError;
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so all partial writes and waits share one budget. For example, 500
  // ms covers every poll in the loop.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Only a full buffer (EAGAIN) or a zero-byte write goes on to waiting.
    if (n < 0 && errno != EAGAIN) return WriteResult::kError;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return WriteResult::kTimeout;
    pollfd fds[2] = {{wake_.fd(), POLLIN, 0}, {fd_, POLLOUT, 0}};
    // poll waits the remaining milliseconds. A timeout or EINTR loops back, and the deadline check
    // then ends the write.
    const int r = ::poll(fds, 2, static_cast<int>(left));
    if (r < 0 && errno != EINTR) return WriteResult::kError;
    if (r > 0 && (fds[0].revents & POLLIN)) return WriteResult::kInterrupted;
    if (r > 0 && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))) return WriteResult::kError;
  }
  return WriteResult::kDone;
}

void SerialPort::Interrupt() { wake_.Signal(); }

void SerialPort::Close() {
  if (fd_ >= 0) {
    // The settings from before Configure are restored before the descriptor is closed.
    if (saved_valid_) ::tcsetattr(fd_, TCSANOW, &saved_);
    ::tcflush(fd_, TCIOFLUSH);
    ::close(fd_);  // also releases the lock
    fd_ = -1;
  }
  // The wake object is closed even when no port was open.
  wake_.Close();
  saved_valid_ = false;
}

}  // namespace vx::platform
