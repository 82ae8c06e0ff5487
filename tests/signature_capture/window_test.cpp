// The signature window command against a 320 x 160 pad: clipping to the
// screen, the -21 of a window too small after clipping (checked before any
// hotspot), and hotspots that meet the window (-14) or only touch it.
#include <mutex>

#include "capture_fixture.h"
#include "commands/sensor/sensor_commands.h"
#include "controller/cvxpad_lib.h"
#include "core/pad_list.h"
#include "platform/hash.h"

namespace capturetest {
namespace {

using vx::commands::APISetSignatureWindow;
using vx::commands::RECT;
using vx::link::Hotspot;

TEST_F(CaptureTest, SignatureWindowClippingAndOverlaps) {
  vxsim::Pad& sim = Open(Varen());
  const int index = Controller().OpenIndex();
  PadDesk* pad = vx::core::GetPadDesk(index);
  ASSERT_NE(pad, nullptr);
  {
    std::lock_guard g(pad->link.hotspotlock);
    pad->link.hotspots[3] = Hotspot{};
    pad->link.hotspots[3].left = 50;
    pad->link.hotspots[3].top = 50;
    pad->link.hotspots[3].right = 100;
    pad->link.hotspots[3].bottom = 100;
    pad->link.hotspots[3].flags = Hotspot::kFixed;
    // An entry of kind 0 is no hotspot.
    pad->link.hotspots[4] = pad->link.hotspots[3];
    pad->link.hotspots[4].left = 200;
    pad->link.hotspots[4].right = 250;
    pad->link.hotspots[4].flags = 0;
  }
  struct Case {
    const char* what;
    RECT rect;
    int status;
    std::array<uint32_t, 4> window;  // on the pad after the call
  };
  const Case cases[] = {
      {"clipped to 2 pixels wide", {-10, -10, 2, 200}, -21, {0, 0, 320, 160}},
      {"the whole screen meets the hotspot", {-10, -10, 330, 170}, -14, {0, 0, 320, 160}},
      {"clipped to the screen's corner", {250, -10, 400, 170}, 0, {250, 0, 320, 160}},
      {"3 pixels wide", {150, 20, 153, 40}, 0, {150, 20, 153, 40}},
      {"2 pixels high", {150, 20, 200, 22}, -21, {150, 20, 153, 40}},
      {"touches the hotspot on its right", {100, 50, 150, 100}, 0, {100, 50, 150, 100}},
      {"touches the hotspot below", {50, 100, 100, 150}, 0, {50, 100, 100, 150}},
      {"meets the hotspot", {99, 50, 150, 100}, -14, {50, 100, 100, 150}},
      {"too small counts before the hotspot", {99, 60, 101, 90}, -21, {50, 100, 100, 150}},
      {"over a kind-0 entry", {190, 40, 260, 120}, 0, {190, 40, 260, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(APISetSignatureWindow(index, &c.rect, 0), c.status);
    EXPECT_EQ(PadWindow(sim), c.window);
  }
  std::lock_guard g(pad->link.hotspotlock);
  pad->link.hotspots[3] = Hotspot{};
  pad->link.hotspots[4] = Hotspot{};
}

// A pad that lost samples on the way answers the stop with -32: the stop
// still succeeds, and the signature is marked incomplete until the next.
TEST_F(CaptureTest, LostSamplesAtStopAreToleratedAndRemembered) {
  vxsim::Pad& sim = Open(Faxon());
  ASSERT_EQ(VXSignatureStart(), 0);
  EXPECT_TRUE(Controller().SignatureDataComplete());
  sim.Send(PenMessage({{0, 2560, 1600, 512}}));
  ASSERT_TRUE(events_.WaitFor(1));
  {
    // As when the running hash of the slot failed.
    PadDesk* pad = vx::core::GetPadDesk(Controller().OpenIndex());
    std::lock_guard g(pad->link.capturelock);
    pad->link.slots[0].hash = vx::platform::Hash::Create(vx::platform::HashAlgorithm::kSha256);
    pad->link.slots[0].hasherror = 1;
  }
  EXPECT_EQ(VXSignatureStop(), 1);
  EXPECT_FALSE(sim.Capturing());
  EXPECT_FALSE(Controller().SignatureDataComplete());
  EXPECT_EQ(VXSignatureConfirm(), 1);
  ASSERT_EQ(VXSignatureStart(), 0);
  EXPECT_TRUE(Controller().SignatureDataComplete());
  EXPECT_EQ(VXSignatureCancel(1), 0);
}

}  // namespace
}  // namespace capturetest
