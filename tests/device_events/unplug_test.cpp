// Losing the open pad: the serial read thread sees the hang-up, the pad
// event thread raises event 0, and the pad can be found again once it is
// back.
#include <atomic>
#include <thread>

#include "core/device_watch.h"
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

// An early Morva stuck in a drawn image is reset inside the drawing call,
// which fails with -22. The controller lets go of the pad as for a
// disconnection, without event 0: the application can close, search and
// open again without leaving the library.
TEST_F(DeviceTest, PadLostInsideADrawingCallCanBeOpenedAgain) {
  vxsim::PadConfig cfg = Config(11, 1, 19);
  cfg.failDrawnImages = true;
  AddSim(cfg, 7);
  Disconnects seen;
  VXControlSetCallback(&Disconnects::Callback, &seen);
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);

  const uint8_t pixels[8 * 8 * 3] = {};
  HBITMAP image = VXCreateBitmap(8, 8, 24, 8 * 3, pixels);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(VXDisplaySetImage(0, 0, image), -22);
  VXDeleteBitmap(image);
  EXPECT_EQ(VXDeviceSetLed(2), -22);   // the pad is gone for the controller
  EXPECT_EQ(VXDeviceClose(0), -8);     // no pad open any more
  EXPECT_EQ(VXDeviceClose(-1), 0);
  // The reset pad answers its reset before it listens again; a search that
  // met that late answer would not recognise it.
  for (uint64_t before = ~0ull; before != Server().framesHandled();) {
    before = Server().framesHandled();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(VXDeviceGetCount(), 1);    // searched again: the pad answers
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceSetLed(2), 0);
  EXPECT_EQ(VXDeviceClose(0), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::lock_guard lock(seen.mutex);
  EXPECT_TRUE(seen.events.empty()) << "no event 0 for a pad lost inside a drawing call";
}

// A USB-serial pad's unplug reaches the library twice, as the read thread's
// hang-up and as udev's removal (played here through the device watch's
// handler, in both orders): the application hears of it once, and the pad
// opens again once it is back.
TEST_F(DeviceTest, UnplugSeenByReadThreadAndDeviceWatchGivesOneEventZero) {
  AddSim(Config(16, 1, 40), 7);
  Disconnects seen;
  VXControlSetCallback(&Disconnects::Callback, &seen);
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  vx::platform::DeviceChange removal;
  removal.kind = vx::platform::DeviceChange::Kind::Removal;
  removal.devnode = Server().path();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(VXDeviceGetCount(), 1);
    ASSERT_EQ(VXDeviceOpen(0, 1), 0);
    ASSERT_EQ(VXDeviceSetLed(2), 0);
    if (round % 2 == 0) {
      std::thread watch([&] { vx::core::HandleDeviceChange(removal); });
      Server().Unplug();
      watch.join();
    } else {
      Server().Unplug();
      vx::core::HandleDeviceChange(removal);
    }
    ASSERT_TRUE(seen.WaitFor(static_cast<size_t>(round) + 1, std::chrono::milliseconds(3000)));
    EXPECT_EQ(VXDeviceSetLed(1), -22);
    ASSERT_TRUE(Server().Replug());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.events, (std::vector<std::pair<int, int>>(4, {0, 0})));
}

// A disconnect signal served only after the lost pad was let go of and
// opened again tells of the earlier loss: event 0 comes, the pad open now
// stays open.
TEST_F(DeviceTest, LateDisconnectSignalKeepsThePadOpenedSince) {
  AddSim(Config(12, 2, 20), 7);
  Disconnects seen;
  VXControlSetCallback(&Disconnects::Callback, &seen);
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  {
    std::lock_guard lock(Controller().LibraryLock());
    Controller().PadEvent(0, vx::controller::PadSignal::kDisconnect)->Set();
  }
  ASSERT_TRUE(seen.WaitFor(1, std::chrono::milliseconds(3000)));
  EXPECT_EQ(VXDeviceSetLed(2), 0);
  EXPECT_EQ(VXDeviceClose(0), 0);
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.events, (std::vector<std::pair<int, int>>{{0, 0}}));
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
