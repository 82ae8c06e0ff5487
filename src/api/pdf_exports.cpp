// The PDF family and VXDisplaySetPDF. Each function has a _stdcall twin that
// forwards to it.
#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::Creating;
using vx::api::Requiring;
using vx::controller::CVXPadLib;

namespace {
// Reinterprets the caller's VXWCHAR text as char16_t without converting it. This relies on VXWCHAR
// having the same 16-bit layout, and a null pointer stays null.
const char16_t* Wide(const VXWCHAR* text) { return reinterpret_cast<const char16_t*>(text); }
}  // namespace

extern "C" {

// Goes through Creating, as every PDF call in this file does. The document pointer, size and
// password are passed on unchanged, and this layer does not check the password for null.
int VXPDFLoad(const void* document, int size, const VXWCHAR* password) {
  return Creating([&](CVXPadLib& pad) { return pad.PDFLoad(document, size, Wide(password)); });
}
// The twin adds nothing and forwards every argument unchanged, so any change in behaviour belongs
// in VXPDFLoad.
int VXPDFLoad_stdcall(const void* document, int size, const VXWCHAR* password) {
  return VXPDFLoad(document, size, password);
}

int VXPDFGetPageCount(void) {
  return Creating([](CVXPadLib& pad) { return pad.PDFGetPageCount(); });
}
int VXPDFGetPageCount_stdcall(void) { return VXPDFGetPageCount(); }

// Both page and unit go to the controller unchecked, and the double it returns comes back as it
// is.
double VXPDFGetWidth(int page, int unit) {
  return Creating([&](CVXPadLib& pad) { return pad.PDFGetWidth(page, unit); });
}
double VXPDFGetWidth_stdcall(int page, int unit) { return VXPDFGetWidth(page, unit); }

double VXPDFGetHeight(int page, int unit) {
  return Creating([&](CVXPadLib& pad) { return pad.PDFGetHeight(page, unit); });
}
double VXPDFGetHeight_stdcall(int page, int unit) { return VXPDFGetHeight(page, unit); }

// The rectangle is given as left, top, width and height in the chosen unit, not as two corners.
int VXPDFSelectRect(int page, double left, double top, double width, double height, int unit) {
  return Creating([&](CVXPadLib& pad) { return pad.PDFSelectRect(page, left, top, width, height, unit); });
}
int VXPDFSelectRect_stdcall(int page, double left, double top, double width, double height, int unit) {
  return VXPDFSelectRect(page, left, top, width, height, unit);
}

// The HBITMAP handle is only forwarded. Whatever the controller does with it decides its lifetime.
int VXPDFAddImage(int page, int x, int y, HBITMAP image) {
  return Creating([&](CVXPadLib& pad) { return pad.PDFAddImage(page, x, y, image); });
}
int VXPDFAddImage_stdcall(int page, int x, int y, HBITMAP image) { return VXPDFAddImage(page, x, y, image); }

int VXPDFAddImageFromFile(int page, int x, int y, const VXWCHAR* path) {
  return Creating([&](CVXPadLib& pad) { return pad.PDFAddImageFromFile(page, x, y, Wide(path)); });
}
int VXPDFAddImageFromFile_stdcall(int page, int x, int y, const VXWCHAR* path) {
  return VXPDFAddImageFromFile(page, x, y, path);
}

// imageId is not looked up or checked here. The controller's status is returned directly.
int VXPDFRemoveImage(int page, int imageId) {
  return Creating([&](CVXPadLib& pad) { return pad.PDFRemoveImage(page, imageId); });
}
int VXPDFRemoveImage_stdcall(int page, int imageId) { return VXPDFRemoveImage(page, imageId); }

// This is the one function in the file that goes through Requiring instead of Creating. Its status
// in every case is the one Requiring yields.
int VXDisplaySetPDF(int x, int y, int page, double scale, int options) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetPDF(x, y, page, scale, options); });
}
int VXDisplaySetPDF_stdcall(int x, int y, int page, double scale, int options) {
  return VXDisplaySetPDF(x, y, page, scale, options);
}

}  // extern "C"
