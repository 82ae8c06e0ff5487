#pragma once
// An eventfd that ends the polls of a port or socket from another thread:
// once signalled it stays readable, so current and later waits all wake.
namespace vx::platform {

class WakeFd {
 public:
  WakeFd() = default;
  ~WakeFd() { Close(); }
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;

  // Creates the descriptor (non-blocking, close-on-exec); false with errno
  // set when the system refuses.
  bool Open();
  // Makes the descriptor readable for good (until Close); no-op when closed.
  void Signal();
  void Close();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace vx::platform
