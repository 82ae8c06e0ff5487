/*
 * Describes a platform::Dib as a BITMAP and copies or rotates pixels between such images. 1-bit
 * rows are handled bit by bit, with the most significant bit as the leftmost pixel, while other
 * depths are copied whole bytes at a time with memcpy. BMDESC::Make copies a rectangle of an image
 * into a layer that owns its pixels. The layer's bm describes those owned pixels, so the layer
 * does not depend on the source image afterwards.
 */
#include "controller/display/bm_desc.h"

#include <cstring>
#include <new>

#include "controller/status.h"

namespace vx::controller {

namespace {

const uint8_t* SourceRow(const BITMAP& image, int y) {
  return static_cast<const uint8_t*>(image.bmBits) + static_cast<size_t>(image.bmWidthBytes) * static_cast<size_t>(y);
}

// Pixel x is in byte x >> 3 at bit 7 - (x & 7); x = 10, for example, is byte 1 with mask 0x20.
bool BitAt(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

void PutBit(uint8_t* row, int x, bool on) {
  const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
  if (on) {
    row[x >> 3] |= mask;
  } else {
    row[x >> 3] &= static_cast<uint8_t>(~mask);
  }
}

}  // namespace

BITMAP DescribeDib(platform::Dib& dib) {
  BITMAP bm;
  bm.bmType = 0;
  bm.bmWidth = dib.width;
  bm.bmHeight = dib.height;
  bm.bmWidthBytes = static_cast<int32_t>(dib.stride);
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<uint16_t>(dib.bpp);
  // bmBits points into dib.bits, so the BITMAP stays valid only while that Dib lives and its
  // vector is not reallocated.
  bm.bmBits = dib.bits.empty() ? nullptr : dib.bits.data();
  return bm;
}

// The part is not clipped, so it must lie inside the image. Source rows are addressed with the
// image's own stride.
void CopyBitsPart(const BITMAP& image, const Rect& part, platform::Dib& out) {
  const int bpp = image.bmBitsPixel;
  out = platform::Dib::Make(part.Width(), part.Height(), bpp);
  for (int y = 0; y < part.Height(); ++y) {
    const uint8_t* s = SourceRow(image, part.top + y);
    uint8_t* d = out.Row(y);
    if (bpp == 1) {
      for (int x = 0; x < part.Width(); ++x) PutBit(d, x, BitAt(s, part.left + x));
    } else {
      const size_t bytes = static_cast<size_t>(bpp / 8);
      std::memcpy(d, s + bytes * static_cast<size_t>(part.left), bytes * static_cast<size_t>(part.Width()));
    }
  }
}

platform::Dib Rotated180(const BITMAP& image) {
  const int w = image.bmWidth, h = image.bmHeight, bpp = image.bmBitsPixel;
  platform::Dib out = platform::Dib::Make(w, h, bpp);
  for (int y = 0; y < h; ++y) {
    // Output row y comes from source row h - 1 - y, and output pixel x from source pixel w - 1 -
    // x.
    const uint8_t* s = SourceRow(image, h - 1 - y);
    uint8_t* d = out.Row(y);
    if (bpp == 1) {
      for (int x = 0; x < w; ++x) PutBit(d, x, BitAt(s, w - 1 - x));
    } else {
      const size_t bytes = static_cast<size_t>(bpp / 8);
      for (int x = 0; x < w; ++x) {
        std::memcpy(d + bytes * static_cast<size_t>(x), s + bytes * static_cast<size_t>(w - 1 - x), bytes);
      }
    }
  }
  return out;
}

std::shared_ptr<BMDESC> BMDESC::Make(int x, int y, const BITMAP& image, const Rect* part) {
  auto layer = std::make_shared<BMDESC>();
  const Rect whole{0, 0, image.bmWidth, image.bmHeight};
  const Rect area = part ? *part : whole;
  layer->x = x;
  layer->y = y;
  try {
    CopyBitsPart(image, area, layer->pixels);
    // bm is set after the copy so that it describes the layer's own pixels.
    layer->bm = DescribeDib(layer->pixels);
  } catch (const std::bad_alloc&) {
    // When memory runs out, the layer keeps the size and depth but has no pixels, and its status
    // is kCtlOutOfMemory.
    layer->pixels = platform::Dib{};
    layer->bm = BITMAP{};
    layer->bm.bmWidth = area.Width();
    layer->bm.bmHeight = area.Height();
    layer->bm.bmBitsPixel = image.bmBitsPixel;
    layer->status = kCtlOutOfMemory;
  }
  return layer;
}

}  // namespace vx::controller
