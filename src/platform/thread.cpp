/*
 * Wraps std::thread in a start/stop object whose state is shared with the running body. The body
 * records its id, optionally lowers its own priority, runs, then sets a manual-reset done event.
 * Stop sets the caller's stop event, waits on done and joins, or detaches after a timeout and
 * passes the thread's name to a process-wide hook.
 */
#include "platform/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

namespace vx::platform {
namespace {

// Atomic so the hook can be installed while other threads are being stopped.
std::atomic<ThreadAbandonHook> g_abandon_hook{nullptr};

}  // namespace

struct Thread::State {
  std::thread thread;
  Event done{Event::Mode::kManualReset};
  std::string name;
  // Written by the thread itself, so IsCurrent can compare it from any thread; it holds the
  // default id until the body starts.
  std::atomic<std::thread::id> id{};
};

void SetThreadAbandonHook(ThreadAbandonHook hook) { g_abandon_hook.store(hook); }

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Thread::~Thread() {
  // Without a stop event the destructor only waits the default timeout for the body to end on its
  // own.
  if (state_) Stop(nullptr);
}

bool Thread::Start(std::function<void()> body, std::string name, bool below_normal) {
  // One thread per object; Start works again after Stop because Stop clears state_.
  if (state_) return false;
  auto state = std::make_shared<State>();
  state->name = std::move(name);
  try {
    // The thread keeps its own reference, so abandoning it leaves its done
    // event valid.
    state->thread = std::thread([state, body = std::move(body), below_normal]() mutable {
      // Stored before the body runs, so IsCurrent is true inside the body.
      state->id.store(std::this_thread::get_id());
      if (below_normal) {
        // Per-thread nice value: one step below the process's priority.
        const int tid = static_cast<int>(::syscall(SYS_gettid));
        errno = 0;
        const int nice_now = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        // errno is cleared first because getpriority can legitimately return -1; on failure the
        // priority is left unchanged.
        if (errno == 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice_now + 1);
      }
      body();
      state->done.Set();
    });
  } catch (...) {
    // std::thread throws when no thread can be created; state_ stays empty, so Running() is false.
    return false;
  }
  state_ = std::move(state);
  return true;
}

bool Thread::Stop(Event* stop, uint32_t timeout_ms) {
  if (!state_) return true;
  // state_ is cleared before waiting, so Running() turns false and a second Stop returns true at
  // once.
  std::shared_ptr<State> state = std::move(state_);
  if (stop) stop->Set();
  // A body calling Stop on its own object would deadlock if it joined itself.
  if (state->thread.get_id() == std::this_thread::get_id()) {
    // A body that stops its own thread cannot join itself.
    state->thread.detach();
    return false;
  }
  if (state->done.Wait(timeout_ms)) {
    state->thread.join();
    return true;
  }
  // The detached thread keeps running on its own reference to state.
  state->thread.detach();
  if (ThreadAbandonHook hook = g_abandon_hook.load()) hook(state->name);
  return false;
}

bool Thread::IsCurrent() const {
  return state_ && state_->id.load() == std::this_thread::get_id();
}

int RaiseToHighestPriority() {
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  int nice_now = ::getpriority(PRIO_PROCESS, tid);
  if (errno != 0) return 0;
  // Unprivileged processes may go down to 20 - RLIMIT_NICE; root anywhere.
  rlimit limit{};
  int floor = -20;
  // Root may reach -20; an unprivileged process with RLIMIT_NICE 25 reaches 20 - 25 = -5; an
  // unlimited RLIMIT_NICE leaves -20.
  if (::geteuid() != 0 && ::getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    floor = std::max(-20, 20 - static_cast<int>(limit.rlim_cur));
  }
  // Tries from the lowest allowed value upward, so the first accepted value is the highest
  // priority (floor -5 and nice 0 try -5 first); when none is accepted, or the thread is already
  // at or below the floor, the current value is returned.
  for (int n = floor; n < nice_now; ++n) {
    if (::setpriority(PRIO_PROCESS, tid, n) == 0) return n;
  }
  return nice_now;
}

}  // namespace vx::platform
