#pragma once
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/wake_fd.h"

namespace vx::platform {

// A serial device opened for exclusive use (the COM port functions' role).
// The descriptor is non-blocking; waits go through poll() together with an
// eventfd that Interrupt() signals, so that a closing thread wakes a reader
// or writer at once.
class SerialPort {
 public:
  // kDenied: the user may not open the device (EACCES, EPERM); waiting does
  // not change that, unlike kBusy.
  enum class OpenResult { kOk, kBusy, kDenied, kFailed };
  enum class WaitResult { kReadable, kInterrupted, kTimeout, kHangup, kError };
  enum class WriteResult { kDone, kInterrupted, kTimeout, kError };

  SerialPort() = default;
  ~SerialPort() { Close(); }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens `path` read/write with an exclusive advisory lock (flock): another
  // opener, root included, is refused with kBusy, as a Windows port opened
  // without sharing would be. *error receives the errno of a failure.
  OpenResult Open(const std::string& path, int* error);

  // Saves the current settings (restored by Close) and sets raw 8N1 at
  // `baud`, receiver on, modem status ignored unless `cts_flow` (CRTSCTS),
  // then raises DTR and RTS. False for a rate termios does not know or when
  // the device refuses the settings.
  bool Configure(uint32_t baud, bool cts_flow);

  void Purge();  // discards both directions' pending bytes

  // Waits until bytes can be read, Interrupt() was called, the line hung up
  // (EIO/POLLHUP: the device went away) or `timeout_ms` passed.
  WaitResult WaitReadable(int timeout_ms);
  // Reads what is there without blocking; -1 on error (EAGAIN gives 0).
  long Read(uint8_t* buffer, size_t size);

  // Writes all bytes within `timeout_ms`; stops early when interrupted.
  WriteResult Write(const uint8_t* data, size_t size, uint32_t timeout_ms);

  // Wakes current and future waits of this port (until Close).
  void Interrupt();

  // Restores the saved settings, discards pending bytes, closes.
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // The name of the group that owns the device `path` (the group a user must
  // be in to open it), its number when it has no name, empty when `path`
  // cannot be examined.
  static std::string OwningGroup(const std::string& path);

  // The termios constant for a rate, or 0 when there is none.
  static speed_t SpeedFor(uint32_t baud);

 private:
  int fd_ = -1;
  WakeFd wake_;
  bool saved_valid_ = false;
  termios saved_{};
};

}  // namespace vx::platform
