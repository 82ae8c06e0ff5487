#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>

namespace vx::platform {

// Stand-in for Windows event objects. A manual-reset event stays signalled
// until Reset(); an auto-reset event is consumed by the one wait that reports
// it. All events share one process-wide lock, which keeps waits on several
// events atomic (the lowest signalled index is consumed in the same step that
// finds it) and makes a lost wake-up impossible: Set() and the waiter's check
// happen under that lock.
class Event {
 public:
  enum class Mode { kManualReset, kAutoReset };

  explicit Event(Mode mode = Mode::kManualReset, bool initially_set = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;  // does not consume an auto-reset event

  // True when signalled within `timeout_ms` (kInfinite waits for ever).
  bool Wait(uint32_t timeout_ms);

 private:
  friend int WaitForAny(std::span<Event* const>, uint32_t);
  struct WaitNode;
  Mode mode_;
  bool signalled_;
  WaitNode* waiters_ = nullptr;  // guarded by the global event lock
};

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
inline constexpr int kWaitTimeout = -1;
inline constexpr int kWaitFailed = -2;

// Waits until one of `events` is signalled; returns the lowest signalled index
// (consuming it when it is an auto-reset event), kWaitTimeout after
// `timeout_ms`, or kWaitFailed for an empty list or a null entry.
int WaitForAny(std::span<Event* const> events, uint32_t timeout_ms);
inline int WaitForAny(std::initializer_list<Event*> events, uint32_t timeout_ms) {
  return WaitForAny(std::span<Event* const>(events.begin(), events.size()), timeout_ms);
}

}  // namespace vx::platform
