/*
 * Wraps one eventfd whose counter is only ever raised, so it stays readable until it is closed.
 */
#include "platform/wake_fd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vx::platform {

bool WakeFd::Open() {
  Close();
  fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd_ >= 0;
}

void WakeFd::Signal() {
  if (fd_ < 0) return;
  // A failed write, such as a full counter on this non-blocking descriptor, is ignored.
  const uint64_t one = 1;
  (void)!::write(fd_, &one, sizeof one);
}

void WakeFd::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace vx::platform
