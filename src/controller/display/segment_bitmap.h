#pragma once
// Cuts a picture into the rectangles that hold non-white content, so that
// only those need to go to the pad. Used when a whole document page is
// uploaded for hashing inside the pad.
#include <vector>

#include "commands/image/bitmap_desc.h"
#include "platform/rect.h"

namespace vx::controller {

// Scans `image` (24 bpp) in bands of the display-memory width, halving the
// band until at least 7 rectangles result; pictures it cannot band (another
// depth, a width that is no multiple of the band) give one rectangle for the
// whole image. `out` must be empty. Returns the rectangle count, or
// kCtlNullPointer / kCtlInvalidArgument.
int SegmentBitmap(const commands::BITMAP* image, int memoryWidth, int memoryHeight,
                  std::vector<platform::Rect>* out);

}  // namespace vx::controller
