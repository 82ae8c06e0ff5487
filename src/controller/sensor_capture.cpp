// The sensor settings of a capture: the signature window, the pad's sample
// rate and the secure mode.
#include <algorithm>
#include <cmath>

#include "commands/sensor/sensor_commands.h"
#include "controller/cvxpad.h"
#include "controller/device/capabilities.h"
#include "controller/display/buffer_bitmap.h"
#include "controller/status.h"
#include "core/pad_list.h"
#include "link/pad_comm.h"

namespace vx::controller {

namespace {

constexpr int kCtlCaptureRunning = -112;
constexpr uint32_t kAskRate = 0xFFFFFFFF;
constexpr uint32_t kBrylaDefaultRate = 280;
constexpr uint32_t kDefaultRate = 250;
constexpr int kPadExchangeFailed = -20;
// Pad feature bit: the biometric data leaves the pad encrypted.
constexpr uint32_t kFeatureEncryptedBioData = 0x400;
// The pad parameter that holds the secure mode's pressure setting.
constexpr uint8_t kSecurePressureParam = 18;

}  // namespace

int CVXPad::SensorSetSignRect(int left, int top, int width, int height, bool followScroll) {
  LogScope scope(*this, "CVXPad::SensorSetSignRect()", "begins; nLeft =", left);
  if (const int status = CheckOpen()) return scope.Return(status);
  const PadInfo& p = *openRecord_;
  const int w = static_cast<int>(p.displaywidth2), h = static_cast<int>(p.displayheight2);
  // Computed wide so that huge caller values cannot wrap.
  const int64_t right = static_cast<int64_t>(left) + width, bottom = static_cast<int64_t>(top) + height;
  platform::Rect r{left, top, width < 1 || right > w ? w : static_cast<int32_t>(right),
                   height < 1 || bottom > h ? h : static_cast<int32_t>(bottom)};
  // The pad's window was turned (or not) with the display as it was then: a
  // turn since needs the window sent again.
  const int rotation = display_ ? display_->rotation : 0;
  if (r == signRect_ && rotation == signRectRotation_) return scope.Return(kOk);

  const bool bryla = IsPadBryla();
  CBufferBitmap* active = display_ ? display_->Buffer(display_->ShownBuffer()) : nullptr;
  if (bryla && (p.fwmajor < 1 || (p.fwmajor == 1 && p.fwminor < 8)) && display_ &&
      r.Intersects(display_->Overlay())) {
    return scope.Return(kCtlNotSupported);
  }
  platform::Rect sent = r;
  if (followScroll && bryla && active && active->IsScrolled()) {
    const Point scroll = active->ScrollPos();
    sent = platform::Rect{r.left + scroll.x, r.top + scroll.y, r.right + scroll.x, r.bottom + scroll.y};
  }
  if (rotation == 180) sent = platform::Rect{w - sent.right, h - sent.bottom, w - sent.left, h - sent.top};
  const commands::RECT window{sent.left, sent.top, sent.right, sent.bottom};
  if (const int status = commands::APISetSignatureWindow(openIndex_, &window, 0); status != 0) {
    return scope.Return(status);
  }
  signRect_ = r;
  signRectRotation_ = rotation;
  return scope.Return(kOk);
}

int CVXPad::SensorClearSignRect() {
  LogScope scope(*this, "CVXPad::SensorClearSignRect()");
  if (const int status = CheckOpen()) return scope.Return(status);
  if (signRect_.IsEmpty()) return scope.Return(kOk);
  if (const int status = commands::APISetSignatureWindow(openIndex_, nullptr, 0); status != 0) {
    return scope.Return(status);
  }
  signRect_ = {};
  return scope.Return(kOk);
}

int CVXPad::SensorGetSampleRateMode() {
  LogScope scope(*this, "CVXPad::SensorGetSampleRateMode()");
  if (const int status = CheckOpen()) return scope.Return(status);
  // A pad answering with rates outside the four modes is asked once and
  // then given the model's default once; after that the answer stands.
  bool defaultSent = false;
  for (;;) {
    if (const int mode = ModeOfSampleRate(sampleRate_); mode >= 0) return scope.Return(mode);
    uint32_t rate = kAskRate;
    if (sampleRate_ != kSampleRateUnknown) {
      if (defaultSent) return scope.Return(kCtlInvalidArgument);
      rate = IsPadBryla() ? kBrylaDefaultRate : kDefaultRate;
      defaultSent = true;
    }
    if (const int status = commands::APISetSampleRate(openIndex_, &rate); status != 0) return scope.Return(status);
    // The pad never says "unknown"; such an answer is taken as a wrong rate.
    sampleRate_ = rate == kSampleRateUnknown ? 0 : rate;
  }
}

int CVXPad::SensorSetSampleRateMode(uint32_t mode) {
  LogScope scope(*this, "CVXPad::SensorSetSampleRateMode()", "begins; nMode =", static_cast<int>(mode));
  if (const int status = CheckOpen()) return scope.Return(status);
  if (static_cast<int64_t>(mode) == ModeOfSampleRate(sampleRate_)) return scope.Return(kOk);
  if (mode > 3) return scope.Return(kCtlInvalidArgument);
  const uint32_t wanted = static_cast<uint32_t>(SampleRateOfMode(mode));
  uint32_t rate = wanted;
  if (const int status = commands::APISetSampleRate(openIndex_, &rate); status != 0) return scope.Return(status);
  if (rate != wanted) {
    // The pad keeps its own choice; it is given the previous rate back.
    uint32_t previous = sampleRate_ == kSampleRateUnknown ? rate : sampleRate_;
    commands::APISetSampleRate(openIndex_, &previous);
    sampleRate_ = previous;
    return scope.Return(kCtlInvalidArgument);
  }
  sampleRate_ = rate;
  signParams_.SampleRate = secureState_ == SecureState::kHardwareSecure ? 125.0 : static_cast<double>(rate);
  return scope.Return(kOk);
}

int CVXPad::SignatureSetSecureMode(bool enable) {
  LogScope scope(*this, "CVXPad::SignatureSetSecureMode()", "begins; bEnable =", enable ? 1 : 0);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (signState_ == SignState::kCapturing || signState_ == SignState::kRetrying) {
    return scope.Return(kCtlCaptureRunning);
  }
  const PadInfo& p = *openRecord_;
  const uint32_t v = static_cast<uint32_t>(std::floor(p.pressurelevels / 100.0 + 0.5));
  auto writeOption = [&] {
    PadDesk* pad = core::GetPadDesk(openIndex_);
    uint32_t answer = 0;
    return !pad || PadCommWriteLong(pad, kSecurePressureParam, v, &answer) != 0 || answer != v ? kPadExchangeFailed
                                                                                             : kOk;
  };
  if (enable) {
    // The pad must hold the key that wraps the biometric data's key.
    int keyStatus = kOk;
    if (GetKeyLength(kEncryptionKey, &keyStatus) == 0) return scope.Return(ToControllerStatus(keyStatus));
    if (HasCapability(kCapSecureMode)) {
      uint32_t current = 0;
      PadDesk* pad = core::GetPadDesk(openIndex_);
      if (!pad || PadCommReadLong(pad, kSecurePressureParam, &current) != 0 || current != v) {
        if (const int status = writeOption(); status != kOk) return scope.Return(status);
      }
      secureState_ = SecureState::kHardwareSecure;
      signParams_.SampleRate = 125.0;
    } else {
      secureState_ = SecureState::kHiddenData;
      if (sampleRate_ != kSampleRateUnknown && sampleRate_ > 0) signParams_.SampleRate = sampleRate_;
    }
    return scope.Return(kOk);
  }
  if ((p.capabilities & kFeatureEncryptedBioData) != 0) {
    if (const int status = writeOption(); status != kOk) return scope.Return(status);
  }
  if (secureState_ != SecureState::kOff) secureState_ = SecureState::kDisablePending;
  if (sampleRate_ != kSampleRateUnknown && sampleRate_ > 0) signParams_.SampleRate = sampleRate_;
  return scope.Return(kOk);
}

}  // namespace vx::controller
