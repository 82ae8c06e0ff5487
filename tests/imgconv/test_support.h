/*
 * Helpers for image conversion tests. TestBitmap owns a zeroed pixel buffer and fills in a BITMAP
 * that points at it, so a test can write whole rows or single pixels and then hand bmp to the code
 * under test. LogCapture installs a static sink for command-layer log lines when constructed and
 * removes it when destroyed. The lines collect in one function-local static vector that every
 * instance shares, and each new capture clears it.
 */
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_log.h"
#include "commands/image/bitmap_desc.h"

namespace imgconv_test {

using vx::commands::BITMAP;
using Bytes = std::vector<uint8_t>;

// A bitmap description with its own pixel rows; rows padded to 4 bytes
// unless a stride is given.
struct TestBitmap {
  std::vector<uint8_t> bits;
  BITMAP bmp;

  TestBitmap(int32_t width, int32_t height, uint16_t bpp, int32_t stride = -1) {
    // The default stride rounds the bits in a row up to whole 32-bit words: width 5 at 24 bpp
    // gives (120+31)/32 = 4 words, or 16 bytes.
    if (stride < 0) stride = ((bpp * width + 31) / 32) * 4;
    bits.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
    bmp.bmType = 0;
    bmp.bmWidth = width;
    bmp.bmHeight = height;
    bmp.bmWidthBytes = stride;
    bmp.bmPlanes = 1;
    bmp.bmBitsPixel = bpp;
    // bmBits points into bits, which is why copying is deleted below: a copy's bmBits would still
    // point at the original's buffer.
    bmp.bmBits = bits.data();
  }
  TestBitmap(const TestBitmap&) = delete;
  TestBitmap& operator=(const TestBitmap&) = delete;

  uint8_t* Row(int32_t y) { return bits.data() + static_cast<size_t>(y) * static_cast<size_t>(bmp.bmWidthBytes); }
  // Bytes are written from the start of the row without a bounds check, so the list must fit in
  // bmWidthBytes.
  void SetRow(int32_t y, std::initializer_list<uint8_t> bytes) {
    uint8_t* r = Row(y);
    for (uint8_t b : bytes) *r++ = b;
  }
  // rgb as 0xRRGGBB, written in the bitmap's own depth (16 bpp takes a 565 word).
  void SetPixel(int32_t x, int32_t y, uint32_t value) {
    uint8_t* r = Row(y);
    switch (bmp.bmBitsPixel) {
      case 1:
        // Pixels are packed most significant bit first: x = 10 touches bit 0x80 >> 2 = 0x20 of
        // byte 1.
        if (value) r[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        else r[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        break;
      case 16:
        // Only the low 16 bits of value are stored, low byte first, so the caller must pass an
        // already packed 565 word.
        r[2 * x] = static_cast<uint8_t>(value);
        r[2 * x + 1] = static_cast<uint8_t>(value >> 8);
        break;
      default: {
        // 0xRRGGBB is stored blue, green, red in memory order: 0x112233 becomes 33 22 11.
        uint8_t* p = r + x * (bmp.bmBitsPixel / 8);
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value >> 16);
        if (bmp.bmBitsPixel == 32) p[3] = 0xA5;  // the unused byte must not matter
      }
    }
  }
};

// Collects the command layer's log lines while alive.
class LogCapture {
 public:
  LogCapture() {
    // Lines live in a shared static that outlives any instance, so it is cleared here to make each
    // capture start empty.
    Lines().clear();
    vx::commands::SetCommandLogSink(&Sink);
  }
  ~LogCapture() { vx::commands::SetCommandLogSink(nullptr); }
  const std::vector<std::string>& lines() const { return Lines(); }
  bool Contains(std::string_view line) const {
    for (const auto& l : Lines())
      if (l == line) return true;
    return false;
  }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Sink(std::string_view line) { Lines().emplace_back(line); }
};

}  // namespace imgconv_test
