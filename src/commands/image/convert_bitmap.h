#pragma once
#include <cstdint>

#include "commands/image/bitmap_desc.h"

namespace vx::commands {

// Row length in bytes of an image produced here: 16-bpp rows are exactly
// width x 2 bytes, other depths are padded to a multiple of 4 bytes.
int32_t ConvertedRowBytes(int32_t width, uint16_t depth);

// Converts src (1, 16, 24 or 32 bpp) to depth (1, 16 or 24) into dst.
// The header of dst is always filled; when dst->bmBits is null nothing else
// happens, so a caller can size the buffer (bmWidthBytes x bmHeight) and call
// again. Returns 0 (-1 only when src or dst is missing).
int ConvertBitmap(const BITMAP* src, uint16_t depth, BITMAP* dst);

}  // namespace vx::commands
