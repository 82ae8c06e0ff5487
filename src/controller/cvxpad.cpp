#include "controller/cvxpad.h"

#include "controller/status.h"
#include "commands/core_hooks.h"
#include "core/api_init.h"

namespace vx::controller {

namespace {

// Controllers alive in this process. The first starts the pad library core,
// the last shuts it down.
std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
int gLiveControllers = 0;
// The command layer's information record from its start (static there).
const void* gApiInfo = nullptr;
std::atomic<uint64_t> gControllersCreated{0};

}  // namespace

CVXPad::CVXPad() {
  std::lock_guard lock(LiveMutex());
  gControllersCreated.fetch_add(1, std::memory_order_relaxed);
  if (++gLiveControllers == 1) {
    // The command layer's open and close sequences send pad commands, which
    // live in the layer above it.
    commands::InstallCoreCommandHooks();
    const void* info = nullptr;
    lastResult_ = core::APIInit(&info, 2);
    gApiInfo = lastResult_ == 0 ? info : nullptr;
  }
  apiInfo_ = gApiInfo;
}

CVXPad::~CVXPad() {
  // Nothing may run a handler while the pad and the handles go; the timer
  // thread still may until it is stopped, so the log is written under the
  // library lock until then.
  padEvents_.StopThread();
  {
    std::lock_guard library(libraryLock_);
    LogBegin("CVXPad::~CVXPad()");
    CloseForExit();
  }
  padEvents_.Close();
  timers_.Close();
  {
    std::lock_guard lock(LiveMutex());
    if (--gLiveControllers == 0) core::APIExit();
  }
  log_.Close();
}

int CVXPad::LiveControllers() {
  std::lock_guard lock(LiveMutex());
  return gLiveControllers;
}

uint64_t CVXPad::ControllersCreated() { return gControllersCreated.load(std::memory_order_relaxed); }

}  // namespace vx::controller
