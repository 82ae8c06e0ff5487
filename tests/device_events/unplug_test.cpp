// Losing the open pad: the serial read thread sees the hang-up, the pad
// event thread raises event 0, and the pad can be found again once it is
// back.
#include <atomic>

#include "device/device_fixture.h"

namespace devicetest {
namespace {

using namespace std::chrono_literals;

TEST_F(DeviceTest, UnplugRaisesEventZeroAndTheCallbackMayCallIn) {
  AddSim(Config(12, 2, 20), 7);
  Disconnects seen;
  std::atomic<int> fromCallback{-100};
  seen.inside = [&] {
    fromCallback = VXDeviceSetLed(2);
    VXWCHAR version[16];
    VXControlGetVersion(version);
  };
  VXControlSetCallback(&Disconnects::Callback, &seen);
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);

  const auto pulled = std::chrono::steady_clock::now();
  Server().Unplug();
  ASSERT_TRUE(seen.WaitFor(1, 1000ms)) << "no event 0 within one second";
  EXPECT_LT(std::chrono::steady_clock::now() - pulled, 1000ms);
  {
    std::lock_guard lock(seen.mutex);
    ASSERT_EQ(seen.events.size(), 1u);
    EXPECT_EQ(seen.events[0], std::make_pair(0, 0));
  }
  // Inside the callback the pad was already gone.
  EXPECT_EQ(fromCallback.load(), -22);
  EXPECT_EQ(VXDeviceSetLed(1), -22);
  EXPECT_EQ(VXDeviceStartService(1), -22);
  EXPECT_EQ(VXDeviceClose(0), -8);
  EXPECT_EQ(VXDeviceClose(-1), 0);
  // A new search no longer lists it.
  EXPECT_EQ(VXDeviceGetCount(), 0);

  // Plugged in again: found and opened as before.
  ASSERT_TRUE(Server().Replug());
  ASSERT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceSetLed(2), 0);
  EXPECT_EQ(VXDeviceClose(0), 0);
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.events.size(), 1u);
}

// Exit while a pad is open and events may be in flight: the controller
// closes the pad and stops its threads.
TEST_F(DeviceTest, ExitWithAnOpenPad) {
  vxsim::Pad& sim = AddSim(Config(16, 1, 40), 7);
  Disconnects seen;
  VXControlSetCallback(&Disconnects::Callback, &seen);
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  ASSERT_EQ(VXDeviceSetLed(2), 0);
  VXControlExit();
  EXPECT_EQ(sim.ReadParamU32(32), 1u);
  // A fresh controller finds the pad free again.
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  EXPECT_EQ(VXDeviceOpen(0, 1), 0);
}

}  // namespace
}  // namespace devicetest
