#pragma once
// The 16-byte hash a pad keeps for an image store: the MD5 digest of the
// whole store in the pad's own pixel format, rows from the top, no padding.
// Monochrome pads: ceil(width / 8) bytes a row, first pixel in the high bit,
// a set bit black, unused low bits 0. Colour pads: RGB565 little-endian.
// The mirror computes the same value to learn, without a transfer, whether
// the pad already holds a picture.
#include <array>
#include <cstdint>

#include "sigdata/vx_bitmap.h"

namespace vx::controller {

using StoreHash = std::array<uint8_t, 16>;

// The hash of `picture` (1 bpp in the pad's bit sense, or 24 bpp), top row
// first. kCtlOutOfMemory or kCtlResource when it cannot be computed.
int PadPictureHash(const sigdata::VXBitmap& picture, StoreHash* out);

// 0x00BBGGRR-ordered 24-bpp pixel (blue, green, red bytes) as the pad keeps
// it. 0x0001 never reaches a pad: the encoders fold it into black.
inline uint16_t PadRgb565(const uint8_t* bgr) {
  const uint32_t p = ((bgr[2] & 0xF8u) << 8) | ((bgr[1] & 0xFCu) << 3) | (bgr[0] >> 3u);
  return static_cast<uint16_t>(p == 0x0001 ? 0 : p);
}

}  // namespace vx::controller
