#pragma once
// The background of a signature image: the pad's display content, the
// overlay area pasted over it and the hotspots painted out. The controller
// hands in what it holds (the display saved at stop or the live buffers).
#include <vector>

#include "platform/rect.h"
#include "sigdata/vx_bitmap.h"

namespace vx::sigdata {

// Export option bits this function reads.
inline constexpr int kBackgroundPaintHotspots = 0x4;
inline constexpr int kBackgroundWithOverlay = 0x800;

struct HotspotArea {
  platform::Rect rect;
  bool enabled = false;
};

struct BackgroundSource {
  int displayWidth = 0;
  int displayHeight = 0;
  int bpp = 24;                       // 1 (pad sense: a set bit is ink) or deeper
  const VXBitmap* display = nullptr;  // rows top-down
  int scrollX = 0;                    // the display is drawn at minus this offset
  int scrollY = 0;
  // The overlay content and where it goes. When overlayIsBuffer is set the
  // image is the whole overlay buffer and the rectangle is cut out of it;
  // otherwise it is already the rectangle's content.
  const VXBitmap* overlay = nullptr;
  bool overlayIsBuffer = false;
  platform::Rect overlayRect;
  std::vector<HotspotArea> hotspots;
  bool colourDisplay = false;  // hotspots are painted white, else with 0
};

// A display-sized bitmap at source.bpp. Throws CVXError(-18) when it cannot
// be built.
VXBitmap CreateSignatureImageBackground(int options, const BackgroundSource& source);

}  // namespace vx::sigdata
