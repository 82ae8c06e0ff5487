// The signature capture state machine: start, stop, confirm, retry and
// cancel, with the display steps around a signature (the screen kept in a
// spare pad memory while the signer writes, and put back afterwards).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <thread>

#include "commands/device/device_commands.h"
#include "commands/display/display_commands.h"
#include "commands/sensor/sensor_commands.h"
#include "controller/cvxpad.h"
#include "controller/device/capabilities.h"
#include "controller/display/buffer_bitmap.h"
#include "controller/display/mirror_steps.h"
#include "controller/events/timer_set.h"
#include "controller/status.h"
#include "core/pad_list.h"
#include "platform/local_time.h"
#include "platform/tick_count.h"
#include "platform/utf16.h"

namespace vx::controller {

namespace {

// Public codes of the command layer the capture reacts to.
constexpr int kPadNotReading = -17;
constexpr int kPadBusy = -12;
constexpr int kPadExchangeFailed = -20;
constexpr int kPadDataLost = -32;

// Controller codes of the capture.
constexpr int kCtlCaptureRunning = -112;
constexpr int kCtlNoSignRect = -115;
constexpr int kCtlWrongState = -117;
constexpr int kCtlContentSigningLeft = -192;
constexpr int kCtlScrolledDisplay = -194;

constexpr int kLedIdle = 1;
constexpr int kLedSigning = 2;
constexpr auto kStopRetryWait = std::chrono::milliseconds(50);

}  // namespace

int CVXPad::CaptureGuard(bool touchesDisplay) const {
  if (const int status = CheckOpen()) return status;
  if (touchesDisplay && DisplayCheck() != 0) return kCtlResource;
  return kOk;
}

void CVXPad::SetSignState(SignState state) {
  signState_ = state;
  if (display_) display_->signState = static_cast<int>(state);
}

void CVXPad::SetLed(int colour) {
  if (!LedDefaultFlag() || !IsOpen() || ledState_ == colour) return;
  if (commands::APISetLED(openIndex_, static_cast<uint32_t>(colour)) == 0) ledState_ = colour;
}

void CVXPad::RestartTimeout() {
  penTouched_ = false;
  timeoutStartTick_ = platform::TickCount();
}

int CVXPad::StopReadingOnPad(bool retryBusy) {
  int status = commands::APIStopRead(openIndex_);
  if (status == kPadExchangeFailed && retryBusy) {
    // The pad may still be sending pen data; one more try after a pause.
    std::this_thread::sleep_for(kStopRetryWait);
    status = commands::APIStopRead(openIndex_);
  }
  return status;
}

// Puts the screen as it was before signing back on the pad, within `area`
// (screen pixels; null: the whole screen). The kept copy is used when there
// is one; otherwise the shown memory is drawn again from the mirror, which
// never holds the ink.
int CVXPad::RestoreScreen(const platform::Rect* area) {
  DisplayMirror& m = *display_;
  const int shown = m.ShownBuffer();
  CBufferBitmap* buffer = m.Buffer(shown);
  if (!buffer) return kCtlResource;
  const int w = m.VisibleWidth(), h = m.VisibleHeight();
  platform::Rect r = area ? *area : platform::Rect{0, 0, w, h};
  r.left = std::clamp(r.left, 0, w);
  r.right = std::clamp(r.right, 0, w);
  r.top = std::clamp(r.top, 0, h);
  r.bottom = std::clamp(r.bottom, 0, h);
  if (r.IsEmpty()) return kOk;
  // The mirror keeps content as drawn; the pad holds it turned, at the
  // mirrored place.
  const platform::Rect drawn = r;
  if (m.rotation == 180) r = mirror_steps::Turned180(r, w, h);
  const Point scroll = buffer->ScrollPos();
  // Where the screen's top-left corner lies in the pad's memory: turned, a
  // memory taller than the screen is shown from the mirrored offset.
  const Point offset = m.rotation == 180 ? Point{std::max(0, m.MemoryWidth() - w - scroll.x),
                                                 std::max(0, m.MemoryHeight() - h - scroll.y)}
                                         : scroll;

  const int keeper = m.ScreenKeepingBuffer();
  if (screenKept_ && keeper >= 0 && keeper != shown) {
    const commands::RECT from{r.left, r.top, r.right, r.bottom};
    const int status = commands::APICopyDisplay(openIndex_, static_cast<uint32_t>(shown), static_cast<uint32_t>(keeper),
                                                offset.x + r.left, offset.y + r.top, &from);
    if (status == 0) return kOk;
    LogReturn(status, "CVXPad::RestoreScreen()", "APICopyDisplay() returned", 0);
  }

  const platform::Rect inMemory{r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y};
  int status = m.EraseBuffer(shown, inMemory, 0);
  if (status != 0) return status;
  int first = 0;
  if (buffer->BaseStore() != -1) {
    status = m.DrawFromStoreInBuffer(buffer->BaseStore(), 0, nullptr);
    if (status != 0) return status;
    first = 1;
  }
  // Layers are chosen in the mirror's own (unturned) coordinates.
  const platform::Rect wanted{drawn.left + scroll.x, drawn.top + scroll.y, drawn.right + scroll.x,
                              drawn.bottom + scroll.y};
  for (int n = first; n < buffer->LayerCount(); ++n) {
    const LayerRef& layer = buffer->Layer(n);
    if (!layer->Bounds().Intersects(wanted)) continue;
    status = m.DrawInBuffer(layer->x, layer->y, &layer->bm);
    if (status != 0) return status;
  }
  return kOk;
}

// Takes the previous signature off the screen and out of memory.
int CVXPad::EraseSignature() {
  LogScope scope(*this, "CVXPad::EraseSignature()");
  DeleteSignatureData(true);
  if (!inkOnPad_) return scope.Return(kOk);
  const int status = RestoreScreen(signRect_.IsEmpty() ? nullptr : &signRect_);
  if (status == kOk) inkOnPad_ = false;
  return scope.Return(status);
}

int CVXPad::EraseDisplayAfterSigning() {
  LogScope scope(*this, "CVXPad::EraseDisplayAfterSigning()");
  if (const int status = CaptureGuard(true)) return scope.Return(status);
  if (signState_ != SignState::kConfirmed && signState_ != SignState::kCancelled) return scope.Return(kCtlWrongState);
  const int status = RestoreScreen(nullptr);
  if (status == kOk) inkOnPad_ = false;
  return scope.Return(status);
}

int CVXPad::SignatureStart() {
  LogScope scope(*this, "CVXPad::SignatureStart()");
  if (const int status = CaptureGuard(true)) return scope.Return(status);
  DisplayMirror& m = *display_;
  CBufferBitmap* active = m.Buffer(m.ShownBuffer());
  if (!active) return scope.Return(kCtlResource);
  const bool morva1 = IsPadMorva1();
  if (morva1 && active->IsScrolled()) return scope.Return(kCtlScrolledDisplay);
  if (signState_ == SignState::kCapturing) return scope.Return(kOk);
  // A rate the pad did not tell at open is asked for again: points mapped
  // with an unknown rate would all start new strokes (or be rejected).
  if (sampleRate_ == kSampleRateUnknown || sampleRate_ == 0) {
    const int mode = SensorGetSampleRateMode();
    if (sampleRate_ == kSampleRateUnknown || sampleRate_ == 0) {
      LogReturn(mode, scope.Name(), "the pad's sample rate is unknown; SensorGetSampleRateMode() returned", 0);
      return scope.Return(mode < 0 ? mode : kCtlInvalidArgument);
    }
  }

  if (signRect_.IsEmpty()) {
    if (SensorSetSignRect(0, 0, 0, 0, true) != kOk) return scope.Return(kCtlNoSignRect);
  } else if (IsPadBryla() && active->IsScrolled()) {
    const Point scroll = active->ScrollPos();
    const commands::RECT shifted{signRect_.left + scroll.x, signRect_.top + scroll.y, signRect_.right + scroll.x,
                                 signRect_.bottom + scroll.y};
    if (const int status = commands::APISetSignatureWindow(openIndex_, &shifted, 0); status != 0) {
      return scope.Return(status);
    }
  }

  switch (rsa_.contentSigningState) {
    case 0:
      break;
    case 1:
    case 2:
      // Entering content signing needs the pad's signing keys, which this
      // build does not drive.
      return scope.Return(kCtlNotSupported);
    case 3:
    case 4:
      return scope.Return(kOk);
    case 5:
      // Content signing that was stopped cannot be left without the pad's
      // signing functions either.
      return scope.Return(kCtlNotSupported);
    case 6:
      rsa_.contentSigningState = 0;
      m.contentSigningState = 0;
      break;
    default:
      return scope.Return(kCtlContentSigning);
  }

  if (const int status = EraseSignature(); status != kOk) return scope.Return(status);
  if (const int status = CopyTargetToDisplay(); status != kOk) return scope.Return(status);
  active = m.Buffer(m.ShownBuffer());

  // That model does not turn its screen by itself.
  if (morva1 && m.rotation == 180 && signState_ != SignState::kRetrying) {
    screenKept_ = false;
    inkOnPad_ = true;  // makes the redraw below cover the whole screen
    if (const int status = RestoreScreen(nullptr); status != kOk) return scope.Return(status);
    inkOnPad_ = false;
  }

  screenKept_ = false;
  if (!morva1) {
    const int copied = m.CopyBetweenBuffers(0, 3);
    if (copied == kOk) {
      screenKept_ = true;
    } else {
      // Without the copy the screen is drawn again from the mirror later.
      LogReturn(copied, scope.Name(), "CopyBetweenBuffers() returned", 0);
    }
    const PadInfo& p = *openRecord_;
    if (IsPadTrell() && (p.fwmajor < 1 || (p.fwmajor == 1 && p.fwminor < 11))) {
      // Early Trell firmware loses the shown memory's picture on the copy.
      inkOnPad_ = true;
      screenKept_ = false;
      if (const int status = RestoreScreen(nullptr); status != kOk) return scope.Return(status);
      inkOnPad_ = false;
      screenKept_ = copied == kOk;
    }
  }

  // An empty buffer was never drawn at any rotation: the display's counts.
  const int rotation = active->IsEmpty() ? m.rotation : active->Rotation();
  transform_.SetRotation(rotation);
  const uint32_t secure = secureState_ == SecureState::kHardwareSecure ? 1 : 0;
  // The document hash of VXRSASetHash goes to the pad with the start.
  const PendingHash& hash = rsa_.pendingHash;
  if (!hash.Empty() && !HasCapability(kCapRsaSign2)) return scope.Return(kCtlNotSupported);
  if (hash.mode != 0 && !HasCapability(kCapBiometrics)) return scope.Return(kCtlNotSupported);
  const int started = commands::APIStartRead(openIndex_, hash.Empty() ? nullptr : hash.bytes.data(),
                                             hash.Empty() ? commands::kSignHashNone : static_cast<uint32_t>(hash.mode),
                                             static_cast<uint32_t>(rotation), secure);
  if (started != 0 && started != kPadBusy) return scope.Return(started);

  SetSignState(SignState::kCapturing);
  inkOnPad_ = true;
  startDisplayWidth_ = active->Width(CMemoryBitmap::kWhole);
  startDisplayHeight_ = active->Height(CMemoryBitmap::kWhole);
  dataComplete_ = true;
  SetLed(kLedSigning);
  stopDisplayImage_.reset();
  stopOverlayImage_.reset();
  stopOverlayRect_ = {};
  hotspotsAtStop_.clear();
  return scope.Return(kOk);
}

int CVXPad::ReportedPointCount() const {
  int64_t count = signStore_.Count();
  if (secureState_ == SecureState::kHardwareSecure && sampleRate_ != kSampleRateUnknown) count *= sampleRate_ / 125;
  return static_cast<int>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

void CVXPad::SaveImagesAtStop() {
  // The buttons the signer saw, for the exported image's background.
  hotspotsAtStop_ = hotspots_.Records();
  if (!display_) return;
  DisplayMirror& m = *display_;
  CBufferBitmap* active = m.Buffer(m.ShownBuffer());
  if (!active) return;
  try {
    const int depth = active->Depth();
    auto screen = std::make_unique<sigdata::VXBitmap>(
        sigdata::VXBitmap::Create(m.VisibleWidth(), m.VisibleHeight(), depth, depth == 1 ? 0 : 0xFFFFFF));
    const Point scroll = active->ScrollPos();
    if (const int status = active->DrawLayersInto(*screen, -scroll.x, -scroll.y, 1.0); status < 0) {
      LogReturn(status, "CVXPad::SignatureStop()", "DrawLayersInto() returned", 0);
    }
    stopDisplayImage_ = std::move(screen);
    const platform::Rect overlay = m.Overlay();
    CBufferBitmap* overlayBuffer = m.Buffer(2);
    if (!overlay.IsEmpty() && overlayBuffer) {
      auto picture = std::make_unique<sigdata::VXBitmap>(
          sigdata::VXBitmap::Create(overlay.Width(), overlay.Height(), 24, 0xFFFFFF));
      overlayBuffer->DrawLayersInto(*picture, -overlay.left, -overlay.top, 1.0);
      stopOverlayImage_ = std::move(picture);
      stopOverlayRect_ = overlay;
    } else {
      stopOverlayImage_.reset();
      stopOverlayRect_ = {};
    }
  } catch (...) {
    // The pictures only decorate an exported image; the signature stands.
    LogText("CVXPad::SignatureStop()", "display pictures not saved");
  }
}

int CVXPad::SignatureStop() {
  LogScope scope(*this, "CVXPad::SignatureStop()");
  if (const int status = CaptureGuard(false)) return scope.Return(status);
  if (signState_ != SignState::kCapturing) return scope.Return(kCtlWrongState);

  int status = kOk;
  switch (rsa_.contentSigningState) {
    case 0:
      status = StopReadingOnPad(true);
      break;
    case 3:
    case 4: {
      PadDesk* pad = core::GetPadDesk(openIndex_);
      status = pad ? commands::StopSignSession(pad, true) : kErrBadIndex;
      if (status == kOk || status == kPadDataLost) {
        rsa_.contentSigningState = 5;
        display_->contentSigningState = 5;
      }
      break;
    }
    case 6:
      return scope.Return(kCtlContentSigningLeft);
    default:
      return scope.Return(kCtlWrongState);
  }
  if (status == kPadDataLost) {
    dataComplete_ = false;
  } else if (status != kOk && status != kPadNotReading) {
    return scope.Return(status);
  }

  // The pad sent its last samples before it answered the stop: take them in
  // now, so the count returned covers all of them and no later batch changes
  // a stopped signature.
  if (openIndex_ >= 0) OnSign(openIndex_);

  SetSignState(SignState::kStopped);
  SetLed(kLedIdle);
  StopTimer(kSensorTimer);

  const platform::LocalTime local = platform::Now();
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d - %02d.%02d.%d", local.hour, local.minute, local.second, local.day,
                local.month, local.year);
  signTimeText_ = platform::ToUtf16(text);

  // The exporters' time stamp is in UTC.
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const int millis =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  std::snprintf(text, sizeof text, "%4d/%2d/%2d %2d:%2d:%2d %3d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  text[23] = '\0';
  signParams_.SetTimestamp(text);

  SaveImagesAtStop();
  return scope.Return(ReportedPointCount());
}

int CVXPad::SignatureConfirm() {
  LogScope scope(*this, "CVXPad::SignatureConfirm()");
  if (const int status = CaptureGuard(false)) return scope.Return(status);
  if (signState_ == SignState::kIdle) return scope.Return(kCtlWrongState);
  if (signState_ == SignState::kCapturing) {
    if (const int stopped = SignatureStop(); stopped < 0) return scope.Return(stopped);
  }
  SetSignState(SignState::kConfirmed);
  if (const int status = EraseDisplayAfterSigning(); status < 0) return scope.Return(status);
  return scope.Return(ReportedPointCount());
}

int CVXPad::SignatureRetry() {
  LogScope scope(*this, "CVXPad::SignatureRetry()");
  if (const int status = CaptureGuard(true)) return scope.Return(status);
  const bool capturing = signState_ == SignState::kCapturing;
  if (capturing && signStore_.Points().empty()) {
    // Nothing written yet: only the signer's time starts again.
    RestartTimeout();
    return scope.Return(kOk);
  }
  switch (rsa_.contentSigningState) {
    case 0:
      if (!capturing) {
        if (signState_ == SignState::kStopped || signState_ == SignState::kConfirmed) {
          return scope.Return(SignatureStart());
        }
        return scope.Return(kCtlWrongState);
      }
      if (const int status = StopReadingOnPad(false); status != kOk && status != kPadDataLost) {
        return scope.Return(status);
      }
      break;
    case 3:
    case 4:
    case 5:
      return scope.Return(kCtlNotSupported);
    case 6:
      return scope.Return(kCtlContentSigningLeft);
    default:
      return scope.Return(kCtlContentSigning);
  }

  SetSignState(SignState::kRetrying);
  // Samples still queued belong to the signature being thrown away.
  OnSign(openIndex_);
  SetLed(kLedIdle);
  int status = EraseSignature();
  if (status == kOk) status = SignatureStart();
  if (status != kOk) {
    // The pad no longer records and the signature is gone: the capture ended
    // as a cancelled one, from which the application can start again.
    SetSignState(SignState::kCancelled);
    return scope.Return(status);
  }
  RestartTimeout();
  return scope.Return(kOk);
}

int CVXPad::SignatureCancel(int erase) {
  LogScope scope(*this, "CVXPad::SignatureCancel()", "begins; nErase =", erase);
  if (const int status = CaptureGuard(true)) return scope.Return(status);
  StopTimer(kSensorTimer);
  int status = kOk;
  if (rsa_.contentSigningState == 0 || rsa_.contentSigningState == 6) {
    if (signState_ == SignState::kIdle) return scope.Return(kOk);
    status = StopReadingOnPad(true);
  } else {
    // Leaving content signing needs the pad's signing functions.
    status = kCtlNotSupported;
  }
  if (status != kOk && status != kPadNotReading && status != kPadDataLost) return scope.Return(status);

  rsa_.contentSigningState = 0;
  display_->contentSigningState = 0;
  StopTimer(kRedrawTimer);
  SetSignState(SignState::kCancelled);
  status = erase == 1 ? EraseSignature() : EraseDisplayAfterSigning();
  if (status != kOk) LogReturn(status, scope.Name(), "erasing returned", 0);
  DeleteSignatureData(true);
  SetLed(kLedIdle);
  display_->RestoreTable();
  return scope.Return(kOk);
}

}  // namespace vx::controller
