// Handler of the new-points signal: the samples the link queued are read,
// mapped into sensor space, checked, stored, and reported one event 4 each.
#include <cmath>
#include <vector>

#include "commands/sensor/sensor_commands.h"
#include "controller/cvxpad.h"
#include "controller/status.h"
#include "platform/tick_count.h"

namespace vx::controller {

namespace {
// Room for samples that arrive between asking and reading.
constexpr uint32_t kSpareRecords = 100;
double RoundHalfUp(double v) { return std::floor(v + 0.5); }
}  // namespace

void CVXPad::ReportPoint(const sigdata::SignPoint& point) {
  // Points captured in a secure mode reach the application as zeros.
  if (secureState_ == SecureState::kHardwareSecure || secureState_ == SecureState::kHiddenData) {
    SignatureDataReceived(0, 0, 0, 0);
    return;
  }
  SignatureDataReceived(RoundHalfUp(point.x), RoundHalfUp(point.y), RoundHalfUp(point.pressure), point.time);
}

int CVXPad::OnSign(int padIndex) {
  LogScope scope(*this, "CVXPad::OnSign()", "begins; nIndex =", padIndex);
  if (padIndex < 0) return scope.Return(kCtlBadIndex);
  if (!apiInfo_) return scope.Return(kCtlInitFailed);
  uint32_t unread = 0, written = 0;
  if (const int status = commands::APIGetReadPoints(padIndex, &unread, &written, 0); status != 0) {
    return scope.Return(status);
  }
  if (unread == 0) return scope.Return(kOk);

  std::vector<commands::SignaturePoint> raw(static_cast<size_t>(unread) + kSpareRecords);
  uint32_t count = static_cast<uint32_t>(raw.size());
  if (const int status = commands::APIGetSignatureData(padIndex, raw.data(), &count, true, 0); status != 0) {
    return scope.Return(status);
  }

  // A stopped signature is final: what the link still holds after the stop
  // was taken in (see SignatureStop) is read off and left out.
  if (signState_ != SignState::kCapturing && signState_ != SignState::kRetrying) {
    LogReturn(static_cast<int>(count), scope.Name(), "samples after the capture ended:", 0);
    return scope.Return(kOk);
  }

  // A Bryla's points are relative to its scrolled display.
  double scrollX = 0, scrollY = 0;
  if (padIndex == openIndex_ && IsPadBryla()) {
    commands::RECT position{};
    int32_t value = 0;
    if (commands::APIAdvancedButton(padIndex, commands::kButtonScrollPos, 0, &position, &value) == 0) {
      scrollX = position.left;
      scrollY = position.top;
    }
  }

  const uint32_t rate = secureState_ == SecureState::kHardwareSecure ? 125 : sampleRate_;
  // The whole batch is stored before the first event: the callback runs with
  // the library lock released, and the store must be complete by then.
  std::vector<sigdata::SignPoint> accepted;
  signStore_.TakeRecords(
      reinterpret_cast<const uint8_t*>(raw.data()), count, transform_, rate, scrollX, scrollY, nullptr,
      [&](const sigdata::SignPoint& p) { accepted.push_back(p); },
      [&](uint32_t invalid, double x, double y) {
        LogReturn(static_cast<int>(invalid), scope.Name(), "Invalid point found - Count:", 0);
        LogReturn(static_cast<int>(x), scope.Name(), "x =", 0);
        LogReturn(static_cast<int>(y), scope.Name(), "y =", 0);
      });
  for (const sigdata::SignPoint& p : accepted) ReportPoint(p);

  penTouched_ = true;
  timeoutStartTick_ = platform::TickCount();
  lastDataTick_ = timeoutStartTick_;
  haveDataTick_ = true;
  return scope.Return(static_cast<int>(written - signStore_.InvalidCount()));
}

}  // namespace vx::controller
