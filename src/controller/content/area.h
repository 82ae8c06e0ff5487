#pragma once
// Rectangles of the display content area: intersection, and a blank layer
// over part of a mirrored memory after the pad erased it.
#include <algorithm>

#include "controller/display/memory_bitmap.h"

namespace vx::controller {

inline Rect Intersect(const Rect& a, const Rect& b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Covers `rect` of `bitmap` with blank pixels: white at 24 bpp, clear bits
// (white in the pad's sense) at 1 bpp. 0 or a controller code.
int AddBlankLayer(CMemoryBitmap& bitmap, const Rect& rect);

}  // namespace vx::controller
