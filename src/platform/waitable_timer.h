#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/event.h"

namespace vx::platform {

// Stand-in for a periodic waitable timer (CreateWaitableTimer with automatic
// reset, SetWaitableTimer, CancelWaitableTimer). Its Event() can be waited on
// with WaitForAny next to other events; each expiry sets it once and one wait
// consumes it. Expiries that nobody waits for do not pile up.
class WaitableTimer {
 public:
  WaitableTimer();
  ~WaitableTimer();
  WaitableTimer(const WaitableTimer&) = delete;
  WaitableTimer& operator=(const WaitableTimer&) = delete;

  // First expiry after `due_ms`, then every `period_ms` (0: only once).
  // Setting again replaces the schedule. False when the timing thread could
  // not be started.
  bool Set(uint32_t due_ms, uint32_t period_ms);
  // Stops further expiries; an expiry already signalled stays signalled.
  void Cancel();
  bool Armed() const;
  uint32_t Period() const;

  Event& Signal() { return event_; }

 private:
  using Clock = std::chrono::steady_clock;
  void Run();

  Event event_{Event::Mode::kAutoReset};
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool armed_ = false;
  bool quit_ = false;
  uint32_t period_ms_ = 0;
  Clock::time_point next_{};
  std::thread thread_;  // started by the first Set
};

}  // namespace vx::platform
