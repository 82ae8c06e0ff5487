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
  struct Case {
    const char* name;
    StrokePen pen;
    double minD, maxD;   // as a fraction of D, or pixels when fixed
    bool fixedPixels;
    double maxShade;     // largest a
    bool fullColourSeen; // some disc in the exact pen colour
  };
  const Case cases[] = {
      {"pressure", {0, false, pen}, 0, 1, false, 0.7, true},
      {"fixed 3", {3, false, pen}, 3, 3, true, 0, true},
      {"fixed 3 with pressure", {3, true, pen}, 1, 6, true, 0, true},
      {"-4 shaded", {-4, false, pen}, 4, 4, true, 1.0, true},
      {"-4 shaded with pressure", {-4, true, pen}, 1, 8, true, 0.7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    vx::sigdata::PaintStrokes(rec, p, 0, 0, c.pen, kScale);
    ASSERT_GT(rec.discs.size(), 500u);
    // D from the largest smoothed pressure: the largest pressure disc is D.
    double largest = 0;
    for (const DiscCall& d : rec.discs) largest = std::max(largest, d.d);
    bool fullColour = false;
    for (const DiscCall& d : rec.discs) {
      ASSERT_GE(d.d, 1.0);
      if (c.fixedPixels) {
        ASSERT_GE(d.d, c.minD - 1e-9);
        ASSERT_LE(d.d, c.maxD + 1e-9);
      }
      // Shade a from each channel: c + round((255 - c) * a).
      const int blue = (d.colour >> 16) & 0xFF, red = d.colour & 0xFF;
      const double a = (blue - 0x40) / double(255 - 0x40);
      ASSERT_GE(a, -1e-9);
      ASSERT_LE(a, c.maxShade + 0.5 / (255 - 0x40));
      ASSERT_NEAR((red - 0x10) / double(255 - 0x10), a, 1.0 / (255 - 0x40));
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
  // no line towards it.
  p.Points.clear();
  for (int i = 0; i < 20; ++i) p.Points.push_back(SignPoint{1000.0 + 10 * i, 1000, i == 0 ? 0.0 : 500.0, 0});
  p.Points.push_back(SignPoint{5000, 5000, 0, 0});
  for (int i = 0; i < 20; ++i) p.Points.push_back(SignPoint{8000.0 + 10 * i, 1000, i == 0 ? 0.0 : 500.0, 0});
  vx::sigdata::PaintStrokes(rec, p, 0, 0, StrokePen{2, false, 0}, kScale);
  for (const DiscCall& d : rec.discs) EXPECT_NEAR(d.y, 1000 * kScale, 1.0);
}
