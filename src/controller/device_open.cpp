// Opening and closing the controller's pad, and losing it.
#include <algorithm>

#include "commands/device/device_commands.h"
#include "commands/sensor/sensor_commands.h"
#include "controller/cvxpad.h"
#include "controller/device/capabilities.h"
#include "controller/device/pad_registry.h"
#include "core/open_pad.h"
#include "core/open_params.h"
#include "core/pad_list.h"

namespace vx::controller {

namespace {

// Message numbers the command layer would post to a window; this library
// gives no window, but the numbers are part of the parameters it hands over.
constexpr uint32_t kMsgDisconnect = 1025;
constexpr uint32_t kMsgHotspotPressed = 1026;
constexpr uint32_t kMsgHotspotLeft = 1027;
constexpr uint32_t kMsgHotspotReentered = 1028;
constexpr uint32_t kMsgHotspotReleased = 1029;
constexpr uint32_t kMsgNewPoints = 1030;
constexpr uint32_t kMsgScrollPos = 1031;
constexpr uint32_t kMsgKeypad = 1032;
// Pen data is sent encrypted where the pad can.
constexpr uint32_t kOpenAesMode = 2;

constexpr int kMaxDisplayMemories = 8;
constexpr int kMaxFullStores = 10;
constexpr int kMaxDisplayStores = 32;

int Limited(uint32_t value, int limit) { return static_cast<int>(std::min<uint32_t>(value, static_cast<uint32_t>(limit))); }

}  // namespace

int CVXPad::DeviceOpen(int index, int eraseDisplay) {
  LogScope scope(*this, "CVXPad::DeviceOpen()", "begins; nIndex =", index);
  if (IsOpen()) return scope.Return(kCtlAlreadyOpen);
  SetSignState(SignState::kIdle);
  const int checked = CheckDeviceIndex(index);
  if (checked != kOk) return scope.Return(checked);

  // The command layer sets our handles when the pad reports something.
  const int prepared = PreparePadEvents();
  if (prepared != kOk) return scope.Return(prepared);
  core::OpenPadParamsV4 params{};
  params.version = 4;
  params.disconnectevent = PadEvent(index, PadSignal::kDisconnect);
  params.hotspotevent = PadEvent(index, PadSignal::kHotspot);
  params.scrollevent = PadEvent(index, PadSignal::kPenScroll);
  params.keypadevent = PadEvent(index, PadSignal::kKeypad);
  params.newpointsevent = PadEvent(index, PadSignal::kSignatureData);
  params.window = nullptr;
  params.msgdisconnect = kMsgDisconnect;
  params.msghotspotpressed = kMsgHotspotPressed;
  params.msghotspotleft = kMsgHotspotLeft;
  params.msghotspotreentered = kMsgHotspotReentered;
  params.msghotspotreleased = kMsgHotspotReleased;
  params.msgkeypad = kMsgKeypad;
  params.msgscrollpos = kMsgScrollPos;
  params.msgnewpoints = kMsgNewPoints;
  params.aesmode = kOpenAesMode;
  const int opened = core::APIOpenPad(index, &params);
  if (opened != 0) return scope.Return(opened);

  PadRegistry::Instance().AddOpen(this);
  PadDesk* pad = core::GetPadDesk(index);
  PadInfo& info = pad->info;
  LogReturn(static_cast<int>(info.modelnumber), scope.Name(), "modelnumber =", 0);
  LogReturn(static_cast<int>(info.padid), scope.Name(), "serialnumber =", 0);
  LogReturn(static_cast<int>(info.fwmajor), scope.Name(), "majorversion =", 0);
  LogReturn(static_cast<int>(info.fwminor), scope.Name(), "minorversion =", 0);

  openRecord_ = &info;
  displayMemories_ = Limited(info.mfg29, kMaxDisplayMemories);
  fullStores_ = Limited(info.mfg33, kMaxFullStores);
  displayStores_ = Limited(info.mfg45, kMaxDisplayStores);
  openIndex_ = index;
  capabilities_ = -1;
  capabilities_ = DeviceGetCapabilities(index);
  disconnected_ = 0;
  ledState_ = 1;

  // The host-side mirror of the pad's memories and stores.
  if (const int built = OpenDisplay(index, info, displayMemories_, fullStores_, displayStores_); built != kOk) {
    // A pad the controller cannot mirror is not left half open.
    ForgetOpenPad();
    core::APIClosePad(index);
    return scope.Return(built);
  }

  // (Overlay and scroll rectangles are cleared here as the display content
  // area provides them.) The shown and written memories are read from the
  // pad and, with eraseDisplay == 1, the written memory shown all white.
  if (const int shown = DisplayAfterOpen(eraseDisplay); shown != kOk) {
    // Opening has no failure path here: a pad that refuses to tell, show or
    // erase its memories is opened all the same.
    LogReturn(shown, scope.Name(), "DisplayAfterOpen() returned", 0);
  }

  // Capture starts afresh: the pad's rate asked, the whole display as the
  // signature window, secure mode off, the point mapping and the exporters'
  // parameters of this pad. A step that fails leaves its trace in the log;
  // the pad stays open.
  ResetCaptureAtOpen();
  SensorGetSampleRateMode();
  SensorSetSignRect(0, 0, 0, 0, false);
  if ((info.capabilities & kMfgPenScroll) != 0) {
    // Pen scrolling pads scroll within the signature rectangle (the whole
    // display) until the application sets a scroll area.
    commands::RECT area{signRect_.left, signRect_.top, signRect_.right, signRect_.bottom};
    if (const int status = commands::APIAdvancedButton(index, commands::kButtonScrollArea, 0, &area, nullptr)) {
      LogReturn(status, scope.Name(), "APIAdvancedButton() returned", 0);
    }
  }
  SignatureSetSecureMode(false);
  ConfigureTransform();
  InitSigUtils();
  DeleteSignatureData(true);

  // (Hotspots are cleared here as the sensor area provides it.) The
  // backlight per BacklightMode; the default font.
  ContentAfterOpen();
  return scope.Return(kOk);
}

int CVXPad::DeviceClose(int index) {
  LogScope scope(*this, "CVXPad::DeviceClose()", "begins; nIndex =", index);
  if (index != openIndex_) return scope.Return(kCtlBadIndex);
  if (openIndex_ == -1) return scope.Return(kOk);

  if (signState_ == SignState::kCapturing || signState_ == SignState::kRetrying) SignatureCancel(0);
  // A target other than the foreground is copied to the display, which is
  // then erased; memory 0 is shown. A pad that no longer answers is closed
  // all the same.
  if (const int shown = DisplayBeforeClose(); shown != kOk) LogReturn(shown, scope.Name(), "DisplayBeforeClose() returned", 0);
  // (The overlay, scroll and sign rectangles are cleared here as those areas
  // provide them.)

  if (ledState_ != 1 && commands::APISetLED(openIndex_, 1) == 0) ledState_ = 1;
  // The backlight is switched off when BacklightMode asks for it.
  ContentBeforeClose();

  const int closed = core::APIClosePad(openIndex_);
  if (closed != 0) return scope.Return(closed);

  ForgetOpenPad();
  ResetCaptureAtOpen();
  DeleteSignatureData(true);
  // (Scroll buffers, hotspots and content-signing buffers are freed here as
  // those areas arrive.)
  return scope.Return(kOk);
}

void CVXPad::ForgetOpenPad() {
  PadRegistry::Instance().RemoveOpen(this);
  openRecord_ = nullptr;
  openIndex_ = -1;
  capabilities_ = -1;
  displayMemories_ = fullStores_ = displayStores_ = 0;
  // The pad forgets its buttons when it is let go.
  hotspots_.Clear();
  scroll_.Reset();
  CloseDisplay();
}

}  // namespace vx::controller
