// One pad display memory or image store: a width x height grid of RGB565
// pixels (monochrome pads use only 0x0000 black and 0xFFFF white). The
// pixel block is allocated on the first write, so an untouched memory costs
// nothing and reads as white.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bytes.h"

namespace vxsim {

constexpr uint16_t kWhite565 = 0xFFFF;
constexpr uint16_t kBlack565 = 0x0000;

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // right/bottom exclusive
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect Intersect(const Rect& o) const;
};

class Surface {
 public:
  Surface() = default;
  Surface(uint32_t width, uint32_t height, bool mono);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  bool mono() const { return mono_; }

  uint16_t Get(int32_t x, int32_t y) const;
  void Set(int32_t x, int32_t y, uint16_t c);  // clipped
  void Fill(uint16_t c);
  void FillRect(const Rect& r, uint16_t c);  // clipped
  void InvertRect(const Rect& r);
  // Fills the whole surface with the power-on pattern number `seed` (see
  // docs/pad-protocol.md): content no host has drawn.
  void FillPattern(uint32_t seed);
  // Copies `src` area of `from` to (x, y) here, clipped; `from` may be this.
  void Blit(const Surface& from, const Rect& src, int32_t x, int32_t y);
  // Writes a decoded image (width*height pixels, row by row) at (x, y).
  void PutImage(int32_t x, int32_t y, uint32_t w, uint32_t h, const std::vector<uint16_t>& px);

  // The image in the pad's own pixel format, row by row, no padding:
  // monochrome: 1 bit per pixel, MSB first, set = black, rows of
  // ceil(width / 8) bytes, unused low bits 0; colour: RGB565 little-endian.
  Bytes PadFormatBytes() const;
  std::array<uint8_t, 16> Md5() const;

  // Pixels as 8-bit RGB triples (for screenshots).
  void ToRgb(std::vector<uint8_t>& rgb) const;

 private:
  uint16_t Normalise(uint16_t c) const;
  void Materialise();

  uint32_t width_ = 0, height_ = 0;
  bool mono_ = false;
  std::vector<uint16_t> px_;  // empty = all white
};

// 0x00BBGGRR-free helpers for RGB565.
inline uint16_t Rgb565(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}
void Rgb565ToRgb(uint16_t c, uint8_t& r, uint8_t& g, uint8_t& b);

}  // namespace vxsim
