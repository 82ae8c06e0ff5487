#pragma once
#include "commands/image/bitmap_desc.h"
#include "commands/image/pad_image.h"

namespace vx::commands {

// Encodes a 1-bpp image for the pads whose display memory is a grid of whole
// bytes: every row is shifted right by x mod 8 bits so that it lands on the
// grid at x. Result type 0. Returns 0 or -18.
int Convert1bppaligned(PadImage& out, const BITMAP& bmp, int x);

}  // namespace vx::commands
