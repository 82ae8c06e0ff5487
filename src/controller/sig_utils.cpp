// What the capture knows about the open pad: the point transform's geometry
// and pressure window, the exporters' parameter block, and the reset of the
// capture state when a pad is opened.
#include <cmath>
#include <cstdio>
#include <string>

#include "controller/cvxpad.h"
#include "controller/exception_status.h"
#include "controller/display/pad_family.h"
#include "controller/status.h"
#include "platform/utf16.h"
#include "sigdata/vx_error.h"

namespace vx::controller {

namespace {

constexpr double kMicrometresPerInch = 25400.0;
// Library version words the SignData and ISO writers record.
constexpr uint32_t kVersionWord0 = 0x50008;
constexpr uint32_t kVersionWord1 = 0xA0002;
// The ISO vendor block keeps at most this many bytes of the name (UTF-8).
constexpr size_t kSoftwareNameBytes = 15;

constexpr uint32_t kTrellScaleFlag = 0x800;

void RequirePositive(double value, const char* name) {
  if (!(value > 0)) throw sigdata::CVXError(sigdata::kVXErrInvalidArgument, name);
}

}  // namespace

void CVXPad::ConfigureTransform() {
  const PadInfo& p = *openRecord_;
  TransformGeometry g;
  g.sensorWidth = p.sensorresx;
  g.sensorHeight = p.sensorresy;
  // Points are mapped onto the part of the display the screen shows.
  g.displayWidth = p.displaywidth2;
  g.displayHeight = p.displayheight2;
  g.scaleX = p.mappedwidth;
  g.scaleY = p.mappedheight;
  g.offsetX = p.mapoffsetx;
  g.offsetY = p.mapoffsety;
  transform_.Configure(g, PressureWindowFor(p.modelnumber, p.pressurelevels, p.capabilities));
  transform_.SetRotation(0);
}

int CVXPad::InitSigUtils() {
  LogScope scope(*this, "CVXPad::InitSigUtils()");
  if (int rc = CheckOpen(); rc < 0) return scope.Return(rc);
  const PadInfo& p = *openRecord_;
  try {
    sigdata::SignDataParams& s = signParams_;
    const double sensorW = p.sensorresx, sensorH = p.sensorresy;
    const double displayW = p.displaywidth2, displayH = p.displayheight2;
    const double sensorAspect = sensorW / sensorH, displayAspect = displayW / displayH;
    // The sensor extent with the display's aspect, as the points are stored.
    if (displayAspect > sensorAspect) {
      s.SensorHeight = sensorH;
      s.SensorWidth = sensorH * displayAspect;
    } else if (sensorAspect > displayAspect) {
      s.SensorWidth = sensorW;
      s.SensorHeight = sensorW / displayAspect;
    } else {
      s.SensorWidth = sensorW;
      s.SensorHeight = sensorH;
    }
    const double widthUm = p.info49[0], heightUm = p.info49[1];
    s.SensorXResolution = s.SensorWidth / (widthUm / kMicrometresPerInch);
    s.SensorYResolution = s.SensorHeight / (heightUm / kMicrometresPerInch);
    s.DisplayWidth = displayW;
    s.DisplayHeight = displayH;
    s.DisplayResolution = displayW / (widthUm / kMicrometresPerInch);
    s.SampleRate = secureState_ == SecureState::kHardwareSecure ? 125.0
                   : sampleRate_ == kSampleRateUnknown      ? 0.0
                                                             : static_cast<double>(sampleRate_);
    const bool scale1024 =
        family::Varen(p) || family::Morva(p) || (family::Trell(p) && (p.capabilities & kTrellScaleFlag) != 0);
    s.MaxPressure = scale1024 ? 1023.0 : static_cast<double>(p.pressurelevels) - 1.0;

    RequirePositive(s.SensorWidth, "dSensorWidth");
    RequirePositive(s.SensorHeight, "dSensorHeight");
    RequirePositive(s.SensorXResolution, "dSensorXResolution");
    RequirePositive(s.SensorYResolution, "dSensorYResolution");
    RequirePositive(s.DisplayWidth, "dDisplayWidth");
    RequirePositive(s.DisplayHeight, "dDisplayHeight");
    RequirePositive(s.DisplayResolution, "dDisplayResolution");
    RequirePositive(s.SampleRate, "dSampleRate");
    if (!(s.MaxPressure >= 0)) throw sigdata::CVXError(sigdata::kVXErrInvalidArgument, "dMaxPressure");

    s.SetModelType(static_cast<int32_t>(p.modelnumber) + 100);
    char padId[16];
    std::snprintf(padId, sizeof padId, "%u", p.padid);
    s.SetPadId(padId);
    // The name the application set last (it may change after open), cut
    // between two characters.
    const std::string name = platform::ToUtf8(AppName().empty() ? SoftwareName() : AppName());
    s.SetSoftwareName(std::string(platform::Utf8Prefix(name, kSoftwareNameBytes)).c_str());
    s.VersionWords[0] = kVersionWord0;
    s.VersionWords[1] = kVersionWord1;
  } catch (...) {
    const int status = StatusOfCurrentException();
    return scope.Return(status < 0 ? status - kControllerOffset : status);
  }
  return scope.Return(kOk);
}

void CVXPad::ResetCaptureAtOpen() {
  SetSignState(SignState::kIdle);
  rsa_.ResetForPad();
  sampleRate_ = kSampleRateUnknown;
  signRect_ = {};
  screenKept_ = false;
  inkOnPad_ = false;
  dataComplete_ = true;
  stopDisplayImage_.reset();
  stopOverlayImage_.reset();
  stopOverlayRect_ = {};
  hotspotsAtStop_.clear();
  signTimeText_.clear();
}

void CVXPad::DeleteSignatureData(bool resetPointsCount) {
  signStore_.Delete(resetPointsCount);
  transform_.ResetLastTime();
  if (secureState_ == SecureState::kDisablePending) secureState_ = SecureState::kOff;
}

}  // namespace vx::controller
