// The mirror inside the library: a simulated pad found, opened and closed
// through the C interface, drawn on through the controller's mirror.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "VXPadLib.h"
#include "api/frame.h"
#include "device/device_fixture.h"
#include "picture.h"
#include "sim_fixture.h"

namespace vx::controller::test {
namespace {

class MirrorInLibraryTest : public devicetest::DeviceTest {
 protected:
  // A simulated pad on COM7, opened as pad 0 with the display erased.
  void OpenPad(const Family& f) {
    vxsim::PadConfig cfg;
    cfg.model = f.model;
    cfg.fwMajor = f.fwMajor;
    cfg.fwMinor = f.fwMinor;
    sim_ = &AddSim(cfg, 7);
    // Whatever the pad showed before, black here, is gone after opening.
    sim_->WithState([](vxsim::PadState& st) {
      for (vxsim::Surface& d : st.displays) d.Fill(vxsim::kBlack565);
    });
    ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
    ASSERT_EQ(VXDeviceGetCount(), 1);
    ASSERT_EQ(VXDeviceOpen(0, 1), 0);
    pad_ = api::CurrentController();
    ASSERT_NE(pad_, nullptr);
    ASSERT_NE(pad_->Display(), nullptr);
  }

  vxsim::Pad* sim_ = nullptr;  // owned by the device fixture
  CVXPadLib* pad_ = nullptr;
};

TEST_F(MirrorInLibraryTest, OpenedPadShowsWhatItsMirrorHoldsUntilClosed) {
  OpenPad(Family{"Faxon", 22, 1, 50});
  DisplayMirror& m = *pad_->Display();
  ExpectScreenshotMatches(*sim_, m);
  EXPECT_EQ(VXDisplayGetWidth(), 1280);
  EXPECT_EQ(VXDisplayGetTargetHeight(), 1600);

  const Picture a = Picture::Gradient(300, 200);
  ASSERT_EQ(m.DrawInCurrentTarget(100, 100, &a.bmp), 0);
  ASSERT_EQ(VXDisplaySetTarget(1), 1);
  const Picture b = Picture::Solid(200, 100, 0x00FF00);
  ASSERT_EQ(m.DrawInCurrentTarget(0, 0, &b.bmp), 0);
  ExpectScreenshotMatches(*sim_, m);

  // A store target: the picture stays in the mirror until the pad is
  // closed, which writes it to the pad's store.
  ASSERT_EQ(VXDisplaySetTarget(3 + 2), 5);
  const Picture c = Picture::Gradient(64, 64);
  ASSERT_EQ(m.DrawInCurrentTarget(8, 8, &c.bmp), 0);
  StoreHash local{};
  ASSERT_EQ(m.Store(2)->Hash(0, &local), 0);
  EXPECT_NE(sim_->Store(2).Md5(), local);
  ASSERT_EQ(VXDeviceClose(0), 0);
  EXPECT_EQ(sim_->Store(2).Md5(), local);
  EXPECT_EQ(pad_->Display(), nullptr);
  EXPECT_EQ(VXDisplaySetTarget(0), -5);
}


TEST_F(MirrorInLibraryTest, TargetsAndSizesOfATrell) {
  OpenPad(Family{"Trell", 16, 1, 40});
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

TEST_F(MirrorInLibraryTest, ReservingAnyFreeStore) {
  OpenPad(Family{"Morva2", 12, 2, 20});
  EXPECT_EQ(VXDisplaySetTarget(-2), 3);
  int mode = -1;
  ASSERT_EQ(pad_->GetStoreMode(0, &mode), 0);
  EXPECT_EQ(mode, 2);
  // Reserved stores are not free any more.
  EXPECT_EQ(VXDisplaySetTarget(-2), 4);
  EXPECT_EQ(VXDisplayGetTargetHeight(), 960);
}

TEST_F(MirrorInLibraryTest, PadThatWentAwayAnswersMinus22) {
  OpenPad(Family{"Quil", 6, 1, 10});
  EXPECT_EQ(VXDisplaySetTarget(2), -3);
  Server().Unplug();
  int status = 0;
  for (int i = 0; i < 100 && (status = VXDisplaySetTarget(0)) == 0; ++i) ::usleep(50 * 1000);
  EXPECT_EQ(status, -22);
  EXPECT_EQ(VXDisplayGetWidth(), -22);
}

}  // namespace
}  // namespace vx::controller::test
