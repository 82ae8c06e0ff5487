#pragma once
#include <cstdint>

namespace vx::commands {

// A rectangle as pad commands take it (same fields as the Windows RECT):
// right and bottom are exclusive.
struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

inline int32_t RectWidth(const RECT& r) { return r.right - r.left; }
inline int32_t RectHeight(const RECT& r) { return r.bottom - r.top; }
inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// True when `inner` lies inside `outer` (edges may touch).
inline bool RectInside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// True when a width x height area at (x, y) lies inside `outer`. Computed in
// 64 bits so that huge caller values cannot wrap into range.
inline bool AreaInside(int64_t x, int64_t y, int64_t width, int64_t height, const RECT& outer) {
  return x >= outer.left && y >= outer.top && x + width <= outer.right && y + height <= outer.bottom;
}

}  // namespace vx::commands
