#pragma once
#include <cstdint>

namespace vx::commands {

// The raster description images arrive in (same fields and meaning as the
// Windows BITMAP record): rows of bmWidthBytes bytes, top row first.
// 1 bpp: most significant bit first, a set bit is black.
// 16 bpp: RGB565 little-endian words. 24 bpp: B, G, R. 32 bpp: B, G, R, unused.
struct BITMAP {
  int32_t bmType = 0;
  int32_t bmWidth = 0;
  int32_t bmHeight = 0;
  int32_t bmWidthBytes = 0;
  uint16_t bmPlanes = 0;
  uint16_t bmBitsPixel = 0;
  void* bmBits = nullptr;
};

}  // namespace vx::commands
