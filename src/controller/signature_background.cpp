// The display behind an exported signature image: what the screen showed
// when the signature was stopped, or (option 0x2000) what it shows now.
#include "controller/cvxpad.h"
#include "controller/display/buffer_bitmap.h"
#include "controller/exception_status.h"
#include "controller/status.h"
#include "sigdata/render/signature_background.h"

namespace vx::controller {

namespace {
// The same bit as kImgCurrentDisplay: the background is taken from the display as it is now, not
// from the pictures saved at stop.
constexpr int32_t kImgLiveDisplay = 0x2000;
}  // namespace

int CVXPad::SignatureBackground(int32_t options, std::optional<sigdata::VXBitmap>& background) {
  // Cleared first, so every early return leaves no background.
  background.reset();
  const bool live = (options & kImgLiveDisplay) != 0;
  // No background is asked for, or the stop picture is missing: kOk with an empty background.
  if ((options & kImgBackground) == 0 || (!live && !stopDisplayImage_)) return kOk;
  if (!display_) return kCtlResource;
  DisplayMirror& m = *display_;
  CBufferBitmap* active = m.Buffer(m.ShownBuffer());
  if (!active) return kCtlResource;
  sigdata::BackgroundSource source;
  source.displayWidth = m.VisibleWidth();
  source.displayHeight = m.VisibleHeight();
  source.bpp = active->Depth();
  // Only a 1-bit buffer counts as a monochrome display.
  source.colourDisplay = source.bpp != 1;
  if (live) {
    source.display = active->Composed();
    const Point scroll = active->ScrollPos();
    source.scrollX = scroll.x;
    source.scrollY = scroll.y;
    const platform::Rect overlay = m.Overlay();
    // Buffer 2 supplies the overlay only when the overlay rectangle is not empty.
    if (!overlay.IsEmpty() && m.Buffer(2)) {
      source.overlay = m.Buffer(2)->Composed();
      source.overlayIsBuffer = true;
      source.overlayRect = overlay;
    }
  } else {
    source.display = stopDisplayImage_.get();
    if (stopOverlayImage_) {
      source.overlay = stopOverlayImage_.get();
      source.overlayRect = stopOverlayRect_;
    }
  }
  // The live composition or the stop picture may be null.
  if (!source.display) return kCtlOutOfMemory;
  // Live mode uses the current hotspots, otherwise those saved at stop; disabled ones are marked
  // inactive.
  for (const HotspotRecord& h : live ? hotspots_.Records() : hotspotsAtStop_) {
    source.hotspots.push_back(sigdata::HotspotArea{h.rect, h.mode != kHotspotDisabled});
  }
  try {
    background.emplace(sigdata::CreateSignatureImageBackground(options, source));
    return kOk;
  } catch (...) {
    return kCtlOutOfMemory;
  }
}

}  // namespace vx::controller
