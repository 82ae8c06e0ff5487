// The capture's point store and transform on hand-made pad records.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "controller/signature/point_transform.h"
#include "controller/signature/sign_store.h"

namespace vx::controller {
namespace {

struct Raw {
  uint16_t x, y, pressure;
  uint32_t time;
};

std::vector<uint8_t> Records(const std::vector<Raw>& raws) {
  std::vector<uint8_t> out;
  for (const Raw& r : raws) {
    uint8_t b[kRawSampleSize] = {
        uint8_t(r.x), uint8_t(r.x >> 8), uint8_t(r.y), uint8_t(r.y >> 8), uint8_t(r.pressure),
        uint8_t(r.pressure >> 8), 0xAA, 0xAA, uint8_t(r.time), uint8_t(r.time >> 8),
        uint8_t(r.time >> 16), uint8_t(r.time >> 24)};
    out.insert(out.end(), b, b + kRawSampleSize);
  }
  return out;
}

// A pad whose sensor (2000 x 1000) maps onto the whole display (400 x 200),
// pressure 0..1023 raw, 1024 output levels.
class SignStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TransformGeometry g{2000, 1000, 400, 200, 400, 200, 0, 0};
    transform.Configure(g, PressureWindowFor(21, 1024, 0));
  }
  size_t Take(const std::vector<Raw>& raws, uint32_t rate = 125, const platform::Rect* clip = nullptr) {
    auto bytes = Records(raws);
    return store.TakeRecords(bytes.data(), raws.size(), transform, rate, 0, 0, clip,
                             [&](const sigdata::SignPoint& p) { reported.push_back(p); },
                             [&](uint32_t n, double x, double y) { rejected.push_back({n, x, y}); });
  }
  struct Rejected {
    uint32_t count;
    double x, y;
  };
  PointTransform transform;
  SignStore store;
  std::vector<sigdata::SignPoint> reported;
  std::vector<Rejected> rejected;
};

TEST_F(SignStoreTest, StrokesPressureAndTime) {
  // Pressure runs opposite on the pad: raw 0 is the hardest press. A pen-up
  // record is never stored and the next stored point starts a stroke (0);
  // a pause longer than 2000/rate ms starts one as well.
  ASSERT_EQ(Take({{100, 100, 1023, 1000},
                  {200, 100, 0, 1008},
                  {300, 100, 512, 1016},
                  {300, 100, kPenUpPressure, 1024},
                  {400, 200, 512, 1032},
                  {500, 200, 512, 1040},
                  {600, 200, 512, 1060}}),
            6u);
  const auto& pts = store.Points();
  ASSERT_EQ(pts.size(), 6u);
  EXPECT_EQ(pts[0].pressure, 0);  // 1000 ms after the clock's zero: a gap
  EXPECT_EQ(pts[1].pressure, 1023);
  EXPECT_EQ(pts[2].pressure, 512);
  EXPECT_EQ(pts[3].pressure, 0);   // after pen up
  EXPECT_EQ(pts[4].pressure, 512);
  EXPECT_EQ(pts[5].pressure, 0);   // 20 ms after the previous sample at 125 Hz
  EXPECT_EQ(pts[3].time, 1032u);
  EXPECT_DOUBLE_EQ(pts[1].x, 200);
  EXPECT_DOUBLE_EQ(pts[1].y, 100);
  EXPECT_EQ(reported.size(), 6u);
  EXPECT_EQ(store.InvalidCount(), 0u);
}

TEST_F(SignStoreTest, GapThresholdFollowsTheSampleRate) {
  struct Case {
    uint32_t rate;
    uint32_t step;
    double second;
  };
  // 2000/rate (integer) ms is still one stroke; one more ms is a gap.
  for (const Case& c : {Case{125, 16, 512}, Case{125, 17, 0}, Case{250, 8, 512}, Case{250, 9, 0},
                        Case{500, 4, 512}, Case{500, 5, 0}, Case{280, 7, 512}, Case{280, 8, 0}}) {
    SetUp();
    store.Delete(true);
    Take({{100, 100, 512, 5}, {100, 100, 512, 5 + c.step}}, c.rate);
    ASSERT_EQ(store.Points().size(), 2u);
    EXPECT_EQ(store.Points()[1].pressure, c.second) << c.rate << " Hz, " << c.step << " ms";
  }
}

TEST_F(SignStoreTest, ImpossibleSamplesAreCountedNotStored) {
  platform::Rect clip{50, 50, 150, 150};  // display pixels; sensor x 250..750, y 250..750
  Take({{100, 100, 512, 8},      // outside the clip
        {500, 500, 512, 16},     // inside
        {749, 749, 512, 24},     // pixel 149.8 rounds to 150: outside (right exclusive)
        {250, 250, 512, 32}},    // the clip's top left pixel
       125, &clip);
  EXPECT_EQ(store.Points().size(), 2u);
  EXPECT_EQ(store.InvalidCount(), 2u);
  ASSERT_EQ(rejected.size(), 2u);
  EXPECT_EQ(rejected[1].count, 2u);
  EXPECT_EQ(rejected[1].x, 749);

  // Beyond the sensor (no clip) and a sample rate of 0 are rejected too.
  Take({{2100, 10, 512, 40}});
  Take({{10, 10, 512, 48}}, 0);
  EXPECT_EQ(store.InvalidCount(), 4u);
  EXPECT_EQ(store.Points().size(), 2u);
}

