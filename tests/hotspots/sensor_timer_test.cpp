// The sensor timer: options 0 (event 2), 1 (confirm after a touch, cancel
// without one) and 2 (cancel), and its argument checks.
#include "hotspots/hotspot_fixture.h"

namespace hotspottest {
namespace {

// Waits (generously: the machine may be loaded) until no capture runs.
bool WaitForCaptureEnd(std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (VXSignatureGetState() == 1) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The signature was kept (confirmed) rather than dropped (cancelled).
bool SignatureKept() {
  int size = 0;
  return VXSignatureSaveAsStreamEx(nullptr, &size, 0, 0, 0, 1, 2, 0, 0) == 0 && size > 0;
}

TEST_F(HotspotTest, TimerArgumentsAreChecked) {
  OpenPad();
  struct Case {
    int first, second, options, result;
  };
  for (const Case& c : {Case{0, 0, 0, -3}, Case{-1, 100, 0, -3}, Case{100, -1, 0, -3}, Case{100, 100, 3, -3},
                        Case{100, 100, -1, -3}, Case{0, 100, 2, 0}, Case{100, 0, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.first << "," << c.second << "," << c.options);
    EXPECT_EQ(VXSensorStartTimer(c.first, c.second, c.options), c.result);
    EXPECT_EQ(VXSensorStopTimer(), 0);
  }
}

TEST_F(HotspotTest, OptionOneConfirmsAfterATouch) {
  vxsim::Pad& sim = OpenPad();
  ASSERT_EQ(VXSignatureStart(), 0);
  // The first limit is long; the signer writes, then stops for the second.
  ASSERT_EQ(VXSensorStartTimer(20000, 300, 1), 0);
  Play(sim, Script({{0, 300, 300, 0.5}, {30, 400, 350, 0.5}, {31, 400, 350, 0}}));
  ASSERT_TRUE(WaitForCaptureEnd());
  EXPECT_FALSE(sim.Capturing());
  EXPECT_TRUE(SignatureKept());
}

TEST_F(HotspotTest, OptionOneCancelsWithoutATouch) {
  vxsim::Pad& sim = OpenPad();
  ASSERT_EQ(VXSignatureStart(), 0);
  ASSERT_EQ(VXSensorStartTimer(300, 20000, 1), 0);
  ASSERT_TRUE(WaitForCaptureEnd());
  EXPECT_FALSE(sim.Capturing());
  EXPECT_FALSE(SignatureKept());
}

TEST_F(HotspotTest, OptionOneConfirmsAfterAHotspotTouch) {
  vxsim::Pad& sim = OpenPad();
  ASSERT_EQ(VXSensorAddHotSpot(10, 10, 100, 40), 0);
  ASSERT_EQ(VXSignatureStart(), 0);
  ASSERT_EQ(VXSensorStartTimer(20000, 300, 1), 0);
  Play(sim, Tap(20, 20));
  ASSERT_TRUE(WaitForCaptureEnd());
  EXPECT_TRUE(WaitForHotspotEvents(1));
}

TEST_F(HotspotTest, OptionTwoCancels) {
  vxsim::Pad& sim = OpenPad();
  ASSERT_EQ(VXSignatureStart(), 0);
  ASSERT_EQ(VXSensorStartTimer(300, 300, 2), 0);
  Play(sim, Script({{0, 300, 300, 0.5}, {30, 400, 350, 0.5}, {31, 400, 350, 0}}));
  ASSERT_TRUE(WaitForCaptureEnd());
  EXPECT_FALSE(SignatureKept());
}

TEST_F(HotspotTest, OptionZeroRaisesEventTwoWithThePointCount) {
  vxsim::Pad& sim = OpenPad();
  ASSERT_EQ(VXSignatureStart(), 0);
  Play(sim, Script({{0, 300, 300, 0.5}, {30, 400, 350, 0.5}, {31, 400, 350, 0}}));
  ASSERT_TRUE(WaitForPoints(2));
  // Points still on their way restart the count with the second limit.
  ASSERT_EQ(VXSensorStartTimer(200, 200, 0), 0);
  // The capture runs on; event 2 carries the points captured so far, once.
  auto eventTwo = [&] {
    std::lock_guard lock(events_.mutex);
    std::vector<int> v;
    for (auto [id, value] : events_.events)
      if (id == 2) v.push_back(value);
    return v;
  };
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (eventTwo().empty() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
  std::this_thread::sleep_for(400ms);
  size_t points = 0;
  {
    std::lock_guard lock(events_.mutex);
    for (auto [id, value] : events_.events) points += id == 4;
  }
  EXPECT_EQ(eventTwo(), (std::vector<int>{static_cast<int>(points)}));
  EXPECT_EQ(VXSignatureGetState(), 1);
  // Outside a capture the count is 0.
  ASSERT_EQ(VXSignatureCancel(0), 0);
  ASSERT_EQ(VXSensorStartTimer(100, 0, 0), 0);
  const auto end2 = std::chrono::steady_clock::now() + 20s;
  while (eventTwo().size() < 2 && std::chrono::steady_clock::now() < end2) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(eventTwo(), (std::vector<int>{static_cast<int>(points), 0}));
}

}  // namespace
}  // namespace hotspottest
