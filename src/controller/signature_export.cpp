// The captured signature as a picture and as geometry.
#include <cmath>

#include "controller/cvxpad.h"
#include "controller/exception_status.h"
#include "controller/status.h"
#include "platform/utf16.h"
#include "sigdata/render/signature_bounds.h"

namespace vx::controller {

int CVXPad::SignatureGetState() {
  LogScope scope(*this, "CVXPad::SignatureGetState()");
  return scope.Return(signState_ == SignState::kCapturing ? 1 : 0);
}

int CVXPad::SaveSignatureImage(std::vector<uint8_t>* stream, const char16_t* path,
                               const SignatureImageRequest& request) {
  LogScope scope(*this, "CVXPad::SaveSignatureImage()");
  if (signState_ == SignState::kCapturing) return scope.Return(ToControllerStatus(-12));
  // The file type is checked before anything else; the depth is planned
  // again, for the pad's display, when the image is made.
  SignatureImagePlan plan;
  if (int rc = PlanSignatureImage(request, false, plan); rc < 0) return scope.Return(ToControllerStatus(rc));
  if (signStore_.Points().empty()) return scope.Return(ToControllerStatus(-17));
  if (int rc = CheckOpen(); rc < 0) return scope.Return(rc);
  SignatureImageContext context;
  // The descriptor's colour depth: a monochrome display keeps a black pen's
  // image at 1 bit even with the display behind it.
  context.monochromeDisplay = OpenRecord()->info25 == 1;
  context.signTimeText = signTimeText_;
  std::optional<sigdata::VXBitmap> background;
  if (int rc = SignatureBackground(request.options, background); rc < 0) return scope.Return(rc);
  if (background) context.background = &*background;
  if (stopOverlayImage_) context.overlay = stopOverlayRect_;
  signParams_.Points = signStore_.Points();
  std::string utf8;
  if (path) utf8 = platform::ToUtf8(path);
  int rc = vx::controller::SaveSignatureImage(signParams_, request, context, stream,
                                              path ? utf8.c_str() : nullptr);
  return scope.Return(ToControllerStatus(rc));
}

int CVXPad::SignatureGetBounds(int* left, int* top, int* right, int* bottom, int options) {
  LogScope scope(*this, "CVXPad::SignatureGetBounds()", "begins; nOptions =", options);
  if (!left || !top || !right || !bottom) return scope.Return(kCtlNullPointer);
  if (int rc = CheckOpen(); rc < 0) return scope.Return(rc);
  // Without points there is nothing to measure: the image functions' code.
  if (signStore_.Points().empty()) return scope.Return(ToControllerStatus(-17));
  try {
    signParams_.Points = signStore_.Points();
    platform::Rect r = sigdata::SignatureBounds(signParams_);
    if (options == 1) {
      r.left -= signRect_.left;
      r.right -= signRect_.left;
      r.top -= signRect_.top;
      r.bottom -= signRect_.top;
    }
    *left = r.left;
    *top = r.top;
    *right = r.right;
    *bottom = r.bottom;
    return scope.Return(kOk);
  } catch (...) {
    return scope.Return(ToControllerStatus(StatusOfCurrentException()));
  }
}

int CVXPad::SignatureScaleToDisplay(int sensorValue) {
  LogScope scope(*this, "CVXPad::SignatureScaleToDisplay()", "begins; nSensorValue =", sensorValue);
  if (int rc = CheckOpen(); rc < 0) return scope.Return(rc);
  if (sensorValue < 0) return scope.Return(kCtlInvalidArgument);
  const PadInfo* pad = OpenRecord();
  int rc = ScaleSensorToDisplay(sensorValue, pad->sensorresx, pad->sensorresy, pad->displaywidth,
                                pad->displayheight);
  return scope.Return(ToControllerStatus(rc));
}

}  // namespace vx::controller
