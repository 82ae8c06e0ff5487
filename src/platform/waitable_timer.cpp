/*
 * Emulates a waitable timer with one lazily started thread that sleeps on cv_ until next_ and then
 * sets the auto-reset event. Set, Cancel and the destructor change the schedule or the quit flag
 * under mu_ and then notify. Run re-checks that state after every wake-up.
 */
#include "platform/waitable_timer.h"

namespace vx::platform {

WaitableTimer::WaitableTimer() = default;

WaitableTimer::~WaitableTimer() {
  {
    std::lock_guard lock(mu_);
    // quit_ changes under mu_, so Run cannot miss it between testing it and starting to wait.
    quit_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool WaitableTimer::Set(uint32_t due_ms, uint32_t period_ms) {
  std::unique_lock lock(mu_);
  if (!thread_.joinable()) {
    try {
      // The thread starts while mu_ is held, so Run blocks until the new schedule below is stored.
      thread_ = std::thread([this] { Run(); });
    } catch (...) {
      return false;
    }
  }
  armed_ = true;
  period_ms_ = period_ms;
  next_ = Clock::now() + std::chrono::milliseconds(due_ms);
  lock.unlock();
  cv_.notify_all();
  return true;
}

void WaitableTimer::Cancel() {
  {
    std::lock_guard lock(mu_);
    armed_ = false;
  }
  cv_.notify_all();
}

bool WaitableTimer::Armed() const {
  std::lock_guard lock(mu_);
  return armed_;
}

uint32_t WaitableTimer::Period() const {
  std::lock_guard lock(mu_);
  return armed_ ? period_ms_ : 0;
}

void WaitableTimer::Run() {
  std::unique_lock lock(mu_);
  while (!quit_) {
    if (!armed_) {
      cv_.wait(lock);
      continue;
    }
    const Clock::time_point due = next_;
    if (cv_.wait_until(lock, due) != std::cv_status::timeout) continue;  // rescheduled, cancelled or quit
    // A timeout alone is not enough: if Set replaced the schedule right at the deadline, next_ no
    // longer equals due.
    if (!armed_ || quit_ || next_ != due) continue;
    event_.Set();
    if (period_ms_ == 0) {
      armed_ = false;
    } else {
      // A late wake-up skips the periods it missed rather than firing them all.
      const auto period = std::chrono::milliseconds(period_ms_);
      // For example, with a period of 100, due at t=0 and a wake-up at t=350, next_ becomes 450
      // and the event is set only once.
      next_ = due + period;
      const Clock::time_point now = Clock::now();
      if (next_ <= now) next_ = now + period;
    }
  }
}

}  // namespace vx::platform
