#pragma once
// A device-independent bitmap: the pixel store behind an HBITMAP and the
// raster operations the library needs from GDI (depth conversion, stretch,
// block transfer with raster operation, per-pixel alpha blend).
//
// Rows are kept in storage order. GDI stores them bottom-up; every operation
// here addresses rows by their storage index, so a bitmap and the image
// drawn into it keep one orientation whichever way round both are.
//
// Pixel formats: 1 bpp (a set bit is white, the first pixel in the high
// bit), 8 bpp (grey level), 16 bpp (5-5-5, blue in the low bits), 24 bpp
// (blue, green, red), 32 bpp (blue, green, red, opacity; not premultiplied).
// Rows are padded to 4 bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::platform {

struct Bgra {
  uint8_t b = 0, g = 0, r = 0, a = 255;
  friend constexpr bool operator==(const Bgra&, const Bgra&) = default;
};

// 0x00BBGGRR colour value to a pixel and back.
constexpr Bgra BgraOf(uint32_t colorref) {
  return Bgra{static_cast<uint8_t>(colorref >> 16), static_cast<uint8_t>(colorref >> 8),
              static_cast<uint8_t>(colorref), 255};
}
constexpr uint32_t ColorrefOf(Bgra p) {
  return static_cast<uint32_t>(p.r) | (static_cast<uint32_t>(p.g) << 8) |
         (static_cast<uint32_t>(p.b) << 16);
}

bool IsSupportedDepth(int bpp);
// Bytes per row with the 4-byte padding: ((bpp * width + 31) >> 5) * 4.
size_t DibStride(int width, int bpp);

struct Dib {
  int width = 0;
  int height = 0;
  int bpp = 0;
  size_t stride = 0;
  std::vector<uint8_t> bits;  // stride * height bytes

  // Allocates zeroed rows; throws std::bad_alloc when they cannot be had.
  static Dib Make(int width, int height, int bpp);

  uint8_t* Row(int y) { return bits.data() + stride * static_cast<size_t>(y); }
  const uint8_t* Row(int y) const { return bits.data() + stride * static_cast<size_t>(y); }
};

Bgra ReadPixel(const uint8_t* row, int x, int bpp);
void WritePixel(uint8_t* row, int x, int bpp, Bgra p);

// The whole bitmap at another depth (GetDIBits with a black/white colour
// table for 1 bpp: each pixel becomes the nearer of black and white).
Dib ConvertDib(const Dib& src, int bpp);

// Resized copy, nearest source pixel (CopyImage with a new size).
Dib StretchDib(const Dib& src, int width, int height);

// The part (x0, y0, width, height) of what StretchDib(src, fullWidth,
// fullHeight) followed, when `mirrored`, by MirrorDib would give, made
// without building the whole resized image.
Dib StretchDibPart(const Dib& src, int fullWidth, int fullHeight, bool mirrored, int x0, int y0,
                   int width, int height);

// Mirrored in both directions (StretchBlt with negative extents).
void MirrorDib(Dib& dib);

enum class RasterOp : uint32_t {
  kSrcCopy = 0x00CC0020,
  kNotSrcCopy = 0x00330008,
};

// BitBlt of all of src to (x, y) of dst, clipped. Colours are converted to
// the target's depth; onto a 1-bpp target a pixel becomes white only when it
// is exactly white (a monochrome device bitmap's rule). Copies onto 32 bpp
// are opaque.
void BlitDib(Dib& dst, int x, int y, const Dib& src, RasterOp op);

// Source-over blend of a 32-bpp src at (x, y) of dst using src's opacity.
void AlphaBlendDib(Dib& dst, int x, int y, const Dib& src);

}  // namespace vx::platform
