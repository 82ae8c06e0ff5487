#pragma once
// Scrolling of a display memory larger than the screen: the area the screen
// may move over, pen scrolling on the pad, and the steps the scroll buttons
// take while they are held.
#include "controller/display/memory_bitmap.h"
#include "platform/rect.h"

namespace vx::controller {

// Timers of the scroll buttons: 1 right, 2 left, 3 down, 4 up.
inline constexpr int kScrollTimerRight = 1;
inline constexpr int kScrollTimerLeft = 2;
inline constexpr int kScrollTimerDown = 3;
inline constexpr int kScrollTimerUp = 4;
// Timer 5 belongs to an event sink's redraw.
inline constexpr int kRedrawTimer = 5;

class ScrollState {
 public:
  // The area last given to the pad (empty: none since opening).
  platform::Rect area;

  bool PenScrolling() const { return (penFlags_ & kEnabled) != 0; }
  // Switching on also notes that the pad may move the screen by itself from
  // now on (its position stays where the pen left it).
  void SetPenScrolling(bool on) { penFlags_ = on ? penFlags_ | kEnabled | kUsed : penFlags_ & ~kEnabled; }
  bool PenMayHaveScrolled() const { return (penFlags_ & kUsed) != 0; }
  // The pad was given its pen-scroll settings since it was opened.
  bool PadSetUp() const { return (penFlags_ & kSetUp) != 0; }
  void SetPadSetUp(bool done) { penFlags_ = done ? penFlags_ | kSetUp : penFlags_ & ~kSetUp; }

  // The pad was let go: nothing of it is kept.
  void Reset() { *this = ScrollState{}; }

  // The timer a scroll button of `type` (0 down, 1 up, 2 right, 3 left)
  // runs while it is held.
  static int TimerOf(int type);

  // One step of scroll timer `timer` from `from` by `step` pixels, kept
  // within `limits` (the memory part the screen may show) for a screen of
  // `screenWidth` x `screenHeight`. *atEdge tells that the step reached the
  // limit (or was there already).
  static Point Step(int timer, Point from, int step, const platform::Rect& limits, int screenWidth,
                    int screenHeight, bool* atEdge);

 private:
  static constexpr int kEnabled = 1;
  static constexpr int kSetUp = 2;
  static constexpr int kUsed = 4;
  int penFlags_ = 0;
};

}  // namespace vx::controller
