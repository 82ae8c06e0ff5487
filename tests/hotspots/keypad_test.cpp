// Keypad keys: registration rules, a press per event (-1), and the hand-over
// of the entry, which waits for the pad's AES exchange.
#include "hotspots/hotspot_fixture.h"

namespace hotspottest {
namespace {

TEST_F(HotspotTest, KeypadKeysAreCheckedAsTheyAreAdded) {
  OpenPad();
  ASSERT_EQ(VXSensorAddHotSpot(200, 10, 100, 40), 0);
  EXPECT_EQ(VXSensorAddKeypadHotSpot(10, 10, 40, 40, nullptr), -1);
  EXPECT_EQ(VXSensorAddKeypadHotSpot(10, 10, 40, 40, u""), -3);
  // A key may lie over a plain hotspot, not over another key.
  EXPECT_EQ(VXSensorAddKeypadHotSpot(220, 20, 30, 30, u"1"), 1);
  EXPECT_EQ(VXSensorAddKeypadHotSpot(240, 30, 30, 30, u"2"), -14);
  EXPECT_EQ(VXSensorAddKeypadHotSpot(250, 20, 30, 30, u"2"), 2);
}

TEST_F(HotspotTest, EachKeyPressIsToldAsEventMinusOne) {
  vxsim::Pad& sim = OpenPad();
  ASSERT_EQ(VXSensorAddKeypadHotSpot(10, 10, 40, 40, u"1"), 0);
  ASSERT_EQ(VXSensorAddKeypadHotSpot(60, 10, 40, 40, u"2"), 1);
  ASSERT_EQ(VXSensorAddKeypadHotSpot(110, 10, 40, 40, u"3"), 2);
  int size = -1;
  EXPECT_EQ(VXSensorGetKeypadEntries(nullptr, &size, 0), 0);
  EXPECT_EQ(size, 0) << "nothing typed yet";
  for (int x : {20, 70, 120, 20}) Play(sim, Tap(x, 20));
  ASSERT_TRUE(WaitForHotspotEvents(4));
  SyncWithPad();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(HotspotEvents(), (std::vector<int>{-1, -1, -1, -1}));
  // Reading the presses needs the pad's AES exchange, not built yet.
  EXPECT_EQ(VXSensorGetKeypadEntries(nullptr, &size, 0), -25);
  EXPECT_EQ(VXSensorGetKeypadEntries(nullptr, nullptr, 0), -1);
  // Cleared: nothing waits any more.
  EXPECT_EQ(VXSensorClearKeypadEntries(), 0);
  size = -1;
  EXPECT_EQ(VXSensorGetKeypadEntries(nullptr, &size, 0), 0);
  EXPECT_EQ(size, 0);
}

// Firmware that cannot invert its keys: the host inverts them on the
// foreground, so keys need it as the display target.
TEST_F(HotspotTest, OldFirmwareKeysNeedTheForeground) {
  OpenPad(0, true, 30);
  ASSERT_GE(VXDisplaySetTarget(1), 0);
  EXPECT_EQ(VXSensorAddKeypadHotSpot(10, 10, 40, 40, u"1"), -99);
  ASSERT_GE(VXDisplaySetTarget(0), 0);
  EXPECT_EQ(VXSensorAddKeypadHotSpot(10, 10, 40, 40, u"1"), 0);
}

}  // namespace
}  // namespace hotspottest
