// The live pen (pen input as it happens, from the web view): one sample per
// tick of the pad's clock from pen-down to pen-up, positions interpolated
// between the events, a resting pen held, the counter running on between
// strokes, and out-of-order input dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "live_pen.h"
#include "pad.h"

namespace {

using namespace std::chrono_literals;

struct WirePen {
  uint32_t counter;
  uint16_t x, y;
};

// Every pen message the pad sends: the points and the pen-up messages.
struct Wire {
  std::mutex mu;
  std::vector<WirePen> points;
  std::vector<size_t> penUps;  // number of points before each pen-up message

  void Take(const vxsim::Bytes& m) {
    const uint8_t cls = m[0] & 0xF0, n = m[0] & 0x0F;
    if (cls != 0x40 && cls != 0x50) return;
    std::lock_guard<std::mutex> lk(mu);
    if (n == 0) penUps.push_back(points.size());
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* p = m.data() + 4 + 12 * i;
      points.push_back({static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24),
                        static_cast<uint16_t>(p[4] | p[5] << 8), static_cast<uint16_t>(p[6] | p[7] << 8)});
    }
  }
};

class LivePenTest : public ::testing::Test {
 protected:
  // A Varen at 125 Hz: one tick every 8 ms; 320 x 160 pixels, sensor 3200 x 1600.
  LivePenTest() : pad_(Config()), pen_(pad_) {
    pad_.SetOutput([this](const vxsim::Bytes& m) { wire_.Take(m); });
  }
  static vxsim::PadConfig Config() {
    vxsim::PadConfig cfg;
    cfg.model = 2;
    return cfg;
  }

  vxsim::Pad pad_;
  vxsim::LivePen pen_;
  Wire wire_;
};

TEST_F(LivePenTest, OneSampleEveryTickFromPenDownToPenUpAlongThePath) {
  // 100 ms from x 10 to x 110 (one pixel per ms), events every 5 ms.
  std::vector<vxsim::LivePenEvent> ev;
  for (int t = 0; t <= 100; t += 5) ev.push_back({1000.0 + t, 10.0 + t, 50, 0.5});
  ev.push_back({1100, 110, 50, 0});
  pen_.Feed(ev);
  ASSERT_TRUE(pen_.WaitIdle(10000));
  std::lock_guard<std::mutex> lk(wire_.mu);
  // Ticks at 0, 8, ..., 96 ms: 13 samples, then the pen-up message.
  ASSERT_EQ(wire_.points.size(), 13u);
  EXPECT_EQ(pen_.samples(), 13u);
  EXPECT_EQ(wire_.penUps, (std::vector<size_t>{13}));
  for (size_t k = 0; k < wire_.points.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(wire_.points[k].counter, wire_.points[0].counter + k) << "consecutive ticks";
    // Sensor x = pixel x * 10.
    EXPECT_EQ(wire_.points[k].x, 10 * (10 + 8 * k));
    EXPECT_EQ(wire_.points[k].y, 500);
  }
}

TEST_F(LivePenTest, SamplesArePacedAtTheSampleRateNotAsFastAsTheyCome) {
  const auto start = std::chrono::steady_clock::now();
  pen_.Feed({{0, 10, 10, 0.5}, {400, 200, 100, 0.5}, {400, 200, 100, 0}});
  ASSERT_TRUE(pen_.WaitIdle(10000));
  // 50 ticks take 392 ms on the pad's clock (a lower bound: never faster).
  EXPECT_GE(std::chrono::steady_clock::now() - start, 390ms);
  EXPECT_EQ(pen_.samples(), 50u);
}

// A source that reports nothing while the pen rests (or stalls).
TEST_F(LivePenTest, ARestingPenIsHeldAtItsPlace) {
  pen_.Feed({{0, 100, 80, 0.8}});
  std::this_thread::sleep_for(900ms);
  {
    std::lock_guard<std::mutex> lk(wire_.mu);
    // About 112 ticks in 900 ms, reported kHoldMs (500 ms) late.
    EXPECT_GE(wire_.points.size(), 30u);
    for (const WirePen& p : wire_.points) EXPECT_TRUE(p.x == 1000 && p.y == 800);
    EXPECT_TRUE(wire_.penUps.empty()) << "the pen is still down";
  }
  pen_.Feed({{900, 100, 80, 0}});
  ASSERT_TRUE(pen_.WaitIdle(10000));
  std::lock_guard<std::mutex> lk(wire_.mu);
  EXPECT_EQ(wire_.penUps.size(), 1u);
}

TEST_F(LivePenTest, CounterRunsOnWhileThePenIsLifted) {
  pen_.Feed({{0, 10, 10, 0.5}, {20, 20, 10, 0.5}, {20, 20, 10, 0}});
  ASSERT_TRUE(pen_.WaitIdle(10000));
  std::this_thread::sleep_for(400ms);  // 50 ticks
  // A new stroke on another clock, behind the first (as from another page):
  // its own t0.
  pen_.Feed({{0, 30, 10, 0.5}, {16, 46, 10, 0.5}, {16, 46, 10, 0}});
  ASSERT_TRUE(pen_.WaitIdle(10000));
  std::lock_guard<std::mutex> lk(wire_.mu);
  ASSERT_EQ(wire_.penUps, (std::vector<size_t>{3, 5}));
  const size_t second = wire_.penUps[0];
  EXPECT_EQ(wire_.points[second].x, 300);
  EXPECT_EQ(wire_.points[second + 1].x, 380);
  const uint32_t jump = wire_.points[second].counter - wire_.points[second - 1].counter;
  EXPECT_GE(jump, 45u);
  EXPECT_LE(jump, 200u) << "a generous bound for a loaded machine";
}

TEST_F(LivePenTest, StrayPenUpsAndMovesBackInTimeAreDroppedButALateLiftLifts) {
  pen_.Feed({{50, 10, 10, 0},                                          // no stroke to lift
             {100, 10, 10, 0.5}, {90, 300, 150, 0.5}, {150, 10, 10, 0.5},  // 90: back in time
             {150, 10, 10, 0}});
  ASSERT_TRUE(pen_.WaitIdle(10000));
  // A lift stamped before the last report (it was on its way meanwhile).
  pen_.Feed({{200, 20, 20, 0.5}, {260, 20, 20, 0.5}, {240, 20, 20, 0}});
  ASSERT_TRUE(pen_.WaitIdle(10000)) << "the late lift ended the stroke";
  std::lock_guard<std::mutex> lk(wire_.mu);
  // Ticks 0..48 ms, then 0..56 ms.
  ASSERT_EQ(wire_.penUps, (std::vector<size_t>{7, 15}));
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(wire_.points[i].x, 100);
}

// A page whose clock jumps ahead in the middle of a stroke does not keep
// the pad writing for as long.
TEST_F(LivePenTest, AJumpAheadWithinAStrokeLastsAtMostTheLongestGap) {
  pen_.Feed({{0, 10, 10, 0.5}, {1e9, 200, 100, 0.5}, {1e9 + 40, 200, 100, 0.5}, {1e9 + 40, 200, 100, 0}});
  ASSERT_TRUE(pen_.WaitIdle(10000));
  // Ticks from 0 up to kMaxGapMs + 40 ms: 255 at 8 ms.
  EXPECT_EQ(pen_.samples(), 255u);
}

}  // namespace
