#pragma once
// The controller's six periodic timers and the timer thread that waits on
// them. Timer 0 is the sensor timer, 1..4 drive scrolling (1 right, 2 left,
// 3 down, 4 up), 5 is kept for a redraw timer; handle 6 stops the thread.
// Timers and thread are made together when a timer is first needed.
#include <array>
#include <functional>
#include <memory>

#include "platform/event.h"
#include "platform/thread.h"
#include "platform/waitable_timer.h"

namespace vx::controller {

inline constexpr int kTimerCount = 6;
inline constexpr int kSensorTimer = 0;

class TimerSet {
 public:
  // Runs on the timer thread for each expiry of timer `id`.
  using Serve = std::function<void(int id)>;

  explicit TimerSet(Serve serve) : serve_(std::move(serve)) {}
  ~TimerSet() { Close(); }
  TimerSet(const TimerSet&) = delete;
  TimerSet& operator=(const TimerSet&) = delete;

  // Makes the timers, the stop event and the thread unless they exist. On a
  // failure everything made is closed again and false returned.
  bool Create();
  bool Created() const { return stop_ != nullptr; }

  // Starts timer `id` at once with a period of `period_ms`. False for an
  // unknown id, timers not made, or a timer that could not be set.
  bool Start(int id, uint32_t period_ms);
  // Cancels timer `id` (harmless when it does not run or was never made).
  void Stop(int id);
  // Period of a running timer, 0 when it does not run.
  uint32_t Period(int id) const;

  // Sets the stop event, waits (bounded) for the thread and closes all
  // seven handles.
  void Close();

 private:
  struct Handles {
    std::array<platform::WaitableTimer, kTimerCount> timers;
    platform::Event stop{platform::Event::Mode::kAutoReset};
  };
  static void Loop(std::shared_ptr<Handles> handles, const Serve& serve);

  Serve serve_;
  // Shared with the thread, which may outlive a bounded stop.
  std::shared_ptr<Handles> handles_;
  platform::Event* stop_ = nullptr;
  platform::Thread thread_;
};

}  // namespace vx::controller
