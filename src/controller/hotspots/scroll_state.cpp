/*
 * Maps scroll-button types to their timers and computes one clamped scroll step along a single
 * axis.
 */
#include "controller/hotspots/scroll_state.h"

#include <algorithm>

#include "controller/hotspots/hotspot_list.h"

namespace vx::controller {

int ScrollState::TimerOf(int type) {
  switch (type) {
    // The hotspot type numbers differ from the timer numbers: type 0 (down) runs timer 3.
    case kHotspotScrollDown: return kScrollTimerDown;
    case kHotspotScrollUp: return kScrollTimerUp;
    case kHotspotScrollRight: return kScrollTimerRight;
    case kHotspotScrollLeft: return kScrollTimerLeft;
    default: return -1;
  }
}

Point ScrollState::Step(int timer, Point from, int step, const platform::Rect& limits, int screenWidth,
                        int screenHeight, bool* atEdge) {
  // Computed wide: a step never wraps past the limit.
  const int64_t maxX = std::max<int64_t>(limits.left, static_cast<int64_t>(limits.right) - screenWidth);
  const int64_t maxY = std::max<int64_t>(limits.top, static_cast<int64_t>(limits.bottom) - screenHeight);
  int64_t x = from.x, y = from.y;
  int64_t edge = 0, value = 0;
  switch (timer) {
    case kScrollTimerRight: value = x = std::min<int64_t>(x + step, maxX); edge = maxX; break;
    case kScrollTimerLeft: value = x = std::max<int64_t>(x - step, limits.left); edge = limits.left; break;
    case kScrollTimerDown: value = y = std::min<int64_t>(y + step, maxY); edge = maxY; break;
    case kScrollTimerUp: value = y = std::max<int64_t>(y - step, limits.top); edge = limits.top; break;
    default: *atEdge = true; return from;
  }
  *atEdge = value == edge;
  return Point{static_cast<int>(x), static_cast<int>(y)};
}

}  // namespace vx::controller
