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

// On a display turned by 180 degrees the pad's scroll offsets are turned
// once the shown content is drawn turned; until then the screen is where it
// was. The area goes to the pad in the same frame as the screen, so it is
// accepted with the screen at the top either way.
TEST_F(HotspotTest, ScrollAreaOnATurnedDisplay) {
  vxsim::Pad& sim = OpenPad();
  const int w = VXDisplayGetWidth();
  ASSERT_EQ(VXDisplaySetRotation(180), 180);
  ASSERT_EQ(VXSensorSetScrollArea(0, 0, w, 1200), 0);
  vxsim::Rect r = PadScrollArea(sim);
  EXPECT_EQ((std::array<int, 4>{r.left, r.top, r.right, r.bottom}), (std::array<int, 4>{0, 0, w, 1200}));
  // Content drawn turned: the pad shows the memory's far end for the top.
  ASSERT_GE(VXDisplaySetText(20, 20, 0, u"turned"), 0);
  uint32_t padY = 0;
  sim.WithState([&](vxsim::PadState& st) { padY = st.scrollY; });
  ASSERT_EQ(padY, 800u);
  ASSERT_EQ(VXSensorSetScrollArea(0, 0, w, 1000), 0);
  r = PadScrollArea(sim);
  EXPECT_EQ((std::array<int, 4>{r.left, r.top, r.right, r.bottom}), (std::array<int, 4>{0, 600, w, 1600}));
}

}  // namespace
}  // namespace hotspottest
