// Bryla specifics: the overlay that early firmware cannot sign over, and
// points of a scrolled display. The LED follows the capture on every pad.
#include <mutex>

#include "capture_fixture.h"
#include "controller/cvxpad_lib.h"
#include "controller/display/display_mirror.h"
#include "core/pad_list.h"

namespace capturetest {
namespace {

// The Bryla entry of kFamilies, with the firmware minor version chosen by the test.
Family Bryla(int minor) { return Family{"Bryla", 32, 1, minor, 2000000, u"7;HighSpeed"}; }

// Passes back the current draw and shown buffers, so only the overlay rectangle changes.
void SetOverlay(const vx::platform::Rect& r) {
  auto& pad = *vx::api::CurrentController();
  std::lock_guard lock(pad.LibraryLock());
  vx::controller::DisplayMirror& m = *pad.Display();
  ASSERT_EQ(m.SetBuffers(m.DrawBuffer(), m.ShownBuffer(), 0, 0, &r), 0);
}

TEST_F(CaptureTest, EarlyBrylaRefusesAWindowOverTheOverlay) {
  struct Case {
    int minor;
    vx::platform::Rect window;
    int status;
  };
  // The overlay is {0, 0, 200, 100}. On minor 5 the first window overlaps it and is refused, while
  // the second lies clear of it. Minor 10 accepts the overlap.
  const Case cases[] = {
      {5, {100, 50, 300, 250}, -25},
      {5, {300, 300, 400, 400}, 0},
      {10, {100, 50, 300, 250}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minor);
    // Each case gets a fresh fixture, since each opens its own simulated pad.
    TearDown();
    SetUp();
    Open(Bryla(c.minor));
    SetOverlay({0, 0, 200, 100});
    EXPECT_EQ(VXSensorSetSignRect(c.window.left, c.window.top, c.window.Width(), c.window.Height()), c.status);
  }
}

TEST_F(CaptureTest, ScrolledBrylaPointsAreRelativeToTheScreen) {
  Open(Bryla(10));
  ASSERT_EQ(VXSignatureStart(), 0);
  {
    PadDesk* pad = vx::core::GetPadDesk(Controller().OpenIndex());
    std::lock_guard lock(pad->link.hotspotlock);
    // Scroll position index 1, which shifts y, is set to 100 pixels under its lock.
    pad->link.scrollpos[1] = 100;
  }
  // Sensor 6144 x 10928 on 768 x 1366 pixels: 8 units per pixel.
  sims_.back()->Send(PenMessage({{0, 800, 1600, 512}}));
  ASSERT_TRUE(events_.WaitFor(1));
  const Point p = events_.Take()[0];
  EXPECT_EQ(p[0], 800);
  // 100 pixels at 8 units each: 1600 - 800 = 800 sensor units.
  EXPECT_EQ(p[1], 1600 - 100 * 8);
  EXPECT_EQ(VXSignatureCancel(1), 0);
}

TEST_F(CaptureTest, LedShowsTheCapture) {
  vxsim::Pad& sim = Open(Faxon());
  // Parameter 32 reads 1 while idle and 2 while capturing; both stop and cancel bring it back to
  // 1.
  EXPECT_EQ(sim.ReadParamU32(32), 1u);
  ASSERT_EQ(VXSignatureStart(), 0);
  EXPECT_EQ(sim.ReadParamU32(32), 2u);
  EXPECT_EQ(VXSignatureStop(), 0);
  EXPECT_EQ(sim.ReadParamU32(32), 1u);
  ASSERT_EQ(VXSignatureStart(), 0);
  EXPECT_EQ(VXSignatureCancel(1), 0);
  EXPECT_EQ(sim.ReadParamU32(32), 1u);
}

}  // namespace
}  // namespace capturetest
