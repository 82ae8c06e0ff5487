// The scroll area: clamped to the display memory, checked against the
// screen, and handed to the pad.
#include "hotspots/hotspot_fixture.h"

namespace hotspottest {
namespace {

vxsim::Rect PadScrollArea(vxsim::Pad& sim) {
  vxsim::Rect r;
  sim.WithState([&](vxsim::PadState& st) { r = st.scrollArea; });
  return r;
}

TEST_F(HotspotTest, ScrollAreaIsClampedCheckedAndSent) {
  vxsim::Pad& sim = OpenPad();
  // The Faxon's memory is 1280 x 1600 for a 1280 x 800 screen.
  const int w = VXDisplayGetWidth(), h = VXDisplayGetHeight();
  ASSERT_EQ(VXSensorSetScrollArea(-5, -5, 0, 1200), 0);
  vxsim::Rect r = PadScrollArea(sim);
  EXPECT_EQ((std::array<int, 4>{r.left, r.top, r.right, r.bottom}), (std::array<int, 4>{0, 0, w, 1200}));
  // Smaller than the screen, or beside it: refused, the pad keeps the last.
  EXPECT_EQ(VXSensorSetScrollArea(0, 0, w, h - 1), -3);
  EXPECT_EQ(VXSensorSetScrollArea(0, 10, w, 0), -3);
  r = PadScrollArea(sim);
  EXPECT_EQ(r.bottom, 1200);
  // Past the memory: to its edge.
  ASSERT_EQ(VXSensorSetScrollArea(0, 0, 0, 100000), 0);
  EXPECT_EQ(PadScrollArea(sim).bottom, 1600);
}

}  // namespace
}  // namespace hotspottest
