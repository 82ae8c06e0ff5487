// The Display family: display targets, the display's size and the content
// put on it. Each function has a _stdcall twin that forwards to it.
#include "VXPadLib.h"
#include "api/frame.h"

#include <vector>

using vx::api::Requiring;
using vx::controller::CVXPad;
using vx::controller::CVXPadLib;
using vx::controller::TempSlot;

namespace {
// Reinterprets the pointer without copying or converting any characters; a null pointer stays
// null, so the controller methods receive null unchanged.
const char16_t* Wide(const VXWCHAR* text) { return reinterpret_cast<const char16_t*>(text); }
}  // namespace

extern "C" {

// Every Display function uses the Requiring frame. Before any Creating call has built the
// controller, each returns -5 and creates nothing. Each also runs under the library lock and turns
// an exception into a negative status.
int VXDisplaySetTarget(int target) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetTarget(target); });
}
int VXDisplaySetTarget_stdcall(int target) { return VXDisplaySetTarget(target); }

int VXDisplayGetWidth(void) {
  return Requiring([](CVXPadLib& pad) { return pad.DisplayGetWidth(); });
}
int VXDisplayGetWidth_stdcall(void) { return VXDisplayGetWidth(); }

int VXDisplayGetHeight(void) {
  return Requiring([](CVXPadLib& pad) { return pad.DisplayGetHeight(); });
}
int VXDisplayGetHeight_stdcall(void) { return VXDisplayGetHeight(); }

// Double-valued, so the frame's failures come back as doubles: -5.0 with no controller, or another
// negative status. A pad lost at the outermost call turns a negative result into -22.0. Callers
// should therefore test for values below zero.
double VXDisplayGetResolution(void) {
  return Requiring([](CVXPadLib& pad) { return pad.DisplayGetResolution(); });
}
double VXDisplayGetResolution_stdcall(void) { return VXDisplayGetResolution(); }

int VXDisplayGetTargetWidth(void) {
  return Requiring([](CVXPadLib& pad) { return pad.DisplayGetTargetWidth(); });
}
int VXDisplayGetTargetWidth_stdcall(void) { return VXDisplayGetTargetWidth(); }

int VXDisplayGetTargetHeight(void) {
  return Requiring([](CVXPadLib& pad) { return pad.DisplayGetTargetHeight(); });
}
int VXDisplayGetTargetHeight_stdcall(void) { return VXDisplayGetTargetHeight(); }

int VXDisplayErase(void) {
  return Requiring([](CVXPadLib& pad) { return pad.DisplayErase(); });
}
int VXDisplayErase_stdcall(void) { return VXDisplayErase(); }

int VXDisplayEraseRect(int left, int top, int width, int height) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplayEraseRect(left, top, width, height); });
}
int VXDisplayEraseRect_stdcall(int left, int top, int width, int height) {
  return VXDisplayEraseRect(left, top, width, height);
}

// The font name crosses only through Wide, as a pointer reinterpretation. Size and style reach the
// controller unchanged, with no range check in this layer.
int VXDisplaySetFont(const VXWCHAR* name, int size, int style) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetFont(Wide(name), size, style); });
}
int VXDisplaySetFont_stdcall(const VXWCHAR* name, int size, int style) { return VXDisplaySetFont(name, size, style); }

int VXDisplaySetFontColor(COLORREF colour) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetFontColor(colour); });
}
int VXDisplaySetFontColor_stdcall(COLORREF colour) { return VXDisplaySetFontColor(colour); }

// Events raised while the text is drawn are collected by the frame's EventBatch and reach the
// application's callback when the operation is done, not in the middle of it.
int VXDisplaySetText(int x, int y, int alignment, const VXWCHAR* text) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetText(x, y, alignment, Wide(text)); });
}
int VXDisplaySetText_stdcall(int x, int y, int alignment, const VXWCHAR* text) {
  return VXDisplaySetText(x, y, alignment, text);
}

int VXDisplaySetTextInRect(int left, int top, int width, int height, int alignment, const VXWCHAR* text,
                           int options) {
  return Requiring([&](CVXPadLib& pad) {
    return pad.DisplaySetTextInRect(left, top, width, height, alignment, Wide(text), options);
  });
}
int VXDisplaySetTextInRect_stdcall(int left, int top, int width, int height, int alignment, const VXWCHAR* text,
                                   int options) {
  return VXDisplaySetTextInRect(left, top, width, height, alignment, text, options);
}

// The handle is passed on as is. Handles from VXCreateBitmap hold bottom-up rows and are made and
// freed without any controller, so one can outlive VXControlExit.
int VXDisplaySetImage(int x, int y, HBITMAP image) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetImage(x, y, image); });
}
int VXDisplaySetImage_stdcall(int x, int y, HBITMAP image) { return VXDisplaySetImage(x, y, image); }

