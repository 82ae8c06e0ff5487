#pragma once
// Test pictures: an image with its own pixels, in the layouts the pad
// commands take (rows top down, padded to 4 bytes).
#include <cstdint>
#include <cstring>
#include <vector>

#include "commands/image/bitmap_desc.h"

namespace vx::controller::test {

struct Picture {
  commands::BITMAP bmp;
  std::vector<uint8_t> bits;

  Picture(int32_t w, int32_t h, uint16_t bpp) {
    bmp.bmWidth = w;
    bmp.bmHeight = h;
    bmp.bmPlanes = 1;
    bmp.bmBitsPixel = bpp;
    bmp.bmWidthBytes = ((w * bpp + 31) / 32) * 4;
    bits.assign(static_cast<size_t>(bmp.bmWidthBytes) * static_cast<size_t>(h), 0);
    bmp.bmBits = bits.data();
  }
  Picture(const Picture& o) : bmp(o.bmp), bits(o.bits) { bmp.bmBits = bits.data(); }

  uint8_t* Row(int32_t y) { return bits.data() + static_cast<size_t>(y) * static_cast<size_t>(bmp.bmWidthBytes); }

  // 24 bpp: every pixel the colour 0x00BBGGRR.
  static Picture Solid(int32_t w, int32_t h, uint32_t colour) {
    Picture p(w, h, 24);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) p.Set(x, y, colour);
    }
    return p;
  }
  // 1 bpp: every pixel black (ink) or white.
  static Picture Mono(int32_t w, int32_t h, bool black) {
    Picture p(w, h, 1);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) p.SetBit(x, y, black);
    }
    return p;
  }
  // 24 bpp: a different colour in every pixel.
  static Picture Gradient(int32_t w, int32_t h) {
    Picture p(w, h, 24);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) p.Set(x, y, static_cast<uint32_t>((x * 8) | (y * 8) << 8 | ((x + y) * 4) << 16));
    }
    return p;
  }

  void Set(int32_t x, int32_t y, uint32_t colour) {
    uint8_t* px = Row(y) + 3 * x;
    px[0] = static_cast<uint8_t>(colour >> 16);
    px[1] = static_cast<uint8_t>(colour >> 8);
    px[2] = static_cast<uint8_t>(colour);
  }
  void SetBit(int32_t x, int32_t y, bool on) {
    uint8_t& b = Row(y)[x / 8];
    const auto mask = static_cast<uint8_t>(0x80 >> (x % 8));
    b = on ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
  }
};

// The colour (0x00BBGGRR) at (x, y) of a 24-bpp BITMAP, or of a 1-bpp one in
// the pad's sense (a set bit black).
inline uint32_t ColourAt(const commands::BITMAP& bm, int32_t x, int32_t y) {
  const auto* row = static_cast<const uint8_t*>(bm.bmBits) + static_cast<size_t>(y) * static_cast<size_t>(bm.bmWidthBytes);
  if (bm.bmBitsPixel == 1) return (row[x / 8] & (0x80 >> (x % 8))) ? 0x000000 : 0xFFFFFF;
  const uint8_t* px = row + static_cast<size_t>(x) * (bm.bmBitsPixel / 8);
  return static_cast<uint32_t>(px[2]) | static_cast<uint32_t>(px[1]) << 8 | static_cast<uint32_t>(px[0]) << 16;
}

}  // namespace vx::controller::test
