#include "controller/cvxpad.h"

#include "controller/status.h"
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
std::atomic<uint64_t> gControllersCreated{0};

}  // namespace

CVXPad::CVXPad() {
  std::lock_guard lock(LiveMutex());
  gControllersCreated.fetch_add(1, std::memory_order_relaxed);
  if (++gLiveControllers == 1) {
    lastResult_ = core::APIInit(&apiInfo_, 2);
  }
}

CVXPad::~CVXPad() {
  LogBegin("CVXPad::~CVXPad()");
  // Nothing may run a handler while the pad and the handles go.
  padEvents_.StopThread();
  CloseForExit();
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
