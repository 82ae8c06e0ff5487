// Scrolling a display memory larger than the screen: scroll buttons that
// move the screen while held, and the pen dragging the screen itself.
#include <algorithm>
#include <chrono>
#include <vector>

#include "controller/cvxpad_lib.h"
#include "controller/display/display_mirror.h"
#include "hotspots/hotspot_fixture.h"
#include "mirror/picture.h"

namespace hotspottest {
namespace {

// The Faxon shows 1280 x 800 of a 1280 x 1600 memory; the buttons live in
// an overlay strip along the top that does not scroll.
constexpr int kStripHeight = kSignTop;
constexpr int kDownLeft = 10, kDownTop = 10, kButtonWidth = 100, kButtonHeight = 40;

std::vector<std::array<uint32_t, 2>> Trail(vxsim::Pad& sim) {
  std::vector<std::array<uint32_t, 2>> t;
  sim.WithState([&](vxsim::PadState& st) { t = st.scrollTrail; });
  return t;
}

std::array<uint32_t, 2> PadScroll(vxsim::Pad& sim) {
  std::array<uint32_t, 2> p{};
  sim.WithState([&](vxsim::PadState& st) { p = {st.scrollX, st.scrollY}; });
  return p;
}

class ScrollTest : public HotspotTest {
 protected:
  // Opens the pad, fixes the button strip and adds a scroll-down button in it.
  vxsim::Pad& OpenWithDownButton() {
    vxsim::Pad& sim = OpenPad(1.0);
    EXPECT_EQ(VXDisplaySetOverlayRect(0, 0, VXDisplayGetWidth(), kStripHeight), 0);
    EXPECT_EQ(VXSensorAddScrollHotSpot(kDownLeft, kDownTop, kButtonWidth, kButtonHeight, 0), 0);
    return sim;
  }

