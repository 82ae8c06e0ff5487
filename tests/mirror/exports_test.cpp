// The Display family's target and size functions through the C interface.
#include <gtest/gtest.h>

#include "VXPadLib.h"

namespace vx::controller {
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

}  // namespace
}  // namespace vx::controller
