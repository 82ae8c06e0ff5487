/*
 * Implements waiting under the shared event lock. WaitForAny first looks for a signalled event. If
 * none is set, it links one node per event onto that event's waiter list, all pointing at a
 * condition variable on the waiter's stack. Set marks its event and wakes every linked waiter, and
 * each waiter rescans its events under the same lock. Nodes are unlinked before WaitForAny
 * returns.
 */
#include "platform/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vx::platform {
namespace {

std::mutex& EventLock() {
  // A function-local static, so the lock exists before any event uses it.
  static std::mutex lock;
  return lock;
}

}  // namespace

// One per (waiting thread, event): links the waiter's condition variable into
// the event's list while it sleeps.
struct Event::WaitNode {
  WaitNode* next;
  std::condition_variable* cv;
};

Event::Event(Mode mode, bool initially_set) : mode_(mode), signalled_(initially_set) {}

Event::~Event() = default;

void Event::Set() {
  std::lock_guard guard(EventLock());
  signalled_ = true;
  // Each condition variable belongs to one waiting thread, so notify_one wakes that waiter. The
  // waiter rechecks, and an auto-reset event goes to whichever waiter takes the lock first.
  for (WaitNode* n = waiters_; n; n = n->next) n->cv->notify_one();
}

void Event::Reset() {
  std::lock_guard guard(EventLock());
  signalled_ = false;
}

bool Event::IsSet() const {
  std::lock_guard guard(EventLock());
  return signalled_;
}

bool Event::Wait(uint32_t timeout_ms) {
  Event* self = this;
  return WaitForAny(std::span<Event* const>(&self, 1), timeout_ms) == 0;
}

int WaitForAny(std::span<Event* const> events, uint32_t timeout_ms) {
  if (events.empty()) return kWaitFailed;
  for (Event* e : events)
    if (!e) return kWaitFailed;

  using Clock = std::chrono::steady_clock;
  const bool infinite = timeout_ms == kInfinite;
  // The deadline is fixed before the lock is taken, so time spent waiting for the lock counts
  // against the timeout.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeout_ms);

  std::condition_variable cv;
  // Small lists stay on the stack; the vector covers longer ones.
  Event::WaitNode local[8];
  std::vector<Event::WaitNode> more;
  Event::WaitNode* nodes = local;
  if (events.size() > std::size(local)) {
    more.resize(events.size());
    nodes = more.data();
  }

  std::unique_lock lock(EventLock());
  auto take_lowest = [&]() -> int {
    for (size_t i = 0; i < events.size(); ++i) {
      Event* e = events[i];
      if (e->signalled_) {
        if (e->mode_ == Event::Mode::kAutoReset) e->signalled_ = false;
        return static_cast<int>(i);
      }
    }
    return kWaitTimeout;
  };

  int found = take_lowest();
  // A zero timeout only polls.
  if (found != kWaitTimeout || timeout_ms == 0) return found;

  for (size_t i = 0; i < events.size(); ++i) {
    nodes[i].cv = &cv;
    nodes[i].next = events[i]->waiters_;
    events[i]->waiters_ = &nodes[i];
  }
  for (;;) {
    if (infinite) {
      cv.wait(lock);
    } else if (cv.wait_until(lock, deadline) == std::cv_status::timeout) {
      // Checked once more after a timeout, so a Set that landed at the deadline is still reported.
      found = take_lowest();
      break;
    }
    // Spurious wake-ups find nothing and loop back to wait.
    found = take_lowest();
    if (found != kWaitTimeout) break;
  }
  for (size_t i = 0; i < events.size(); ++i) {
    Event::WaitNode** link = &events[i]->waiters_;
    while (*link != &nodes[i]) link = &(*link)->next;
    *link = nodes[i].next;
  }
  return found;
}

}  // namespace vx::platform
