// The displayed content as an image: composed from the mirror and encoded
// as an image file.
#include <string>

#include "controller/cvxpad.h"
#include "controller/exception_status.h"
#include "controller/status.h"
#include "platform/utf16.h"
#include "sigdata/image_encoder.h"

namespace vx::controller {

namespace {

constexpr int kOptionBlankHotspots = 1;
constexpr int kOptionMemoryAsIs = 2;
constexpr int kOptionCurrentTarget = 4;

// 11 (PNG with a transparent background elsewhere) is plain PNG here.
int ImageFileType(int fileType) {
  if (fileType == 11) return sigdata::kImagePng;
  return fileType >= 0 && fileType <= 4 ? fileType : -1;
}

}  // namespace

int CVXPad::CreateDisplayImage(int options, sigdata::VXBitmap* image) {
  LogScope scope(*this, "CVXPad::CreateDisplayImage()");
  // Internal step: the caller gets the controller code.
  auto Return = [&](int status) {
    scope.Return(status);
    return status;
  };
  if (const int status = ContentCheck(false)) return Return(status);
  if (static_cast<unsigned>(options) > 7) return Return(kCtlInvalidArgument);
  DisplayMirror& m = *display_;
  const DisplayTargetTable& t = m.Table();

  CMemoryBitmap* source = m.Buffer(m.ShownBuffer());
  if ((options & kOptionCurrentTarget) && t.drawTarget != kTargetForeground) {
    if (t.hostOnly) {
      source = m.HostOnlyBitmap();
    } else if (t.kind == TargetKind::kStore) {
      // A store the reservation found to be another application's is not
      // this application's to read.
      CStoreBitmap* store = m.Store(t.storeIndex);
      if (store != nullptr && store->Mode() == 3) return Return(kCtlResource);
      source = store;
    } else if (t.drawTarget == kTargetBackground) {
      source = m.Buffer(m.BufferOfTarget(kTargetBackground));
    } else if (t.drawTarget == kTargetOverlay) {
      if (!t.overlayBuffer) return Return(kCtlInvalidArgument);
      source = m.Buffer(kTargetOverlay);
    } else {
      return Return(kCtlResource);
    }
  }
  if (source == nullptr) return Return(kCtlResource);

  sigdata::VXBitmap out;
  if (options & kOptionMemoryAsIs) {
    const sigdata::VXBitmap* composed = source->Composed();
    if (composed == nullptr) return Return(kCtlOutOfMemory);
    if (const int status = out.CopyFrom(*composed)) return Return(status);
  } else {
    const int depth = source->Depth();
    const uint32_t blank = depth == 1 ? 0 : 0xFFFFFF;
    out = sigdata::VXBitmap::Create(m.MemoryWidth(), m.MemoryHeight(), depth, blank);
    if (out.Status() != 0) return Return(kCtlOutOfMemory);
    const Point scroll = source->ScrollPos();
    if (const int status = source->DrawLayersInto(out, -scroll.x, -scroll.y, 1.0)) return Return(status);
    const Rect overlay = m.Overlay();
    CBufferBitmap* overlayBuffer = m.Buffer(kTargetOverlay);
    if (!overlay.IsEmpty() && !(options & kOptionCurrentTarget) && overlayBuffer != nullptr) {
      // The overlay memory shows through its rectangle, at the same place
      // on the screen whatever the scroll position.
      sigdata::VXBitmap part = sigdata::VXBitmap::Create(overlay.Width(), overlay.Height(), depth, blank);
      if (part.Status() != 0) return Return(kCtlOutOfMemory);
      if (const int status = overlayBuffer->DrawLayersInto(part, -overlay.left, -overlay.top, 1.0)) {
        return Return(status);
      }
      if (const int status = out.Draw(overlay.left, overlay.top, &part, 1.0, 0)) return Return(status);
    }
  }
  if ((options & kOptionBlankHotspots) && !((options & kOptionMemoryAsIs) && !m.Overlay().IsEmpty())) {
    // Buttons are not part of the content; with an overlay only those on it.
    const Rect overlay = m.Overlay();
    const uint32_t blank = out.BitsPerPixel() == 1 ? 0 : 0xFFFFFF;
    for (const HotspotRecord& h : Hotspots().Records()) {
      if (h.mode == kHotspotDisabled || (!overlay.IsEmpty() && !h.rect.Intersects(overlay))) continue;
      if (const int status = out.FillArea(blank, &h.rect)) return Return(status);
    }
  }
  *image = std::move(out);
  return Return(kOk);
}

namespace {

// Encodes the display image at the display's resolution; a stream when
// `stream` is set, else the file.
int EncodeDisplayImage(const sigdata::VXBitmap& composed, int fileType, double dpi, std::vector<uint8_t>* stream,
                       const std::string* path) {
  sigdata::VXBitmap image;
  if (const int status = image.CopyFrom(composed)) return status;
  const int bpp = image.BitsPerPixel() == 1 ? 1 : 24;
  // Image files take 1-bpp bits the GDI way round: a set bit is white.
  if (bpp == 1) {
    if (const int status = image.Invert()) return status;
  }
  try {
    if (stream) {
      sigdata::EncodeImageToMemory(image, *stream, fileType, bpp, 0, dpi);
    } else {
      sigdata::EncodeImageToFile(image, path->c_str(), fileType, bpp, 0, dpi);
    }
    return 0;
  } catch (...) {
    const int status = StatusOfCurrentException();
    return status < 0 ? status - kControllerOffset : status;
  }
}

// The resolution the saved file states: the pad's, from its physical
// display size; a pad that reports none gets the codecs' 96 dpi, said in
// the log.
double SavedImageDpi(CVXPad& pad, std::string_view name) {
  const double dpi = pad.DisplayDotsPerInch();
  if (dpi <= 0) pad.LogText(name, "no physical display size: the image states 96 dpi");
  return dpi;
}

}  // namespace

int CVXPad::DisplaySaveImageAsStream(std::vector<uint8_t>* stream, int fileType, int options) {
  constexpr std::string_view kName = "CVXPad::DisplaySaveImageAsStream()";
  LogScope scope(*this, kName);
  if (stream == nullptr) return scope.Return(kCtlNullPointer);
  const int type = ImageFileType(fileType);
  if (type < 0) return scope.Return(kCtlInvalidArgument);
  sigdata::VXBitmap image;
  if (const int status = CreateDisplayImage(options, &image)) return scope.Return(status);
  return scope.Return(EncodeDisplayImage(image, type, SavedImageDpi(*this, kName), stream, nullptr));
}

int CVXPad::DisplaySaveImageAsFile(const char16_t* path, int fileType, int options) {
  constexpr std::string_view kName = "CVXPad::DisplaySaveImageAsFile()";
  LogScope scope(*this, kName);
  if (path == nullptr) return scope.Return(kCtlNullPointer);
  const int type = ImageFileType(fileType);
  if (type < 0) return scope.Return(kCtlInvalidArgument);
  sigdata::VXBitmap image;
  if (const int status = CreateDisplayImage(options, &image)) return scope.Return(status);
  const std::string file = platform::ToUtf8(path);
  return scope.Return(EncodeDisplayImage(image, type, SavedImageDpi(*this, kName), nullptr, &file));
}

}  // namespace vx::controller
