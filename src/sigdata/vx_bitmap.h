#pragma once
// VXBitmap: the library's in-memory raster record, and its operations
// (create and fill, conversion from and to the HBITMAP stand-in, drawing
// with scale, rotation and per-pixel opacity, fill, crop, invert, flip,
// colour for transparency).
//
// Rows are padded to 4 bytes. A bitmap made from an HBITMAP keeps GDI's
// bottom-up row order until FlipRows turns it top-down; drawing addresses
// rows in storage order, so source and target just need the same order.
// Encoders (sigdata/image_encoder.h) expect top-down rows.
//
// Operations never throw; they return 0 or a controller status code.
#include <cstdint>
#include <vector>

#include "platform/bitmap_handle.h"
#include "platform/dib.h"
#include "platform/rect.h"

namespace vx::sigdata {

using platform::Rect;

// Status codes of bitmap operations (controller codes: public code - 100).
inline constexpr int kBitmapNoSource = -101;
inline constexpr int kBitmapInvalidValue = -103;
inline constexpr int kBitmapNoMemory = -118;
inline constexpr int kBitmapGdiFailure = -119;

// A colour replacement applied while reading a bitmap (0x00BBGGRR values).
struct ColourPair {
  uint32_t from;
  uint32_t to;
};

class VXBitmap {
 public:
  // An empty record: status kBitmapNoSource until something is loaded.
  VXBitmap() = default;

  // width x height at bpp (1, 8, 16, 24 or 32), filled: 32 bpp with 0xFF in
  // every byte; 24 bpp with the colour as blue, green, red; other depths
  // with the colour's low byte in every byte. Status kBitmapNoMemory when
  // the rows cannot be had, kBitmapInvalidValue for a bad size or depth.
  static VXBitmap Create(int width, int height, int bpp, uint32_t colour);

  // A copy of the handle's bitmap at its own depth (status kBitmapNoSource
  // for a null handle, kBitmapGdiFailure for an unknown one).
  static VXBitmap FromHBitmap(const VXBitmapHandle* handle);

  // Replaces this record by the handle's bitmap converted to bpp, with each
  // pixel equal (at that depth) to a pair's `from` colour set to its `to`.
  int FromHBitmap(const VXBitmapHandle* handle, int bpp, const ColourPair* pairs, int count);

  // Header and rows of src (the row store is reused when the size allows).
  int CopyFrom(const VXBitmap& src);

  // Draws source into this bitmap at (x, y) scaled by `scale` (position and
  // size, rounded half up) and rotated by 0 or 180 degrees. A 32-bpp source
  // is blended with its opacity; a 1-bpp source onto a deeper target is
  // inverted (GDI's white bits become the pad's black ink).
  int Draw(int x, int y, const VXBitmap* source, double scale, int rotation);

  // Fills the rectangle (the whole bitmap when null) with the colour.
  int FillArea(uint32_t colour, const Rect* rect);
  // Keeps only the rectangle; parts outside the image become 0.
  int Crop(const Rect& rect);
  // Complements every pixel (the opacity of 32-bpp pixels is kept).
  int Invert();
  // Reverses the row order (GDI's bottom-up rows become top-down).
  int FlipRows();
  // Converts to 32 bpp: every pixel gets the colour, and an opacity that
  // grows with its former darkness (white becomes transparent).
  int ColourForTransparency(uint32_t colour);

  // A new HBITMAP holding these rows (null on failure).
  platform::UniqueBitmapHandle ToHBitmap() const;

  int Status() const { return status_; }
  int Width() const { return dib_.width; }
  int Height() const { return dib_.height; }
  int BitsPerPixel() const { return dib_.bpp; }
  int BytesPerRow() const { return static_cast<int>(dib_.stride); }
  uint8_t* Row(int y) { return dib_.Row(y); }
  const uint8_t* Row(int y) const { return dib_.Row(y); }
  const std::vector<uint8_t>& Bits() const { return dib_.bits; }
  const platform::Dib& Pixels() const { return dib_; }

  // Takes over a prepared pixel store (for producers such as the renderer).
  static VXBitmap Adopt(platform::Dib dib);

 private:
  platform::Dib dib_;
  int status_ = kBitmapNoSource;
};

}  // namespace vx::sigdata
