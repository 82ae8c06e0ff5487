#pragma once
// BMDESC: one layer of a mirrored display memory or store. The layer keeps a
// private copy of the image it was made from, so the caller's pixels may go
// away; layers are shared between bitmaps by reference count (copying a
// buffer's content shares them instead of copying pixels).
#include <memory>

#include "commands/image/bitmap_desc.h"
#include "platform/dib.h"
#include "platform/rect.h"

namespace vx::controller {

using commands::BITMAP;
using platform::Rect;

struct BMDESC {
  // Describes `pixels`: rows top down, padded to 4 bytes, in the pad's
  // conventions (1 bpp: a set bit is black; 16 bpp: RGB565).
  BITMAP bm{};
  // kCtlOutOfMemory when the copy could not be made, else 0.
  int status = 0;
  // Top-left corner in the owning bitmap.
  int x = 0;
  int y = 0;
  platform::Dib pixels;

  Rect Bounds() const { return Rect{x, y, x + bm.bmWidth, y + bm.bmHeight}; }

  // A layer at (x, y) holding a copy of `image`; when `part` is given only
  // that rectangle of it (in the image's own coordinates, inside it).
  static std::shared_ptr<BMDESC> Make(int x, int y, const BITMAP& image, const Rect* part = nullptr);
};

using LayerRef = std::shared_ptr<BMDESC>;

// Copies the `part` rectangle (inside `image`) into `out`, a 4-byte padded
// row store of the same depth. Throws std::bad_alloc.
void CopyBitsPart(const BITMAP& image, const Rect& part, platform::Dib& out);

// The image turned by 180 degrees (same depth, padded rows).
platform::Dib Rotated180(const BITMAP& image);

// A BITMAP record describing the rows of `dib`.
BITMAP DescribeDib(platform::Dib& dib);

}  // namespace vx::controller
