#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/event.h"

namespace vx::platform {

// Critical section: recursive like its Windows counterpart.
using CriticalSection = std::recursive_mutex;

// A worker thread that is stopped by setting its stop event. Stop() waits a
// bounded time for the body to return. Windows would terminate a thread that
// does not end in time; std threads cannot be terminated, so such a thread is
// detached and logged instead (its shared state stays alive until it ends).
class Thread {
 public:
  static constexpr uint32_t kStopTimeoutMs = 5000;

  Thread() = default;
  ~Thread();  // Stop() with the default timeout if still running
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts `body` in a new thread. `below_normal` lowers its scheduling
  // priority a step, as the link's worker threads ask for. False if the thread
  // could not be created or one is already running.
  bool Start(std::function<void()> body, std::string name, bool below_normal = false);

  // Sets `stop` (if given) and waits up to `timeout_ms` for the body to end.
  // True when it ended (and was joined); false when it was detached.
  bool Stop(Event* stop, uint32_t timeout_ms = kStopTimeoutMs);

  bool Running() const { return state_ != nullptr; }

  // True when called from inside this thread's body.
  bool IsCurrent() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Called when a thread had to be abandoned; the link layer installs its log
// writer here (platform has no logging of its own).
using ThreadAbandonHook = void (*)(const std::string& name);
void SetThreadAbandonHook(ThreadAbandonHook hook);

void SleepMs(uint32_t ms);

// Raises the calling thread to the highest priority the process may set
// (THREAD_PRIORITY_HIGHEST): the lowest nice value RLIMIT_NICE allows, at
// most -20. Returns the nice value it runs at.
int RaiseToHighestPriority();

}  // namespace vx::platform
