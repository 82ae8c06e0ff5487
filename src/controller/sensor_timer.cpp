// The sensor timer: ends a signature, or tells the application, when the
// signer has not touched the pad (or stopped touching it) for a while.
#include "controller/cvxpad.h"
#include "controller/status.h"
#include "platform/tick_count.h"

namespace vx::controller {

namespace {

constexpr uint32_t kSensorTimerPeriodMs = 100;
enum TimeoutOption : int { kTimeoutEvent = 0, kTimeoutConfirmOrCancel = 1, kTimeoutCancel = 2 };

}  // namespace

int CVXPad::SensorStartTimer(int firstTimeout, int secondTimeout, int options) {
  LogScope scope(*this, "CVXPad::SensorStartTimer()", "begins; nFirstTimeout =", firstTimeout);
  if (firstTimeout < 0 || secondTimeout < 0 || (firstTimeout == 0 && secondTimeout == 0) || options < 0 ||
      options > kTimeoutCancel) {
    return scope.Return(kCtlInvalidArgument);
  }
  timeoutFirst_ = firstTimeout;
  timeoutSecond_ = secondTimeout;
  timeoutOptions_ = options;
  penTouched_ = false;
  timeoutStartTick_ = platform::TickCount();
  StopTimer(kSensorTimer);
  return scope.Return(StartTimer(kSensorTimer, kSensorTimerPeriodMs));
}

int CVXPad::SensorStopTimer() {
  LogScope scope(*this, "CVXPad::SensorStopTimer()");
  StopTimer(kSensorTimer);
  return scope.Return(kOk);
}

void CVXPad::OnSensorTimeout() {
  LogScope scope(*this, "CVXPad::OnSensorTimer()", "begins; nTimer =", kSensorTimer);
  // Once the pen has touched (points or a hotspot), the second limit counts
  // from the last touch.
  const uint32_t limit = static_cast<uint32_t>(penTouched_ ? timeoutSecond_ : timeoutFirst_);
  if (limit == 0 || platform::TickCount() - timeoutStartTick_ <= limit) return void(scope.Return(kOk));
  StopTimer(kSensorTimer);
  switch (timeoutOptions_) {
    case kTimeoutConfirmOrCancel:
      if (penTouched_) {
        penTouched_ = false;
        SignatureConfirm();
      } else {
        SignatureCancel(0);
      }
      break;
    case kTimeoutCancel:
      SignatureCancel(0);
      break;
    default: {
      const bool capturing = signState_ == SignState::kCapturing || signState_ == SignState::kRetrying;
      SensorTimeoutOccured(capturing ? ReportedPointCount() : 0);
      break;
    }
  }
  scope.Return(kOk);
}

}  // namespace vx::controller
