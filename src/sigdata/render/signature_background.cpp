/*
 * Builds a display-sized bitmap in an order that decides what covers what. It starts with a blank
 * canvas (0 at 1 bpp, white otherwise), draws the display shifted by the scroll offset, then
 * pastes the overlay at its rectangle. Enabled hotspots are filled last, over both. Any non-zero
 * bitmap status becomes an out-of-memory CVXError.
 */
#include "sigdata/render/signature_background.h"

#include "sigdata/vx_error.h"

namespace vx::sigdata {

namespace {
// Every bitmap call's status passes through here, and each failure is reported as out of memory
// naming pBackground.
void Check(int status) {
  if (status != 0) throw CVXError(kVXErrOutOfMemory, "pBackground");
}
}  // namespace

VXBitmap CreateSignatureImageBackground(int options, const BackgroundSource& source) {
  VXBitmap canvas = VXBitmap::Create(source.displayWidth, source.displayHeight, source.bpp,
                                     source.bpp == 1 ? 0 : 0xFFFFFF);
  Check(canvas.Status());
  if (source.display != nullptr) Check(canvas.Draw(-source.scrollX, -source.scrollY, source.display, 1.0, 0));

  const platform::Rect& r = source.overlayRect;
  if ((options & kBackgroundWithOverlay) && source.overlay != nullptr && !r.IsEmpty()) {
    if (source.overlayIsBuffer) {
      // A blank page of the rectangle's size; on a 1-bpp background it
      // stays in the pad's bit sense so the overlay is not inverted.
      VXBitmap part = source.bpp == 1 ? VXBitmap::Create(r.Width(), r.Height(), 1, 0)
                                      : VXBitmap::Create(r.Width(), r.Height(), 24, 0xFFFFFF);
      Check(part.Status());
      // Drawing the whole buffer at minus the rectangle's corner leaves only the rectangle's part
      // inside the page.
      Check(part.Draw(-r.left, -r.top, source.overlay, 1.0, 0));
      Check(canvas.Draw(r.left, r.top, &part, 1.0, 0));
    } else {
      Check(canvas.Draw(r.left, r.top, source.overlay, 1.0, 0));
    }
  }

  if (options & kBackgroundPaintHotspots) {
    for (const HotspotArea& h : source.hotspots) {
      if (!h.enabled) continue;
      // Without the overlay option, hotspots touching the overlay rectangle stay unpainted; with
      // it, every enabled hotspot is filled.
      if (!(options & kBackgroundWithOverlay) && h.rect.Intersects(r)) continue;
      Check(canvas.FillArea(source.colourDisplay ? 0xFFFFFF : 0, &h.rect));
    }
  }
  return canvas;
}

}  // namespace vx::sigdata
