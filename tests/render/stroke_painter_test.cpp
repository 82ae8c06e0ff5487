// The stroke painter's discs: one per pixel of path, diameters and shades
// per pen mode, unbroken strokes, single points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/signature_sample.h"
#include "sigdata/render/stroke_painter.h"

using vx::sigdata::SignDataParams;
using vx::sigdata::SignPoint;
using vx::sigdata::StrokePen;

namespace {

struct DiscCall {
  double x, y, d;
  uint32_t colour;
};

struct Recorder : vx::sigdata::DiscSink {
  std::vector<DiscCall> discs;
  void Disc(double x, double y, double d, uint32_t colour) override { discs.push_back({x, y, d, colour}); }
};

constexpr double kScale = 0.08;  // sensor units to pixels, as at 160 dpi

}  // namespace

TEST(StrokePainter, PenModesKeepDiameterAndShadeInBounds) {
  SignDataParams p = vx::test::SamplePad(250);
  vx::test::AddSampleSignature(p, 600);
  const uint32_t pen = 0x402010;  // blue 0x40, green 0x20, red 0x10
  // The full pressure diameter D in pixels: u * 50 with u from the sensor
  // resolution, the pad's pressure range and the largest (smoothed)
  // pressure, which lies within the sample's range of 120..800.
  const double unitAtOne = p.SensorYResolution / 1365.6917826201102 * p.MaxPressure * kScale * 50;
  const double minFullD = unitAtOne / 850, maxFullD = unitAtOne / 700;
  struct Case {
    const char* name;
    StrokePen pen;
    double largest;       // pixels the widest disc has; 0: D itself
    double minFraction;   // thinnest disc as a fraction of the widest
    bool shadeByDiameter; // a = min(0.7, 1 - (d / widest)^0.25) for d > 1
    double maxShade;      // largest a
    bool fullColourSeen;  // some disc in the exact pen colour
  };
  const Case cases[] = {
      {"pressure", {0, false, pen}, 0, 0.1, true, 0.7, true},
      {"fixed 3", {3, false, pen}, 3, 1, false, 0, true},
      {"fixed 3 with pressure", {3, true, pen}, 6, 0.1, false, 0, true},
      {"-4 shaded", {-4, false, pen}, 4, 1, false, 1.0, true},
      {"-4 shaded with pressure", {-4, true, pen}, 8, 0.1, true, 0.7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    vx::sigdata::PaintStrokes(rec, p, 0, 0, c.pen, kScale);
    ASSERT_GT(rec.discs.size(), 500u);
    double largest = 0;
    for (const DiscCall& d : rec.discs) largest = std::max(largest, d.d);
    // The heaviest point reaches the mode's full width: D, twice the pen
    // width with pressure, or the pen width itself.
    if (c.largest > 0) {
      EXPECT_NEAR(largest, c.largest, 1e-9);
    } else {
      EXPECT_GE(largest, minFullD);
      EXPECT_LE(largest, maxFullD);
    }
    bool fullColour = false;
    for (const DiscCall& d : rec.discs) {
      ASSERT_GE(d.d, std::max(1.0, c.minFraction * largest) - 1e-9);
      ASSERT_LE(d.d, largest);
      // Shade a from each channel: c + round((255 - c) * a).
      const int blue = (d.colour >> 16) & 0xFF, red = d.colour & 0xFF;
      const double a = (blue - 0x40) / double(255 - 0x40);
      ASSERT_GE(a, -1e-9);
      ASSERT_LE(a, c.maxShade + 0.5 / (255 - 0x40));
      ASSERT_NEAR((red - 0x10) / double(255 - 0x10), a, 1.0 / (255 - 0x40));
      if (c.shadeByDiameter && d.d > 1) {
        ASSERT_NEAR(a, std::min(0.7, 1 - std::pow(d.d / largest, 0.25)), 0.5 / (255 - 0x40) + 1e-9);
      }
      fullColour = fullColour || d.colour == pen;
    }
    EXPECT_EQ(fullColour, c.fullColourSeen);
  }
}

TEST(StrokePainter, PressureDiscReachesFullDiameterAndFullColour) {
  SignDataParams p = vx::test::SamplePad(250);
  vx::test::AddSampleSignature(p, 600);
  Recorder rec;
  vx::sigdata::PaintStrokes(rec, p, 0, 0, StrokePen{0, false, 0}, kScale);
  // The widest disc is D = u * 50 and is drawn in the pen colour (a = 0);
  // the thinnest ones are the palest, at most 0.7 of the way to white.
  const auto widest = std::max_element(rec.discs.begin(), rec.discs.end(),
                                       [](const DiscCall& a, const DiscCall& b) { return a.d < b.d; });
  EXPECT_EQ(widest->colour, 0u);
  const auto palest = std::max_element(rec.discs.begin(), rec.discs.end(),
                                       [](const DiscCall& a, const DiscCall& b) { return (a.colour & 0xFF) < (b.colour & 0xFF); });
  EXPECT_EQ(palest->colour & 0xFF, 179u);  // round(255 * 0.7)
  EXPECT_LT(palest->d, widest->d);
}

TEST(StrokePainter, StrokesAreUnbrokenOnePixelSteps) {
  for (double rate : {62.5, 125.0, 500.0}) {
    SCOPED_TRACE(rate);
    SignDataParams p = vx::test::SamplePad(rate);
    // One stroke whose pressure steps from heavy to a trickle: the low-pass
    // rings below zero there, and those points must still be drawn.
    for (int i = 0; i < 200; ++i) {
      p.Points.push_back(SignPoint{1000.0 + 40 * i, 3000.0 + 500 * std::sin(i * 0.05), i == 0 ? 0.0 : (i < 90 ? 900.0 : 2.0), 0});
    }
    Recorder rec;
    vx::sigdata::PaintStrokes(rec, p, 0, 0, StrokePen{0, false, 0}, kScale);
    ASSERT_GT(rec.discs.size(), 600u);
    for (size_t i = 1; i < rec.discs.size(); ++i) {
      const double gap = std::hypot(rec.discs[i].x - rec.discs[i - 1].x, rec.discs[i].y - rec.discs[i - 1].y);
      ASSERT_LE(gap, 1.5) << "disc " << i;
    }
    // The path ends within a step of the last point's smoothed place.
    EXPECT_GT(rec.discs.back().x, (1000.0 + 40 * 195) * kScale);
  }
}

TEST(StrokePainter, SinglePointsAndEmptyInputDrawNothing) {
  SignDataParams p = vx::test::SamplePad(125);
  Recorder rec;
  vx::sigdata::PaintStrokes(rec, p, 0, 0, StrokePen{2, false, 0}, kScale);
  EXPECT_TRUE(rec.discs.empty());
  p.Points = {SignPoint{500, 500, 0, 0}, SignPoint{900, 900, 0, 8}};  // two one-point strokes
  vx::sigdata::PaintStrokes(rec, p, 0, 0, StrokePen{2, false, 0}, kScale);
  EXPECT_TRUE(rec.discs.empty());
  // A one-point stroke between two real ones leaves no mark of its own and
  // no line towards it, while both real strokes are drawn along their
  // whole length.
  p.Points.clear();
  for (int i = 0; i < 20; ++i) p.Points.push_back(SignPoint{1000.0 + 10 * i, 1000, i == 0 ? 0.0 : 500.0, 0});
  p.Points.push_back(SignPoint{5000, 5000, 0, 0});
  for (int i = 0; i < 20; ++i) p.Points.push_back(SignPoint{8000.0 + 10 * i, 1000, i == 0 ? 0.0 : 500.0, 0});
  vx::sigdata::PaintStrokes(rec, p, 0, 0, StrokePen{2, false, 0}, kScale);
  int first = 0, second = 0;
  for (const DiscCall& d : rec.discs) {
    EXPECT_NEAR(d.y, 1000 * kScale, 1.0);
    if (d.x >= 1000 * kScale - 1 && d.x <= 1190 * kScale + 1) {
      ++first;
    } else if (d.x >= 8000 * kScale - 1 && d.x <= 8190 * kScale + 1) {
      ++second;
    } else {
      ADD_FAILURE() << "disc at x " << d.x << " belongs to neither stroke";
    }
  }
  // Each stroke spans about 15 pixels at this scale: a disc per pixel.
  EXPECT_GE(first, 10);
  EXPECT_GE(second, 10);
}