TEST_F(SignStoreTest, ClockRestartContinuesFromTheLastPoint) {
  Take({{100, 100, 512, 5000}, {110, 100, 512, 5008}});
  Take({{120, 100, 512, 3}, {130, 100, 512, 11}});
  const auto& pts = store.Points();
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(pts[2].time, 5011u);
  EXPECT_EQ(pts[3].time, 5019u);
  EXPECT_EQ(pts[2].pressure, 0);  // the restart breaks the stroke
  EXPECT_EQ(reported[3].time, 5019u);
  EXPECT_EQ(store.TimeOffset(), 5008u);
}

TEST_F(SignStoreTest, DeleteCountsOrResets) {
  Take({{100, 100, 512, 8}, {100, 100, 512, 16}, {3000, 100, 512, 24}});
  store.Delete(false);
  EXPECT_TRUE(store.Points().empty());
  EXPECT_EQ(store.InvalidCount(), 3u);  // one rejected + two dropped
  EXPECT_EQ(store.TimeOffset(), 0u);
  store.Delete(true);
  EXPECT_EQ(store.InvalidCount(), 0u);
}

TEST(PointTransformTest, RotationScrollAndAspect) {
  struct Case {
    const char* what;
    TransformGeometry g;
    int rotation;
    double scrollX, scrollY;
    uint16_t x, y;
    double wantX, wantY;
  };
  const Case cases[] = {
      // display 2:1, sensor 1:1: x is stretched by the aspect ratio
      {"aspect x", {1000, 1000, 400, 200, 400, 200, 0, 0}, 0, 0, 0, 500, 500, 1000, 500},
      // sensor 4:1 wider than display 2:1: y is stretched
      {"aspect y", {2000, 500, 400, 200, 400, 200, 0, 0}, 0, 0, 0, 1000, 250, 1000, 500},
      // 180 degrees mirrors both axes
      {"rotated", {2000, 1000, 400, 200, 400, 200, 0, 0}, 180, 0, 0, 500, 250, 1500, 750},
      // descriptor offset and scroll move the pixel position
      {"offset+scroll", {2000, 1000, 400, 200, 400, 200, 20, 10}, 0, 10, 20, 500, 500, 550, 450},
  };
  for (const Case& c : cases) {
    PointTransform t;
    t.Configure(c.g, {0, 1023, 1024});
    t.SetRotation(c.rotation);
    Sample s{double(c.x), double(c.y), 512, 8};
    ASSERT_TRUE(t.Apply(s, 125, c.scrollX, c.scrollY, nullptr)) << c.what;
    EXPECT_DOUBLE_EQ(s.x, c.wantX) << c.what;
    EXPECT_DOUBLE_EQ(s.y, c.wantY) << c.what;
  }
}

TEST(PointTransformTest, PressureWindowsByModel) {
  struct Case {
    uint32_t model, levels, flags;
    PressureWindow want;
  };
  for (const Case& c : {Case{1, 512, 0, {1828, 4900, 1024}}, Case{12, 1024, 0, {2984, 5544, 1024}},
                        Case{15, 2048, 0x800, {0, 2047, 1024}}, Case{15, 2048, 0, {0, 2047, 2048}},
                        Case{31, 4096, 0x800, {0, 4095, 4096}}}) {
    PressureWindow w = PressureWindowFor(c.model, c.levels, c.flags);
    EXPECT_EQ(w.minimum, c.want.minimum) << c.model;
    EXPECT_EQ(w.maximum, c.want.maximum) << c.model;
    EXPECT_EQ(w.levels, c.want.levels) << c.model;
  }
  // Varen: raw values beyond the window clamp to the output's ends.
  PointTransform t;
  t.Configure({1000, 1000, 100, 100, 100, 100, 0, 0}, PressureWindowFor(1, 512, 0));
  Sample hard{10, 10, 100, 0}, soft{10, 10, 6000, 8};
  ASSERT_TRUE(t.Apply(hard, 125, 0, 0, nullptr));
  ASSERT_TRUE(t.Apply(soft, 125, 0, 0, nullptr));
  EXPECT_EQ(hard.pressure, 1023);
  EXPECT_EQ(soft.pressure, 1);
}

TEST(SampleRateModeTest, ModesAndRates) {
  EXPECT_EQ(SampleRateOfMode(0), 125);
  EXPECT_EQ(SampleRateOfMode(3), 280);
  EXPECT_EQ(SampleRateOfMode(4), -1);
  EXPECT_EQ(ModeOfSampleRate(500), 2);
  EXPECT_EQ(ModeOfSampleRate(200), -1);
}

}  // namespace
}  // namespace vx::controller