  // Holds the pen on the down button for `holdMs` (real time); returns the
  // wall time the hold took in ms.
  static double HoldDown(vxsim::Pad& sim, double holdMs) {
    const auto start = std::chrono::steady_clock::now();
    sim.PlayPen(Tap(kDownLeft + 20, kDownTop + 20, holdMs));
    EXPECT_TRUE(sim.WaitPenIdle(30000));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  // Waits until the pad's screen stopped moving (no change for 300 ms).
  static std::array<uint32_t, 2> SettledScroll(vxsim::Pad& sim) {
    auto last = PadScroll(sim);
    for (int quiet = 0; quiet < 6;) {
      std::this_thread::sleep_for(50ms);
      const auto now = PadScroll(sim);
      quiet = now == last ? quiet + 1 : 0;
      last = now;
    }
    return last;
  }

  size_t EventThreeCount() {
    std::lock_guard lock(events_.mutex);
    size_t n = 0;
    for (auto [id, value] : events_.events) n += id == 3;
    return n;
  }
};

// Each tick moves the screen by the step (2 pixels, or a multiple of it when
// the link cannot keep up with 20 ms ticks), only downwards, and every move
// reaches the application as event 3.
void ExpectEvenSteps(const std::vector<std::array<uint32_t, 2>>& trail, uint32_t fromY) {
  uint32_t y = fromY;
  for (const auto& p : trail) {
    if (p[1] == y) continue;
    EXPECT_EQ(p[0], 0u);
    ASSERT_GT(p[1], y);
    EXPECT_EQ((p[1] - y) % 2, 0u) << "a step of " << p[1] - y;
    y = p[1];
  }
}

TEST_F(ScrollTest, HeldButtonScrollsTwoPixelsPerTickUntilReleased) {
  vxsim::Pad& sim = OpenWithDownButton();
  const size_t before = Trail(sim).size();
  const double heldMs = HoldDown(sim, 1000);
  const auto final = SettledScroll(sim);
  // Nominally 100 pixels; never faster than 2 pixels per 20 ms of the hold,
  // and not stalled (a loaded machine gets a wide margin).
  EXPECT_LE(final[1], static_cast<uint32_t>(2 * (heldMs / 20) + 4));
  EXPECT_GE(final[1], 20u);
  EXPECT_EQ(final[0], 0u);
  const auto trail = Trail(sim);
  ExpectEvenSteps(std::vector(trail.begin() + static_cast<long>(before), trail.end()), 0);
  // The library's idea of the screen is the pad's, and each move was told.
  int x = -1, y = -1;
  ASSERT_EQ(VXDisplayGetScrollPos(&x, &y), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(static_cast<uint32_t>(y), final[1]);
  EXPECT_GE(EventThreeCount(), 1u);
  // The button looks as it did before the touch.
  EXPECT_EQ(sim.Screen().Get(kDownLeft + 5, kDownTop + 5), vxsim::kWhite565);
}

TEST_F(ScrollTest, HeldButtonStopsAtTheScrollAreasEdge) {
  vxsim::Pad& sim = OpenWithDownButton();
  const int w = VXDisplayGetWidth(), h = VXDisplayGetHeight();
  ASSERT_EQ(VXSensorSetScrollArea(0, 0, w, h + 30), 0);
  HoldDown(sim, 1500);
  EXPECT_EQ(SettledScroll(sim), (std::array<uint32_t, 2>{0, 30}));
  // The last step went exactly to the edge; nothing moved it past.
  for (const auto& p : Trail(sim)) EXPECT_LE(p[1], 30u);
  const auto trail = Trail(sim);
  ExpectEvenSteps(trail, 0);
}

// A pad that answers slower than the tick: the steps grow by the ratio and
// the ticks slow down by it, so the speed stays 100 pixels per second.
TEST_F(ScrollTest, SlowPadGetsFewerLargerSteps) {
  vxsim::Pad& sim = OpenWithDownButton();
  ASSERT_EQ(VXDisplayGetScrollSpeed(), 100);
  const size_t before = Trail(sim).size();
  sim.PlayPen(Tap(kDownLeft + 20, kDownTop + 20, 1500));
  for (int i = 0; i < 500 && Trail(sim).size() < before + 3; ++i) std::this_thread::sleep_for(5ms);
  // The pad is busy for a while: the scroll waiting for it takes that long.
  sim.WithState([](vxsim::PadState&) { std::this_thread::sleep_for(200ms); });
  ASSERT_TRUE(sim.WaitPenIdle(30000));
  SettledScroll(sim);
  const auto trail = Trail(sim);
  ExpectEvenSteps(std::vector(trail.begin() + static_cast<long>(before), trail.end()), 0);
  uint32_t largest = 0;
  for (size_t i = before + 1; i < trail.size(); ++i) largest = std::max(largest, trail[i][1] - trail[i - 1][1]);
  EXPECT_GT(largest, 2u);
  EXPECT_EQ(VXDisplayGetScrollSpeed(), 100);
}

// Buttons cleared or disabled while held stop scrolling at once.
TEST_F(ScrollTest, ButtonGoingAwayWhileHeldStopsScrolling) {
  vxsim::Pad& sim = OpenWithDownButton();
  for (const bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "cleared" : "disabled");
    // After the clear the new button gets id 0 again.
    if (!clear) {
      ASSERT_EQ(VXSensorAddScrollHotSpot(kDownLeft, kDownTop, kButtonWidth, kButtonHeight, 0), 0);
    }
    const auto from = PadScroll(sim);
    const size_t before = Trail(sim).size();
    sim.PlayPen(Tap(kDownLeft + 20, kDownTop + 20, 1500));
    for (int i = 0; i < 500 && Trail(sim).size() < before + 3; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(clear ? VXSensorClearHotSpots() : VXSensorSetHotspotMode(0, 0), 0);
    // Still held: the screen stands still well before the pen is lifted.
    const auto stopped = SettledScroll(sim);
    ASSERT_TRUE(sim.WaitPenIdle(30000));
    EXPECT_EQ(PadScroll(sim), stopped);
    EXPECT_LT(stopped[1] - from[1], 100u);
  }
}

TEST_F(ScrollTest, ButtonsWorkOnlyFromTheOverlay) {
  vxsim::Pad& sim = OpenPad(1.0);
  ASSERT_EQ(VXSensorAddScrollHotSpot(kDownLeft, kDownTop, kButtonWidth, kButtonHeight, 0), 0);
  // No overlay: the button would scroll away under the pen; it is ignored.
  sim.PlayPen(Tap(kDownLeft + 20, kDownTop + 20, 300));
  ASSERT_TRUE(sim.WaitPenIdle(30000));
  EXPECT_EQ(SettledScroll(sim), (std::array<uint32_t, 2>{0, 0}));
  EXPECT_TRUE(HotspotEvents().empty());
}

TEST_F(ScrollTest, ScrollButtonsAreCheckedAsTheyAreAdded) {
  OpenPad();
  struct Case {
    int left, top, type, result;
  };
  // The Faxon has up/down buttons and memory buttons, not left/right ones.
  for (const Case& c : {Case{10, 10, -1, -3}, Case{10, 10, 5, -3}, Case{10, 10, 6, -3}, Case{-1, 10, 0, -3},
                        Case{10, -1, 1, -3}, Case{10, 10, 2, -25}, Case{10, 10, 3, -25}}) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " type " << c.type);
    EXPECT_EQ(VXSensorAddScrollHotSpot(c.left, c.top, 40, 40, c.type), c.result);
  }
  EXPECT_EQ(VXSensorAddScrollHotSpot(10, 10, 40, 40, 0), 0);
  EXPECT_EQ(VXSensorAddScrollHotSpot(60, 10, 40, 40, 1), 1);
  EXPECT_EQ(VXSensorAddScrollHotSpot(30, 30, 40, 40, 1), -14);
  // A memory button is compared with keypad keys only.
  EXPECT_EQ(VXSensorAddScrollHotSpot(30, 30, 40, 40, 4), 2);
}

TEST_F(ScrollTest, PenDragsTheScreenWhileEnabled) {
  vxsim::Pad& sim = OpenPad(0.2);
  const int w = VXDisplayGetWidth();
  ASSERT_EQ(VXSensorAddHotSpot(kDownLeft, kDownTop, kButtonWidth, kButtonHeight), 0);
  // The button would move with the screen: refused until the strip is fixed.
  EXPECT_EQ(VXSensorSetPenScrollingEnabled(1), -95);
  ASSERT_EQ(VXDisplaySetOverlayRect(0, 0, w, kStripHeight), 0);
  ASSERT_EQ(VXSensorSetScrollArea(0, 0, w, 1600), 0);
  ASSERT_EQ(VXSensorSetPenScrollingEnabled(1), 0);
  // A button outside the fixed strip is refused while the pen scrolls.
  EXPECT_EQ(VXSensorAddHotSpot(400, 300, 50, 50), -94);
  // Dragging up by 200 pixels moves the content up: the screen goes down.
  Play(sim, Script({{0, 600, 600, 0.5}, {200, 600, 400, 0.5}, {201, 600, 400, 0}}));
  const auto dragged = SettledScroll(sim);
  EXPECT_GT(dragged[1], 150u);
  int x = -1, y = -1;
  for (int i = 0; i < 100 && static_cast<uint32_t>(y) != dragged[1]; ++i) {
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(VXDisplayGetScrollPos(&x, &y), 0);
  }
  EXPECT_EQ(static_cast<uint32_t>(y), dragged[1]) << "the library follows the pad";
  EXPECT_GE(EventThreeCount(), 1u);
  // A stroke on the fixed strip does not drag.
  Play(sim, Script({{0, 600, 50, 0.5}, {200, 600, 90, 0.5}, {201, 600, 90, 0}}));
  EXPECT_EQ(SettledScroll(sim), dragged);
  // Switched off, the pen no longer moves the screen.
  ASSERT_EQ(VXSensorSetPenScrollingEnabled(0), 0);
  Play(sim, Script({{0, 600, 600, 0.5}, {200, 600, 400, 0.5}, {201, 600, 400, 0}}));
  EXPECT_EQ(SettledScroll(sim), dragged);
  EXPECT_EQ(VXSensorSetPenScrollingEnabled(0), 0);
}

// The screen the pen moved is kept for after the signature as the pad shows
// it, even when the library has not yet heard of the move (the worker
// thread is held up here) by the time the capture starts.
TEST_F(ScrollTest, CaptureKeepsTheScreenWhereThePenLeftIt) {
  // Firmware with a fourth memory that keeps the screen during a signature.
  vxsim::Pad& sim = OpenPad(0.2, true, -1, 4);
  const int w = VXDisplayGetWidth();
  auto& pad = *vx::api::CurrentController();
  {
    // A black block below the screen as it stands.
    std::lock_guard lock(pad.LibraryLock());
    const vx::controller::test::Picture block = vx::controller::test::Picture::Solid(300, 100, 0x000000);
    ASSERT_EQ(pad.Display()->DrawInCurrentTarget(0, 900, &block.bmp), 0);
  }
  ASSERT_EQ(VXDisplaySetOverlayRect(0, 0, w, kStripHeight), 0);
  ASSERT_EQ(VXSensorSetScrollArea(0, 0, w, 1600), 0);
  ASSERT_EQ(VXSensorSetPenScrollingEnabled(1), 0);
  std::unique_lock stall(pad.EventLock());
  Play(sim, Script({{0, 600, 600, 0.5}, {200, 600, 400, 0.5}, {201, 600, 400, 0}}));
  const auto dragged = SettledScroll(sim);
  ASSERT_GT(dragged[1], 150u);
  ASSERT_EQ(VXSensorSetPenScrollingEnabled(0), 0);
  ASSERT_EQ(VXSignatureStart(), 0);
  int keeping = -1;
  {
    std::lock_guard lock(pad.LibraryLock());
    keeping = pad.Display()->ScreenKeepingBuffer();
  }
  ASSERT_GE(keeping, 0);
  const int blockOnScreen = 950 - static_cast<int>(dragged[1]);
  sim.WithState([&](vxsim::PadState& st) {
    const vxsim::Surface& kept = st.displays[static_cast<size_t>(keeping)];
    EXPECT_EQ(kept.Get(50, blockOnScreen), vxsim::kBlack565);
    EXPECT_EQ(kept.Get(50, 50), vxsim::kWhite565);
  });
  stall.unlock();
  EXPECT_EQ(VXSignatureCancel(0), 0);
}

}  // namespace
}  // namespace hotspottest