int VXDisplaySetImageFromFile(int x, int y, const VXWCHAR* path) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetImageFromFile(x, y, Wide(path)); });
}
int VXDisplaySetImageFromFile_stdcall(int x, int y, const VXWCHAR* path) {
  return VXDisplaySetImageFromFile(x, y, path);
}

int VXDisplaySetImageFromStore(int storeId) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetImageFromStore(storeId); });
}
int VXDisplaySetImageFromStore_stdcall(int storeId) { return VXDisplaySetImageFromStore(storeId); }

int VXDisplaySetOverlayRect(int left, int top, int width, int height) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetOverlayRect(left, top, width, height); });
}
int VXDisplaySetOverlayRect_stdcall(int left, int top, int width, int height) {
  return VXDisplaySetOverlayRect(left, top, width, height);
}

int VXDisplaySetScrollPos(int x, int y) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetScrollPos(x, y); });
}
int VXDisplaySetScrollPos_stdcall(int x, int y) { return VXDisplaySetScrollPos(x, y); }

// Both out-pointers go straight to the controller; this layer does not check them for null.
int VXDisplayGetScrollPos(int* x, int* y) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplayGetScrollPos(x, y); });
}
int VXDisplayGetScrollPos_stdcall(int* x, int* y) { return VXDisplayGetScrollPos(x, y); }

// A two-call getter in the strict copy-out mode, the same mode the SignData and ISO exports use.
// The soak run drives those with a null buffer first to learn the size, then with a buffer of that
// size.
int VXDisplaySaveImageAsStream(BYTE* image, int* size, int fileType, int options) {
  return Requiring([&](CVXPadLib& pad) {
    // The image is composed once and held until the caller has copied it.
    return pad.RunTwoCallGetter("VXDisplaySaveImageAsStream()", image, size, CVXPad::CopyOut::kStrict,
                                [&](TempSlot& slot) {
                                  std::vector<uint8_t> bytes;
                                  // The controller encodes the composed display into bytes
                                  // according to fileType and options. The status it returns is
                                  // what the export hands back.
                                  const int rc = pad.DisplaySaveImageAsStream(&bytes, fileType, options);
                                  // The slot is filled only when encoding succeeded, so a failing
                                  // status leaves nothing newly stored for the copy-out.
                                  if (rc >= 0) slot.Fill(bytes.data(), static_cast<int>(bytes.size()));
                                  return rc;
                                });
  });
}
int VXDisplaySaveImageAsStream_stdcall(BYTE* image, int* size, int fileType, int options) {
  return VXDisplaySaveImageAsStream(image, size, fileType, options);
}

int VXDisplaySaveImageAsFile(const VXWCHAR* path, int fileType, int options) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySaveImageAsFile(Wide(path), fileType, options); });
}
int VXDisplaySaveImageAsFile_stdcall(const VXWCHAR* path, int fileType, int options) {
  return VXDisplaySaveImageAsFile(path, fileType, options);
}

int VXDisplayConfigPen(int width, COLORREF colour) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplayConfigPen(width, colour); });
}
int VXDisplayConfigPen_stdcall(int width, COLORREF colour) { return VXDisplayConfigPen(width, colour); }

// The mode value is passed to the controller unchecked. Like every Requiring call, it fails with
// -5 if no controller exists yet.
int VXDisplaySetBacklight(int mode) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetBacklight(mode); });
}
int VXDisplaySetBacklight_stdcall(int mode) { return VXDisplaySetBacklight(mode); }

int VXDisplaySetScrollSpeed(int speed) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetScrollSpeed(speed); });
}
int VXDisplaySetScrollSpeed_stdcall(int speed) { return VXDisplaySetScrollSpeed(speed); }

int VXDisplayGetScrollSpeed(void) {
  return Requiring([](CVXPadLib& pad) { return pad.DisplayGetScrollSpeed(); });
}
int VXDisplayGetScrollSpeed_stdcall(void) { return VXDisplayGetScrollSpeed(); }

// The degrees go to the controller unchanged. Any check of allowed angles happens there, not in
// this frame.
int VXDisplaySetRotation(int degrees) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetRotation(degrees); });
}
int VXDisplaySetRotation_stdcall(int degrees) { return VXDisplaySetRotation(degrees); }

int VXDisplayGetRotation(void) {
  return Requiring([](CVXPadLib& pad) { return pad.DisplayGetRotation(); });
}
int VXDisplayGetRotation_stdcall(void) { return VXDisplayGetRotation(); }

}  // extern "C"
