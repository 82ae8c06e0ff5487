#pragma once
#include <cstdint>

#include "commands/image/bitmap_desc.h"

namespace vx::commands {

// Row length in bytes of an image produced here: 16-bpp rows are exactly
// width x 2 bytes, other depths are padded to a multiple of 4 bytes.
// The RGB565 word of a blue, green, red pixel as a pad is sent it: 0x0001
// is never sent to a pad; it is folded into black.
inline uint16_t Bgr565(const uint8_t* bgr) {
  const uint32_t p = ((bgr[2] & 0xF8u) << 8) | ((bgr[1] & 0xFCu) << 3) | (bgr[0] >> 3u);
  return static_cast<uint16_t>(p == 0x0001 ? 0 : p);
}

// One row of `width` 24- or 32-bpp pixels (bpp) as RGB565 words, as
// ConvertBitmap writes them.
void RowTo565(const uint8_t* src, uint16_t bpp, int32_t width, uint8_t* dst);

int32_t ConvertedRowBytes(int32_t width, uint16_t depth);

// Converts src (1, 16, 24 or 32 bpp) to depth (1, 16 or 24) into dst.
// The header of dst is always filled; when dst->bmBits is null nothing else
// happens, so a caller can size the buffer (bmWidthBytes x bmHeight) and call
// again. Returns 0 (-1 only when src or dst is missing).
int ConvertBitmap(const BITMAP* src, uint16_t depth, BITMAP* dst);

}  // namespace vx::commands
