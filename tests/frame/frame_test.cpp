/*
 * Tests how the API frame runs a lambda against the process-wide controller. Requiring runs the
 * lambda only when a controller already exists, and Creating builds one first when needed.
 * Exceptions thrown inside become status codes, and after them the library lock is free again.
 * VXControlExit destroys the controller, and the next call builds a new one.
 */
#include <new>
#include <stdexcept>

#include "api/frame.h"
#include "frame_fixture.h"
#include "sigdata/vx_error.h"

namespace {

using vx::api::Creating;
using vx::api::Requiring;
using vx::controller::CVXPad;
using vx::controller::CVXPadLib;

TEST_F(FrameTest, RequiringFrameNeedsAControllerAndCreatesNone) {
  const auto built = CVXPad::ControllersCreated();
  bool ran = false;
  // With no controller, Requiring skips the lambda and returns -5 in the lambda's own result type,
  // so a double lambda gets -5.0.
  EXPECT_EQ(Requiring([&](CVXPadLib&) { ran = true; return 0; }), -5);
  EXPECT_EQ(Requiring([&](CVXPadLib&) { ran = true; return 1.5; }), -5.0);
  EXPECT_FALSE(ran);
  EXPECT_EQ(CVXPad::ControllersCreated(), built);
  EXPECT_EQ(vx::api::CurrentController(), nullptr);

  // Creating builds the one missing controller, and the Requiring call after it finds that
  // controller and runs.
  EXPECT_EQ(Creating([](CVXPadLib&) { return 7; }), 7);
  EXPECT_EQ(CVXPad::ControllersCreated(), built + 1);
  EXPECT_EQ(Requiring([](CVXPadLib&) { return 8; }), 8);
}

TEST_F(FrameTest, ExitDestroysTheControllerAndTheNextCallBuildsAFreshOne) {
  VXWCHAR version[16];
  ASSERT_EQ(VXControlGetVersion(version), 0);
  CVXPadLib* first = vx::api::CurrentController();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CVXPad::LiveControllers(), 1);
  VXControlExit();
  EXPECT_EQ(vx::api::CurrentController(), nullptr);
  EXPECT_EQ(CVXPad::LiveControllers(), 0);
  // After exit, Requiring again sees no controller and answers -5.
  EXPECT_EQ(Requiring([](CVXPadLib&) { return 0; }), -5);
  VXControlExit();  // a second exit is harmless

  const auto built = CVXPad::ControllersCreated();
  ASSERT_EQ(VXControlGetVersion(version), 0);
  EXPECT_EQ(std::u16string(version), u"8.5.2.10");
  EXPECT_EQ(CVXPad::ControllersCreated(), built + 1);
}

TEST_F(FrameTest, ExceptionsBecomeStatuses) {
  // std::bad_alloc maps to -18, a CVXError passes its own code through, and any other exception
  // maps to -19.
  EXPECT_EQ(Creating([](CVXPadLib&) -> int { throw std::bad_alloc(); }), -18);
  EXPECT_EQ(Creating([](CVXPadLib&) -> int { throw vx::sigdata::CVXError(-26, "file"); }), -26);
  EXPECT_EQ(Creating([](CVXPadLib&) -> int { throw std::runtime_error("x"); }), -19);
  EXPECT_EQ(Requiring([](CVXPadLib&) -> double { throw std::bad_alloc(); }), -18.0);
  Creating([](CVXPadLib&) { throw 42; });  // a function without result just returns

  // The library lock was released on the way out.
  CVXPadLib* pad = vx::api::CurrentController();
  ASSERT_NE(pad, nullptr);
  EXPECT_TRUE(pad->LibraryLock().try_lock());
  pad->LibraryLock().unlock();
}

TEST_F(FrameTest, VersionAndAppName) {
  VXWCHAR version[16];
  // The '#' fill shows the version is written with its terminator, because std::u16string stops at
  // the first zero and would otherwise pick up the fill characters.
  for (auto& c : version) c = u'#';
  ASSERT_EQ(VXControlGetVersion(version), 0);
  EXPECT_EQ(std::u16string(version), u"8.5.2.10");
  EXPECT_EQ(VXControlGetVersion(nullptr), -1);

  VXControlSetAppName(u"Counter 3");
  EXPECT_EQ(vx::api::CurrentController()->AppName(), u"Counter 3");
  // A null name clears the stored name to an empty string rather than failing.
  VXControlSetAppName(nullptr);
  EXPECT_EQ(vx::api::CurrentController()->AppName(), u"");
}

}  // namespace
