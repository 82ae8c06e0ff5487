// Handlers of the pen-scroll signal and of the scroll timers. Until
// scrolling is set up by the Sensor functions there is nothing for them to
// act on; they only leave their trace in the log. (The hotspot handler is in
// sensor_hotspots.cpp, the keypad's in sensor_keypad.cpp, the sensor timer's
// in sensor_timer.cpp.)
#include "controller/cvxpad.h"
#include "controller/status.h"

namespace vx::controller {

void CVXPad::OnPenScroll(int padIndex) {
  LogScope scope(*this, "CVXPad::OnPenScroll()", "begins; nIndex =", padIndex);
  scope.Return(kOk);
}

void CVXPad::OnScroll(int timerId) {
  LogScope scope(*this, "CVXPad::OnScroll()", "begins; nTimer =", timerId);
  StopTimer(timerId);
  scope.Return(kOk);
}

}  // namespace vx::controller
