// The Signature family: the captured signature as image and geometry.
#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::Creating;
using vx::api::Requiring;
using vx::controller::CVXPad;
using vx::controller::CVXPadLib;
using vx::controller::SignatureImageRequest;
using vx::controller::TempSlot;

extern "C" {

// Collapses the result to two values. Only exactly 1 gives 1, and every other status, including
// negative ones from Requiring, gives 0.
int VXSignatureGetState(void) {
  return Requiring([](CVXPadLib& pad) { return pad.SignatureGetState(); }) == 1 ? 1 : 0;
}
int VXSignatureGetState_stdcall(void) { return VXSignatureGetState(); }

int VXSignatureSaveAsStreamEx(BYTE* image, int* size, int resolution, int width, int height,
                              int fileType, int penWidth, COLORREF penColour, int options) {
  return Creating([&](CVXPadLib& pad) {
    // The image is rendered once and held until the caller has copied it.
    return pad.RunTwoCallGetter("VXSignatureSaveAsStreamEx()", image, size, CVXPad::CopyOut::kStrict,
                                [&](TempSlot& slot) {
                                  std::vector<uint8_t> bytes;
                                  // The seven rendering arguments are packed into
                                  // SignatureImageRequest in the order resolution, width, height,
                                  // fileType, penWidth, penColour, options. Reordering either side
                                  // would silently swap values.
                                  SignatureImageRequest req{resolution, width, height, fileType,
                                                            penWidth, penColour, options};
                                  // Bytes are requested with a vector and no path.
                                  // VXSignatureSaveAsFileEx passes a path and no vector instead.
                                  int rc = pad.SaveSignatureImage(&bytes, nullptr, req);
                                  if (rc >= 0) slot.Fill(bytes.data(), static_cast<int>(bytes.size()));
                                  return rc;
                                });
  });
}
int VXSignatureSaveAsStreamEx_stdcall(BYTE* image, int* size, int resolution, int width, int height,
                                      int fileType, int penWidth, COLORREF penColour, int options) {
  return VXSignatureSaveAsStreamEx(image, size, resolution, width, height, fileType, penWidth,
                                   penColour, options);
}

int VXSignatureSaveAsFileEx(const VXWCHAR* path, int resolution, int width, int height, int fileType,
                            int penWidth, COLORREF penColour, int options) {
  // A null path returns -1 before Creating runs, so the controller is never reached in that case.
  // -1 has the value of kStatusNullPointer.
  if (!path) return -1;
  return Creating([&](CVXPadLib& pad) {
    SignatureImageRequest req{resolution, width, height, fileType, penWidth, penColour, options};
    return pad.SaveSignatureImage(nullptr, reinterpret_cast<const char16_t*>(path), req);
  });
}
int VXSignatureSaveAsFileEx_stdcall(const VXWCHAR* path, int resolution, int width, int height,
                                    int fileType, int penWidth, COLORREF penColour, int options) {
  return VXSignatureSaveAsFileEx(path, resolution, width, height, fileType, penWidth, penColour,
                                 options);
}

// All four bound pointers and options go to the controller without any null check here.
int VXSignatureGetBounds(int* left, int* top, int* right, int* bottom, int options) {
  return Creating([&](CVXPadLib& pad) { return pad.SignatureGetBounds(left, top, right, bottom, options); });
}
int VXSignatureGetBounds_stdcall(int* left, int* top, int* right, int* bottom, int options) {
  return VXSignatureGetBounds(left, top, right, bottom, options);
}

// sensorValue passes through unchanged, and the controller's int result is returned as it is.
int VXSignatureScaleToDisplay(int sensorValue) {
  return Creating([&](CVXPadLib& pad) { return pad.SignatureScaleToDisplay(sensorValue); });
}
int VXSignatureScaleToDisplay_stdcall(int sensorValue) { return VXSignatureScaleToDisplay(sensorValue); }

}  // extern "C"
