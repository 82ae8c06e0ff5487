// The Display family's target and size functions through the C interface.
#include <gtest/gtest.h>

#include "VXPadLib.h"
#include "api/frame.h"
#include "sim_fixture.h"

namespace vx::controller::test {
namespace {

TEST(DisplayExportsTest, WithoutControllerOrPad) {
  VXControlExit();
  EXPECT_EQ(VXDisplaySetTarget(0), -5);
  EXPECT_EQ(VXDisplayGetWidth(), -5);
  EXPECT_EQ(VXDisplayGetResolution_stdcall(), -5.0);
  VXWCHAR version[16];
  ASSERT_EQ(VXControlGetVersion(version), 0);  // a controller, no pad
  EXPECT_EQ(VXDisplaySetTarget_stdcall(1), -5);
  EXPECT_EQ(VXDisplayGetTargetHeight(), -5);
  EXPECT_EQ(VXDisplayGetResolution(), -5.0);
  VXControlExit();
}

class DisplayExportsOnPadTest : public SimMirrorTest {
 protected:
  void TearDown() override {
    if (CVXPadLib* pad = api::CurrentController()) pad->CloseDisplay();
    VXControlExit();
    SimMirrorTest::TearDown();
  }
  // The library's own controller with the display step of opening done.
  void OpenOnController() {
    CVXPadLib* pad = api::ControllerForCall();
    ASSERT_NE(pad, nullptr);
    const PadInfo& i = pad_->info;
    ASSERT_EQ(pad->OpenDisplay(index_, i, static_cast<int>(i.mfg29), static_cast<int>(i.mfg33),
                               static_cast<int>(i.mfg45)),
              0);
  }
};

TEST_F(DisplayExportsOnPadTest, TargetsAndSizesOfATrell) {
  Start(Family{"Trell", 16, 1, 40});
  OpenOnController();
  EXPECT_EQ(VXDisplayGetWidth(), 800);
  EXPECT_EQ(VXDisplayGetHeight(), 480);
  // 154 x 92.4 mm: 131.95 pixels per inch both ways.
  EXPECT_NEAR(VXDisplayGetResolution(), 131.948, 0.001);
  EXPECT_EQ(VXDisplayGetTargetHeight(), 960);
  EXPECT_EQ(VXDisplaySetTarget(2), 2);
  EXPECT_EQ(VXDisplayGetTargetHeight(), 480);
  // Stores follow the three display memories: full-size, then screen-size.
  EXPECT_EQ(VXDisplaySetTarget(3), 3);
  EXPECT_EQ(VXDisplayGetTargetHeight(), 960);
  EXPECT_EQ(VXDisplaySetTarget(5), 5);
  EXPECT_EQ(VXDisplayGetTargetHeight(), 480);
  EXPECT_EQ(VXDisplaySetTarget(13), -3);
  // A Trell reserves only stores owned by this application; with none the
  // hidden memory is the target.
  EXPECT_EQ(VXDisplaySetTarget(-1), 1);
  EXPECT_EQ(VXDisplaySetTarget(-2), 1);
  EXPECT_EQ(VXDisplayGetTargetWidth(), 800);
}

TEST_F(DisplayExportsOnPadTest, ReservingAnyFreeStore) {
  Start(Family{"Morva2", 12, 2, 20});
  OpenOnController();
  EXPECT_EQ(VXDisplaySetTarget(-2), 3);
  int mode = -1;
  ASSERT_EQ(api::CurrentController()->GetStoreMode(0, &mode), 0);
  EXPECT_EQ(mode, 2);
  // Reserved stores are not free any more.
  EXPECT_EQ(VXDisplaySetTarget(-2), 4);
  EXPECT_EQ(VXDisplayGetTargetHeight(), 960);
}

}  // namespace
}  // namespace vx::controller::test
