/*
 * Runs a set of periodic timers on one worker thread. Create allocates a shared block holding the
 * timers and the stop event, then starts a thread that waits on all of them and calls the serve
 * callback with the index of each timer that fires. Start, Stop and Period index into that block
 * only after Create has succeeded. Close cancels the timers, signals the thread through the stop
 * event and drops the block. The thread keeps its own reference to the block until its loop
 * returns.
 */
#include "controller/events/timer_set.h"

#include <new>

namespace vx::controller {

bool TimerSet::Create() {
  if (Created()) return true;
  try {
    handles_ = std::make_shared<Handles>();
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The lambda holds its own copy of the shared pointer, so the handles stay alive while the loop
  // runs, even after Close has reset handles_.
  if (!thread_.Start([handles = handles_, this] { Loop(handles, serve_); }, "timers")) {
    // If the thread cannot start, the block is dropped and stop_ stays null, so Created() still
    // reports false.
    handles_.reset();
    return false;
  }
  // stop_ is set last because Created() tests it, so the set counts as created only once the
  // thread is running.
  stop_ = &handles_->stop;
  return true;
}

bool TimerSet::Start(int id, uint32_t period_ms) {
  if (!Created() || id < 0 || id >= kTimerCount) return false;
  return handles_->timers[static_cast<size_t>(id)].Set(0, period_ms);
}

void TimerSet::Stop(int id) {
  if (!Created() || id < 0 || id >= kTimerCount) return;
  handles_->timers[static_cast<size_t>(id)].Cancel();
}

uint32_t TimerSet::Period(int id) const {
  if (!Created() || id < 0 || id >= kTimerCount) return 0;
  return handles_->timers[static_cast<size_t>(id)].Period();
}

void TimerSet::Close() {
  if (!Created()) return;
  for (auto& t : handles_->timers) t.Cancel();
  thread_.Stop(stop_);
  stop_ = nullptr;
  handles_.reset();
}

void TimerSet::Loop(std::shared_ptr<Handles> handles, const Serve& serve) {
  platform::Event* wait[kTimerCount + 1];
  // The wait array holds the six timer signals at indexes 0 to 5 and the stop event at index 6, so
  // a wait result equals the timer id.
  for (int i = 0; i < kTimerCount; ++i) wait[i] = &handles->timers[static_cast<size_t>(i)].Signal();
  wait[kTimerCount] = &handles->stop;
  for (;;) {
    const int index = platform::WaitForAny(std::span<platform::Event* const>(wait), platform::kInfinite);
    // The loop ends when the stop event fires (index 6) or when the wait fails with a negative
    // result.
    if (index < 0 || index == kTimerCount) return;
    serve(index);
  }
}

}  // namespace vx::controller
