#pragma once
#include "commands/image/bitmap_desc.h"
#include "commands/image/pad_image.h"

namespace vx::commands {

// Encodes an image (1, 16, 24 or 32 bpp) for the pads that take run-length
// data, choosing the encoding by its colours: 1-bpp images and images of
// exactly two colours as type 3, up to 256 colours as type 4 (palette in
// order of first appearance), more as type 2. Returns 0 or -18.
int CompressMorva(PadImage& out, const BITMAP& bmp, int mode);

}  // namespace vx::commands
