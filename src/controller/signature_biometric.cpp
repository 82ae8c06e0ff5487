// The captured signature as biometric data: the SignData container and the
// ISO time-series record. The builders live in sigdata and report public
// codes; the checks that need the controller's state (open pad, secure
// signing) are made here.
#include "controller/cvxpad.h"
#include "controller/exception_status.h"
#include "controller/status.h"
#include "sigdata/container/sign_data.h"
#include "sigdata/iso/iso_builder.h"

namespace vx::controller {

namespace {
constexpr uint32_t kFormatPoints = 10;
constexpr uint32_t kFormatPadBlock = 11;
}  // namespace

int CVXPad::CreateSignData(std::vector<uint8_t>* out, uint32_t format, uint32_t options,
                           std::span<const uint8_t> headerOverride, sigdata::IAesBioDataHelper* helper) {
  constexpr std::string_view kName = "CVXPad::CreateSignData()";
  LogScope scope(*this, kName, "begins; nFormat =", static_cast<int>(format));
  // A header override brings its own sensor values, so points can be
  // packaged without a pad; the pad's own block always needs the pad.
  if (headerOverride.empty() || format == kFormatPadBlock) {
    if (int rc = CheckOpen(); rc < 0) return scope.Return(rc);
  }
  // Secure signing hides the points from the host (the pad holds them, or
  // they are kept back until deleted): they must not leave in the clear
  // container either. DisablePending still guards the points captured while
  // it was on.
  if (format == kFormatPoints && secureState_ != SecureState::kOff) return scope.Return(kCtlSecureSignMode);
  if (!out) return scope.Return(kCtlNullPointer);
  // The pad's encrypted block comes only through the pad cryptography
  // helper.
  if (format == kFormatPadBlock && !helper) return scope.Return(kCtlNotSupported);
  // The parameters follow the pad and the application name as they are now;
  // a header override brings its own sensor values.
  if (IsOpen()) {
    if (const int rc = InitSigUtils(); rc < 0 && headerOverride.empty()) return scope.Return(rc);
  }
  try {
    signParams_.Points = signStore_.Points();
    // Why a configured key file cannot be used goes to the log.
    const int rc = sigdata::CreateSignData(*out, signParams_, format, options, headerOverride, helper,
                                           [&](const std::string& line) { LogText(kName, line); });
    return scope.Return(ToControllerStatus(rc));
  } catch (...) {
    return scope.Return(ToControllerStatus(StatusOfCurrentException()));
  }
}

int CVXPad::SignatureGetIsoData(std::vector<uint8_t>* out, int options, std::span<const uint8_t> customData,
                                int customCount) {
  LogScope scope(*this, "CVXPad::SignatureGetIsoData()", "begins; nOptions =", options);
  if (int rc = CheckOpen(); rc < 0) return scope.Return(rc);
  if (!out) return scope.Return(kCtlNullPointer);
  if (secureState_ != SecureState::kOff) return scope.Return(kCtlSecureSignMode);
  if (const int rc = InitSigUtils(); rc < 0) return scope.Return(rc);
  try {
    signParams_.Points = signStore_.Points();
    const int rc = sigdata::CreateIsoData(*out, signParams_, static_cast<uint32_t>(options), customData,
                                          customCount);
    return scope.Return(ToControllerStatus(rc));
  } catch (...) {
    return scope.Return(ToControllerStatus(StatusOfCurrentException()));
  }
}

}  // namespace vx::controller
