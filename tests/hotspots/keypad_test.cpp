// Keypad keys: registration rules, a press per event (-1), and the hand-over
// of the entry, which the pad sends in AES blocks.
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
  EXPECT_EQ(VXSensorGetKeypadEntries(nullptr, nullptr, 0), -1);
  ASSERT_EQ(VXSensorGetKeypadEntries(nullptr, &size, 0), 0);
  EXPECT_EQ(size, 10);
  char16_t pin[8] = {};
  ASSERT_EQ(VXSensorGetKeypadEntries(pin, &size, 0), 0);
  EXPECT_EQ(std::u16string(pin), u"1231");
  // Handed over: nothing waits any more.
  size = -1;
  EXPECT_EQ(VXSensorGetKeypadEntries(nullptr, &size, 0), 0);
  EXPECT_EQ(size, 0);
  Play(sim, Tap(70, 20));
  ASSERT_TRUE(WaitForHotspotEvents(5));
  SyncWithPad();
  EXPECT_EQ(VXSensorClearKeypadEntries(), 0);
  size = -1;
  EXPECT_EQ(VXSensorGetKeypadEntries(nullptr, &size, 0), 0);
  EXPECT_EQ(size, 0) << "cleared before it was read";
}

// The entries come in AES blocks of the pad's session key. Older firmware
// keeps its CBC vector running between exchanges and zeroes it only when a
// capture starts; the library brings it to zero with an empty capture before
// each read, so a second PIN reads as right as the first. Firmware from 1.31
// hands over up to 32 entries at once, older firmware one per exchange.
class KeypadFirmwareTest : public HotspotTest, public ::testing::WithParamInterface<int> {};

TEST_P(KeypadFirmwareTest, PinsReadThroughTheAesExchange) {
  vxsim::Pad& sim = OpenPad(0, true, GetParam());
  for (int k = 0; k < 3; ++k) {
    const char16_t text[2] = {static_cast<char16_t>(u'1' + k), 0};
    ASSERT_EQ(VXSensorAddKeypadHotSpot(10 + 50 * k, 10, 40, 40, text), k);
  }
  size_t taps = 0;
  for (const std::u16string expected : {u"312", u"23"}) {
    for (char16_t c : expected) Play(sim, Tap(20 + 50 * (c - u'1'), 20));
    taps += expected.size();
    ASSERT_TRUE(WaitForHotspotEvents(taps));
    SyncWithPad();
    int size = 0;
    ASSERT_EQ(VXSensorGetKeypadEntries(nullptr, &size, 0), 0);
    ASSERT_EQ(size, static_cast<int>(2 * expected.size() + 2));
    char16_t pin[8] = {};
    ASSERT_EQ(VXSensorGetKeypadEntries(pin, &size, 0), 0);
    EXPECT_EQ(std::u16string(pin), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Faxon, KeypadFirmwareTest, ::testing::Values(40, 32, 30),
                         [](const auto& info) { return "fw1_" + std::to_string(info.param); });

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
