#include "controller/cvxpad.h"

#include "controller/status.h"

namespace vx::controller {

namespace {

// Controllers alive in this process. The pad library core is started by the
// first and shut down by the last.
std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
int gLiveControllers = 0;
std::atomic<uint64_t> gControllersCreated{0};

}  // namespace

CVXPad::CVXPad() {
  std::lock_guard lock(LiveMutex());
  ++gLiveControllers;
  gControllersCreated.fetch_add(1, std::memory_order_relaxed);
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
    --gLiveControllers;
  }
  log_.Close();
}

int CVXPad::LiveControllers() {
  std::lock_guard lock(LiveMutex());
  return gLiveControllers;
}

uint64_t CVXPad::ControllersCreated() { return gControllersCreated.load(std::memory_order_relaxed); }

}  // namespace vx::controller
