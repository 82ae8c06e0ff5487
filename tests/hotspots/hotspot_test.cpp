// Plain hotspots: registration, touches reported as event 1, inversion while
// touched, and a callback that works the pad from inside the event.
#include <atomic>

#include "hotspots/hotspot_fixture.h"
#include "pen_encoder.h"

namespace hotspottest {
namespace {

constexpr int kOkLeft = 10, kOkTop = 10, kButtonWidth = 100, kButtonHeight = 40;
constexpr int kCancelLeft = 150;

TEST_F(HotspotTest, TapInOkRaisesEventOneWithItsId) {
  vxsim::Pad& sim = OpenPad();
  ASSERT_EQ(VXSensorAddHotSpot(kOkLeft, kOkTop, kButtonWidth, kButtonHeight), 0);
  ASSERT_EQ(VXSensorAddHotSpot(kCancelLeft, kOkTop, kButtonWidth, kButtonHeight), 1);
  Play(sim, Tap(kOkLeft + 50, kOkTop + 20));
  ASSERT_TRUE(WaitForHotspotEvents(1));
  Play(sim, Tap(kCancelLeft + 10, kOkTop + 5));
  ASSERT_TRUE(WaitForHotspotEvents(2));
  EXPECT_EQ(HotspotEvents(), (std::vector<int>{0, 1}));
}

// A stroke raises the event only when it ends inside the hotspot it started in.
TEST_F(HotspotTest, OnlyAReleaseInsideRaisesTheEvent) {
  vxsim::Pad& sim = OpenPad();
  ASSERT_EQ(VXSensorAddHotSpot(kOkLeft, kOkTop, kButtonWidth, kButtonHeight), 0);
  // Pressed, dragged out and lifted outside: nothing.
  Play(sim, Script({{0, 20, 20, 0.5}, {30, 300, 200, 0.5}, {31, 300, 200, 0}}));
  // Started outside and dragged in: nothing.
  Play(sim, Script({{0, 300, 200, 0.5}, {30, 20, 20, 0.5}, {31, 20, 20, 0}}));
  // Pressed, left, re-entered and lifted inside: the event.
  Play(sim, Script({{0, 20, 20, 0.5}, {20, 300, 200, 0.5}, {40, 30, 30, 0.5}, {41, 30, 30, 0}}));
  ASSERT_TRUE(WaitForHotspotEvents(1));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(HotspotEvents(), (std::vector<int>{0}));
  // The area is shown as before once the pen has gone.
  EXPECT_EQ(sim.Screen().Get(kOkLeft + 5, kOkTop + 5), vxsim::kWhite565);
}

TEST_F(HotspotTest, DisabledHotspotIsSilentUntilEnabledAgain) {
  vxsim::Pad& sim = OpenPad();
  ASSERT_EQ(VXSensorAddHotSpot(kOkLeft, kOkTop, kButtonWidth, kButtonHeight), 0);
  EXPECT_EQ(VXSensorSetHotspotMode(0, 0), 0);
  Play(sim, Tap(20, 20));
  SyncWithPad();
  EXPECT_EQ(VXSensorSetHotspotMode(2, 0), 0);
  Play(sim, Tap(20, 20));
  ASSERT_TRUE(WaitForHotspotEvents(1));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(HotspotEvents(), (std::vector<int>{0}));
  EXPECT_EQ(VXSensorSetHotspotMode(3, 0), -3);
  EXPECT_EQ(VXSensorSetHotspotMode(1, 1), -3);
  EXPECT_EQ(VXSensorSetHotspotMode(1, -1), -3);
}

TEST_F(HotspotTest, InvertedWhileTouchedInModeOneOnly) {
  // Real time, so that the hold can be watched.
  vxsim::Pad& sim = OpenPad(1.0);
  ASSERT_EQ(VXSensorAddHotSpot(kOkLeft, kOkTop, kButtonWidth, kButtonHeight), 0);
  ASSERT_EQ(VXSensorAddHotSpot(kCancelLeft, kOkTop, kButtonWidth, kButtonHeight), 1);
  ASSERT_EQ(VXSensorSetHotspotMode(2, 1), 0);
  struct Case {
    int id, x;
    uint16_t whileHeld;
  };
  for (const Case& c : {Case{0, kOkLeft + 5, vxsim::kBlack565}, Case{1, kCancelLeft + 5, vxsim::kWhite565}}) {
    SCOPED_TRACE(c.id);
    sim.PlayPen(Tap(c.x + 20, kOkTop + 20, 3000));
    bool seen = false;
    for (int i = 0; i < 250 && !seen; ++i) {
      std::this_thread::sleep_for(10ms);
      seen = sim.Screen().Get(c.x, kOkTop + 5) == vxsim::kBlack565;
    }
    EXPECT_EQ(seen, c.whileHeld == vxsim::kBlack565);
    ASSERT_TRUE(sim.WaitPenIdle(30000));
    ASSERT_TRUE(WaitForHotspotEvents(static_cast<size_t>(c.id + 1)));
    EXPECT_EQ(sim.Screen().Get(c.x, kOkTop + 5), vxsim::kWhite565);
  }
}

TEST_F(HotspotTest, AddingChecksPlaceAndOverlap) {
  OpenPad();
  const int w = VXDisplayGetWidth(), h = VXDisplayGetHeight();
  ASSERT_GT(w, 300);
  ASSERT_GT(h, 100);
  EXPECT_EQ(VXSensorAddHotSpot(-1, 0, 10, 10), -3);
  EXPECT_EQ(VXSensorAddHotSpot(0, -1, 10, 10), -3);
  EXPECT_EQ(VXSensorAddHotSpot(kOkLeft, kOkTop, kButtonWidth, kButtonHeight), 0);
  // Meeting the first one: refused; touching its right edge is no overlap.
  EXPECT_EQ(VXSensorAddHotSpot(kOkLeft + kButtonWidth - 1, kOkTop, 20, 20), -14);
  EXPECT_EQ(VXSensorAddHotSpot(kOkLeft + kButtonWidth, kOkTop, 20, 20), 1);
  // Width 0 reaches to the display's right edge.
  EXPECT_EQ(VXSensorAddHotSpot(200, 80, 0, 10), 2);
  EXPECT_EQ(VXSensorAddHotSpot(w - 1, 85, 1, 1), -14);
  // A hotspot in the signature window: the pad refuses it.
  EXPECT_EQ(VXSensorAddHotSpot(0, kSignTop + 10, 10, 10), -14);
  EXPECT_EQ(VXSensorClearHotSpots(), 0);
  EXPECT_EQ(VXSensorAddHotSpot(kOkLeft, kOkTop, kButtonWidth, kButtonHeight), 0);
}

// On a display turned by 180 degrees the pad's button is the mirror image
// of the rectangle the application gave.
TEST_F(HotspotTest, RotatedDisplayMirrorsTheButton) {
  vxsim::Pad& sim = OpenPad();
  const int w = VXDisplayGetWidth(), h = VXDisplayGetHeight();
  ASSERT_EQ(VXSensorClearSignRect(), 0);
  ASSERT_EQ(VXDisplaySetRotation(180), 180);
  // The window is given after the turn, so that the pad gets it turned too.
  ASSERT_EQ(VXSensorSetSignRect(0, kSignTop, 0, 0), 0);
  ASSERT_EQ(VXSensorAddHotSpot(kOkLeft, kOkTop, kButtonWidth, kButtonHeight), 0);
  // Where the application drew it: the pen does not meet the button there.
  Play(sim, Tap(kOkLeft + 10, kOkTop + 10));
  SyncWithPad();
  EXPECT_TRUE(HotspotEvents().empty());
  Play(sim, Tap(w - kOkLeft - 10, h - kOkTop - 10));
  ASSERT_TRUE(WaitForHotspotEvents(1));
  EXPECT_EQ(HotspotEvents(), (std::vector<int>{0}));
}

// The same signature window given again after the display was turned: the
// pad gets it turned, so that the pen writes where the application expects.
TEST_F(HotspotTest, SameSignRectAfterATurnIsSentTurned) {
  vxsim::Pad& sim = OpenPad();
  const int w = VXDisplayGetWidth(), h = VXDisplayGetHeight();
  auto padWindow = [&] {
    vxsim::Rect r;
    sim.WithState([&](vxsim::PadState& st) { r = vxsim::SignWindowRect(st, 0); });
    return std::array<int, 4>{r.left, r.top, r.right, r.bottom};
  };
  EXPECT_EQ(padWindow(), (std::array<int, 4>{0, kSignTop, w, h}));
  ASSERT_EQ(VXDisplaySetRotation(180), 180);
  ASSERT_EQ(VXSensorSetSignRect(0, kSignTop, 0, 0), 0);
  EXPECT_EQ(padWindow(), (std::array<int, 4>{0, 0, w, h - kSignTop}));
  ASSERT_EQ(VXDisplaySetRotation(0), 0);
  ASSERT_EQ(VXSensorSetSignRect(0, kSignTop, 0, 0), 0);
  EXPECT_EQ(padWindow(), (std::array<int, 4>{0, kSignTop, w, h}));
}

TEST_F(HotspotTest, ClosingForgetsTheHotspots) {
  OpenPad();
  ASSERT_EQ(VXSensorAddHotSpot(kOkLeft, kOkTop, kButtonWidth, kButtonHeight), 0);
  ASSERT_EQ(VXDeviceClose(0), 0);
  EXPECT_EQ(VXSensorAddHotSpot(kOkLeft, kOkTop, kButtonWidth, kButtonHeight), -5);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  // Opening made the whole display the signature window again.
  ASSERT_EQ(VXSensorSetSignRect(0, kSignTop, 0, 0), 0);
  EXPECT_EQ(VXSensorAddHotSpot(kOkLeft, kOkTop, kButtonWidth, kButtonHeight), 0);
}

TEST_F(HotspotTest, CancelButtonDrivesTheApplicationsCancel) {
  vxsim::Pad& sim = OpenPad();
  ASSERT_EQ(VXSensorAddHotSpot(kOkLeft, kOkTop, kButtonWidth, kButtonHeight), 0);
  const int cancelId = VXSensorAddHotSpot(kCancelLeft, kOkTop, kButtonWidth, kButtonHeight);
  ASSERT_EQ(cancelId, 1);
  std::atomic<int> cancelResult{1};
  events_.SetInside([&] {
    // What an application does on its Cancel button.
    if (VXSignatureGetState() == 1) cancelResult = VXSignatureCancel(0);
  });
  ASSERT_EQ(VXSignatureStart(), 0);
  Play(sim, Tap(kCancelLeft + 20, kOkTop + 20));
  ASSERT_TRUE(WaitForHotspotEvents(1));
  EXPECT_EQ(HotspotEvents(), (std::vector<int>{cancelId}));
  EXPECT_EQ(cancelResult.load(), 0);
  EXPECT_EQ(VXSignatureGetState(), 0);
  EXPECT_FALSE(sim.Capturing());
}

// Firmware that reports the pen outside the window as touch data during a
// capture: the host drops those reports, so the buttons answer only after it.
TEST_F(HotspotTest, TouchDataDuringCaptureLeavesHotspotsSilent) {
  vxsim::Pad& sim = OpenPad(0, false);
  ASSERT_EQ(VXSensorAddHotSpot(kCancelLeft, kOkTop, kButtonWidth, kButtonHeight), 0);
  ASSERT_EQ(VXSignatureStart(), 0);
  Play(sim, Tap(kCancelLeft + 20, kOkTop + 20));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(HotspotEvents().empty());
  ASSERT_EQ(VXSignatureCancel(0), 0);
  Play(sim, Tap(kCancelLeft + 20, kOkTop + 20));
  ASSERT_TRUE(WaitForHotspotEvents(1));
}

TEST_F(HotspotTest, CallbackMayEraseTheDisplayFromInsideEventOne) {
  vxsim::Pad& sim = OpenPad();
  ASSERT_GE(VXDisplaySetText(0, 200, 0, u"something to erase"), 0);
  ASSERT_EQ(VXSensorAddHotSpot(kOkLeft, kOkTop, kButtonWidth, kButtonHeight), 0);
  std::atomic<int> eraseResult{1};
  events_.SetInside([&] { eraseResult = VXDisplayErase(); });
  Play(sim, Tap(20, 20));
  ASSERT_TRUE(WaitForHotspotEvents(1));
  EXPECT_EQ(eraseResult.load(), 0);
  // The library is usable afterwards: the next exported call returns.
  EXPECT_EQ(VXSensorClearHotSpots(), 0);
}

}  // namespace
}  // namespace hotspottest
