#pragma once
// Palette for images that must fit 256 colours (GIF): the exact colours
// when there are few enough, else a median-cut palette, each pixel mapped
// to its nearest entry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dib.h"

namespace vx::platform {

struct IndexedImage {
  std::vector<Bgra> palette;     // at most maxColours entries
  std::vector<uint8_t> indices;  // one per pixel
};

// bgr: packed pixels, 3 bytes each (blue, green, red).
IndexedImage QuantizeBgr(const uint8_t* bgr, size_t pixels, int maxColours = 256);

}  // namespace vx::platform
