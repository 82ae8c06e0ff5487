// Signature rendering: canvas layout in both sizing modes, the time text and
// its shrink factor, the overlay kept free of ink, output depths, errors,
// backgrounds, and a golden rendering of the sample signature.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/canvas.h"
#include "render/signature_sample.h"
#include "sigdata/image_decoder.h"
#include "sigdata/image_encoder.h"
#include "sigdata/render/signature_bounds.h"
#include "sigdata/render/signature_background.h"
#include "sigdata/render/signature_renderer.h"
#include "sigdata/vx_error.h"

using vx::platform::Rect;
using vx::sigdata::CVXError;
using vx::sigdata::RenderOptions;
using vx::sigdata::SignDataParams;
using vx::sigdata::SignPoint;
using vx::sigdata::VXBitmap;

namespace {

// Two strokes spanning display pixels (200, 192) .. (600, 288).
SignDataParams BoxSignature() {
  // SamplePad(125) maps sensor units to display pixels by 800 / 10000 = 0.08 across and 480 / 6250
  // = 0.0768 down. So x 2500 gives 200, x 7500 gives 600, y 2500 gives 192 and y 3750 gives 288.
  SignDataParams p = vx::test::SamplePad(125);
  // A horizontal stroke of 50 points at x 2500..7400. The zero pressure on the first point of each
  // stroke starts it, as the stroke painter tests also use.
  for (int i = 0; i < 50; ++i) p.Points.push_back(SignPoint{2500.0 + 100 * i, 2500, i ? 700.0 : 0.0, 0});
  // A vertical stroke at x 7500 whose 21 points reach y 2500 + 62.5 * 20 = 3750.
  for (int i = 0; i <= 20; ++i) p.Points.push_back(SignPoint{7500, 2500.0 + 62.5 * i, i ? 700.0 : 0.0, 0});
  return p;
}

// A narrow, tall signature: display pixels (400, 100) .. (420, 160).
SignDataParams NarrowSignature() {
  SignDataParams p = vx::test::SamplePad(125);
  for (int i = 0; i <= 30; ++i) {
    // x alternates between 5000 and 5250, which is 400 and 420 pixels. y maps to 100 + 2i pixels,
    // so i = 30 ends at 160.
    p.Points.push_back(SignPoint{5000.0 + (i % 2) * 250, 100 / 0.0768 + i * 60 / 0.0768 / 30, i ? 600.0 : 0.0, 0});
  }
  return p;
}

bool IsWhite(const VXBitmap& b, int x, int y) {
  // Uses the bitmap's bytes per pixel and tests only the first three bytes, so at 24 and 32 bpp
  // the fourth byte is ignored.
  const uint8_t* p = b.Row(y) + x * (b.BitsPerPixel() / 8);
  return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

long InkIn(const VXBitmap& b, const Rect& r) {
  // Clamps the rectangle to the bitmap, with right and bottom exclusive, and counts the pixels
  // that are not pure white.
  long n = 0;
  for (int y = std::max(0, r.top); y < std::min(b.Height(), r.bottom); ++y) {
    for (int x = std::max(0, r.left); x < std::min(b.Width(), r.right); ++x) n += !IsWhite(b, x, y);
  }
  return n;
}

}  // namespace

TEST(SignatureRenderer, BoundsInDisplayPixels) {
  const SignDataParams p = BoxSignature();
  // Bounds are in display pixels, not sensor units. A signature with no points gives status -17,
  // as nPoints does when rendering.
  EXPECT_EQ(vx::sigdata::SignatureBounds(p), (Rect{200, 192, 600, 288}));
  SignDataParams empty = vx::test::SamplePad();
  try {
    vx::sigdata::SignatureBounds(empty);
    ADD_FAILURE() << "no points accepted";
  } catch (const CVXError& e) {
    EXPECT_EQ(e.Status(), -17);
  }
}

TEST(SignatureRenderer, LayoutFromResolution) {
  const SignDataParams p = BoxSignature();
  struct Case {
    double resolution;
    int penWidth;
    int32_t flags;
    int width, height;
    double offsetX, offsetY;
  };
  // With kRenderKeepSize the canvas is the 800 x 480 display scaled by resolution / 160, so 300
  // gives 1500 x 900. Otherwise the canvas is the bounds plus a margin on each side, and the
  // offset is the margin minus the bounds origin minus 1: at 160 dpi, 412 = 400 + 2 * 6 and -195 =
  // 6 - 200 - 1. The margins fit resolution / 25 times the pen width, with pen 0 counted as 1.
  const Case cases[] = {
      {300, 0, vx::sigdata::kRenderKeepSize, 1500, 900, 0, 0},
      {0, 0, vx::sigdata::kRenderKeepSize, 800, 480, 0, 0},     // the display's own resolution
      {1000, 0, vx::sigdata::kRenderKeepSize, 3000, 1800, 0, 0},  // capped at 600
      {160, 0, 0, 400 + 12, 96 + 12, 6 - 200 - 1, 6 - 192 - 1},  // margin round(6.4)
      {160, 3, 0, 400 + 38, 96 + 38, 19 - 200 - 1, 19 - 192 - 1},  // margin round(19.2)
      {320, 0, 0, 800 + 26, 192 + 26, 13 - 400 - 1, 13 - 384 - 1},  // bounds scaled by 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dpi " << c.resolution << " pen " << c.penWidth << " flags " << c.flags);
    RenderOptions o;
    o.resolution = c.resolution;
    o.penWidth = c.penWidth;
    o.flags = c.flags;
    const auto l = vx::sigdata::LayoutSignature(p, o);
    EXPECT_EQ(l.canvasWidth, c.width);
    EXPECT_EQ(l.canvasHeight, c.height);
    EXPECT_DOUBLE_EQ(l.offsetX, c.offsetX);
    EXPECT_DOUBLE_EQ(l.offsetY, c.offsetY);
  }
}

TEST(SignatureRenderer, LayoutInRequestedSize) {
  const SignDataParams p = BoxSignature();  // bounds 400 x 96
  // Margin round(2 * min(300/400, 200/96)) = 2; inner 296 x 196; the box is
  // 296 x round(71.04) = 71 at factor 0.74.
  struct Case {
    int32_t flags;
    int width, height;
    double offsetY;
  };
  // Offsets are the margin minus the scaled bounds origin, so the top is 2 - 192 * 0.74 = -140.08.
  const double top = 2 - 192 * 0.74;
  // Without kRenderKeepSize the canvas shrinks to 71 + 2 * 2 = 75 rows. With it, the spare 200 -
  // 75 = 125 rows go below, above, or split with 62 on top.
  const Case cases[] = {
      {0, 300, 75, top},
      {vx::sigdata::kRenderKeepSize | vx::sigdata::kRenderAlignTop, 300, 200, top},
      {vx::sigdata::kRenderKeepSize | vx::sigdata::kRenderAlignBottom, 300, 200, top + 125},
      {vx::sigdata::kRenderKeepSize, 300, 200, top + 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    RenderOptions o;
    o.width = 300;
    o.height = 200;
    o.flags = c.flags;
    const auto l = vx::sigdata::LayoutSignature(p, o);
    EXPECT_EQ(l.canvasWidth, c.width);
    EXPECT_EQ(l.canvasHeight, c.height);
    EXPECT_DOUBLE_EQ(l.offsetX, 2 - 200 * 0.74);
    EXPECT_NEAR(l.offsetY, c.offsetY, 1e-9);
    // signatureWidth is the whole 800-pixel display width scaled by 0.74, not the 400-pixel
    // bounds.
    EXPECT_NEAR(l.signatureWidth, 800 * 0.74, 1e-9);
  }
  // With a background the display aspect is fitted into the size.
  VXBitmap bg = VXBitmap::Create(800, 480, 24, 0xFFFFFF);
  RenderOptions o;
  o.width = 400;
  o.height = 400;
  o.background = &bg;
  auto l = vx::sigdata::LayoutSignature(p, o);
  // The display is 800 x 480, a 5:3 ratio, so a 400 x 400 request gives 400 x 240 and 1000 x 300
  // gives 500 x 300.
  EXPECT_EQ(l.canvasWidth, 400);
  EXPECT_EQ(l.canvasHeight, 240);
  o.width = 1000;
  o.height = 300;
  l = vx::sigdata::LayoutSignature(p, o);
  EXPECT_EQ(l.canvasWidth, 500);
  EXPECT_EQ(l.canvasHeight, 300);
}

TEST(SignatureRenderer, TextTooLargeShrinksByProductOfRatios) {
  const SignDataParams p = NarrowSignature();
  RenderOptions o;
  o.width = 120;
  o.height = 40;
  o.text = u"14:03:27 - 13.12.2026";
  // What the text needs before shrinking, from the layout without text.
  RenderOptions plain = o;
  plain.text.clear();
  const auto before = vx::sigdata::LayoutSignature(p, plain);
  // Recomputes the text size from the layout without text. t is 7.5 % of the signature height,
  // rounded, and the font height is 0.85 t, rounded and negated.
  const int t = static_cast<int>(std::floor(0.075 * before.signatureHeight + 0.5));
  vx::platform::FontDescription font;
  font.height = -static_cast<int>(std::floor(0.85 * t + 0.5));
  Rect text{0, 0, 0, 0};
  ASSERT_TRUE(vx::platform::MeasureText(font, "14:03:27 - 13.12.2026", text));
  const double needW = std::max(before.canvasWidth, text.Width());
  // The text goes below the canvas with a gap of a fifth of its height, rounded. Its width counts
  // only where it is wider than the canvas.
  const double needH = before.canvasHeight + text.Height() + std::floor(0.2 * text.Height() + 0.5);
  // Both limits must be exceeded so that the expected shrink is a product of two ratios below 1.
  // For example, 0.8 and 0.5 give 0.4, smaller than either ratio alone.
  ASSERT_GT(needW, o.width);
  ASSERT_GT(needH, o.height);

  const auto l = vx::sigdata::LayoutSignature(p, o);
  EXPECT_NEAR(l.shrink, (o.width / needW) * (o.height / needH), 1e-12);
  EXPECT_TRUE(l.hasText);
  EXPECT_LE(l.canvasWidth, o.width);
  EXPECT_LE(l.canvasHeight, o.height);
  EXPECT_NEAR(l.signatureWidth, before.signatureWidth * l.shrink, 1e-9);
  // Case A never shrinks.
  RenderOptions byResolution;
  byResolution.resolution = 160;
  byResolution.text = o.text;
  EXPECT_EQ(vx::sigdata::LayoutSignature(p, byResolution).shrink, 1.0);
}

TEST(SignatureRenderer, OverlayStaysFreeOfInk) {
  const SignDataParams p = BoxSignature();
  RenderOptions o;
  o.resolution = 320;  // canvas twice the display
  o.flags = vx::sigdata::kRenderKeepSize | vx::sigdata::kRenderAntiAlias;
  o.penWidth = 0;
  const Rect overlay{300, 150, 650, 260};  // display pixels over both strokes
  // This is twice the overlay's display rectangle, since kRenderKeepSize at 320 dpi maps display
  // pixels to canvas pixels by 2 with no offset.
  const Rect onCanvas{600, 300, 1300, 520};
  const auto without = vx::sigdata::RenderSignature(p, o);
  // Without the overlay the region must hold ink, so the empty result below can only come from the
  // overlay.
  ASSERT_GT(InkIn(without.bitmap, onCanvas), 100);
  o.overlay = overlay;
  const auto with = vx::sigdata::RenderSignature(p, o);
  EXPECT_EQ(InkIn(with.bitmap, onCanvas), 0);
  // The horizontal stroke's part from display x 200 to 300 lands at canvas x 400..600, left of the
  // overlay.
  EXPECT_GT(InkIn(with.bitmap, Rect{0, 0, 600, 960}), 100);  // ink left of it remains
}

TEST(SignatureRenderer, OutputDepths) {
  SignDataParams p = vx::test::SamplePad(250);
  vx::test::AddSampleSignature(p, 500);
  const uint32_t pen = 0x00C00000;  // blue
  struct Case {
    int bpp;
    int32_t flags;
    int penWidth;
  };
  // The cases are 24 bpp anti-aliased, 1 bpp with a 2-pixel pen, and 32 bpp transparent; 8 bpp is
  // refused in RefusesBadParameters.
  for (const Case c : {Case{24, vx::sigdata::kRenderAntiAlias, 0}, Case{1, 0, 2},
                       Case{32, vx::sigdata::kRenderTransparent | vx::sigdata::kRenderAntiAlias, 0}}) {
    SCOPED_TRACE(c.bpp);
    RenderOptions o;
    o.resolution = 160;
    o.bpp = c.bpp;
    o.flags = c.flags;
    o.penWidth = c.penWidth;
    o.penColour = pen;
    const auto r = vx::sigdata::RenderSignature(p, o);
    ASSERT_EQ(r.bitmap.Status(), 0);
    ASSERT_EQ(r.bitmap.BitsPerPixel(), c.bpp);
    long ink = 0, paper = 0;
    for (int y = 0; y < r.bitmap.Height(); ++y) {
      for (int x = 0; x < r.bitmap.Width(); ++x) {
        const uint8_t* px = r.bitmap.Row(y);
        bool isInk;
        if (c.bpp == 1) {
          // Bits are read most significant first, so x = 0 is bit 0x80 of byte 0.
          isInk = !(px[x >> 3] & (0x80 >> (x & 7)));  // clear bits are ink
        } else if (c.bpp == 32) {
          // In memory a 32-bit pixel is blue, green, red, alpha. Every pixel holds 0xC0 blue and 0
          // red, and ink is told only by nonzero alpha.
          ASSERT_EQ(px[4 * x], 0xC0);  // every pixel carries the pen colour
          ASSERT_EQ(px[4 * x + 2], 0x00);
          isInk = px[4 * x + 3] > 0;
        } else {
          // Paper is white; a pixel counts as ink when blue or green drops below 255. Anti-aliased
          // ink must keep blue at least as high as red.
          isInk = !(px[3 * x] == 255 && px[3 * x + 1] == 255);
          if (isInk) {
            ASSERT_GE(px[3 * x], px[3 * x + 2]);  // bluish
          }
        }
        (isInk ? ink : paper)++;
      }
    }
    EXPECT_GT(ink, 1000);
    EXPECT_GT(paper, ink);
    if (c.bpp == 1) {
      // The 1-bit pixels carry no colour, so the pen colour must come back as inkColour.
      EXPECT_EQ(r.inkColour, pen);
    }
  }
}

TEST(SignatureRenderer, RefusesBadParameters) {
  struct Case {
    const char* item;
    int status;
    void (*spoil)(SignDataParams&, RenderOptions&);
  };
  // Bad values give -3 and no points gives -17, each naming the field. Flags of -1 are refused as
  // nOptions and bpp 8 as nBpp.
  const Case cases[] = {
      {"SensorWidth", -3, [](SignDataParams& p, RenderOptions&) { p.SensorWidth = 0; }},
      {"SensorHeight", -3, [](SignDataParams& p, RenderOptions&) { p.SensorHeight = -1; }},
      {"DisplayWidth", -3, [](SignDataParams& p, RenderOptions&) { p.DisplayWidth = 0; }},
      {"DisplayHeight", -3, [](SignDataParams& p, RenderOptions&) { p.DisplayHeight = 0; }},
      {"DisplayResolution", -3, [](SignDataParams& p, RenderOptions&) { p.DisplayResolution = 0; }},
      {"SampleRate", -3, [](SignDataParams& p, RenderOptions&) { p.SampleRate = 0; }},
      {"MaxPressure", -3, [](SignDataParams& p, RenderOptions&) { p.MaxPressure = 0; }},
      {"SensorYResolution", -3, [](SignDataParams& p, RenderOptions&) { p.SensorYResolution = 0; }},
      {"nOptions", -3, [](SignDataParams&, RenderOptions& o) { o.flags = -1; }},
      {"nBpp", -3, [](SignDataParams&, RenderOptions& o) { o.bpp = 8; }},
      {"nPoints", -17, [](SignDataParams& p, RenderOptions&) { p.Points.clear(); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a valid signature and default options, so exactly one field is wrong.
    SignDataParams p = BoxSignature();
    RenderOptions o;
    c.spoil(p, o);
    try {
      vx::sigdata::RenderSignature(p, o);
      ADD_FAILURE() << c.item << " accepted";
    } catch (const CVXError& e) {
      EXPECT_EQ(e.Status(), c.status) << c.item;
      EXPECT_EQ(e.Item(), c.item);
    }
  }
}

TEST(SignatureRenderer, BackgroundFillsTheSignatureArea) {
  const SignDataParams p = BoxSignature();
  // A display with a red block and, separately, a 1-bpp display whose set
  // bits are the pad's ink.
  VXBitmap colour = VXBitmap::Create(800, 480, 24, 0xFFFFFF);
  const Rect block{100, 100, 200, 150};
  // 0x0000FF has red in the low byte, so the block is red. In the mono display set bits are ink
  // and clear bits are paper.
  colour.FillArea(0x0000FF, &block);
  VXBitmap mono = VXBitmap::Create(800, 480, 1, 0);
  mono.FillArea(0xFFFFFF, &block);
  for (const VXBitmap* bg : {&colour, &mono}) {
    RenderOptions o;
    o.resolution = 320;
    o.background = bg;
    const auto r = vx::sigdata::RenderSignature(p, o);
    // At 320 dpi the background's 800 x 480 display is doubled.
    ASSERT_EQ(r.bitmap.Width(), 1600);
    ASSERT_EQ(r.bitmap.Height(), 960);
    // Canvas (300, 250) is display (150, 125), inside the block; canvas (100, 250) is display (50,
    // 125), outside it. Neither point touches the strokes.
    const uint8_t* inside = r.bitmap.Row(250) + 3 * 300;
    const uint8_t* outside = r.bitmap.Row(250) + 3 * 100;
    if (bg == &colour) {
      EXPECT_EQ(inside[2], 255);
      EXPECT_EQ(inside[0], 0);
    } else {
      // The mono block's set bits come out black.
      EXPECT_EQ(inside[0] + inside[1] + inside[2], 0);
    }
    EXPECT_EQ(outside[0] + outside[1] + outside[2], 3 * 255);
  }
}

TEST(SignatureBackground, DisplayOverlayAndHotspots) {
  VXBitmap display = VXBitmap::Create(100, 60, 24, 0x00FF00);  // green
  VXBitmap overlayBuffer = VXBitmap::Create(100, 60, 24, 0xFF0000);  // blue
  vx::sigdata::BackgroundSource src;
  src.displayWidth = 100;
  src.displayHeight = 60;
  src.bpp = 24;
  src.display = &display;
  src.scrollX = 10;  // the left 90 columns come from the display
  src.overlay = &overlayBuffer;
  src.overlayIsBuffer = true;
  src.overlayRect = Rect{50, 10, 70, 30};
  // The hotspot at (0, 40) is enabled and the one at (30, 40) has the false flag. The one at (60,
  // 20) is enabled but overlaps overlayRect.
  src.hotspots = {{Rect{0, 40, 20, 60}, true}, {Rect{30, 40, 40, 60}, false}, {Rect{60, 20, 80, 40}, true}};
  src.colourDisplay = true;
  auto colourAt = [](const VXBitmap& b, int x, int y) {
    const uint8_t* p = b.Row(y) + 3 * x;
    // Packs the bytes back as 0xBBGGRR, so 0x00FF00 is green, 0xFF0000 is blue and 0xFFFFFF is
    // white.
    return static_cast<uint32_t>(p[2] | (p[1] << 8) | (p[0] << 16));
  };
  struct Case {
    int options;
    uint32_t scrolledOut, overlay, hotspot, disabled, overlapping;
  };
  // Columns past 90 are white in every case. Bit 0x800 paints the overlay buffer over its
  // rectangle and bit 0x4 whitens enabled hotspots. The overlapping hotspot is whitened only with
  // both bits set, and the false-flag one stays green throughout.
  const Case cases[] = {
      {0, 0xFFFFFF, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00},
      {0x800, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x00FF00, 0x00FF00},
      {0x4, 0xFFFFFF, 0x00FF00, 0xFFFFFF, 0x00FF00, 0x00FF00},  // overlapping hotspot skipped
      {0x804, 0xFFFFFF, 0xFF0000, 0xFFFFFF, 0x00FF00, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const VXBitmap bg = vx::sigdata::CreateSignatureImageBackground(c.options, src);
    ASSERT_EQ(bg.Status(), 0);
    // The probes are (95, 5), scrolled out; (55, 15), inside overlayRect; (5, 50) and (35, 50), in
    // the first two hotspots; and (75, 35), in the overlapping hotspot but outside overlayRect.
    EXPECT_EQ(colourAt(bg, 95, 5), c.scrolledOut);
    EXPECT_EQ(colourAt(bg, 55, 15), c.overlay);
    EXPECT_EQ(colourAt(bg, 5, 50), c.hotspot);
    EXPECT_EQ(colourAt(bg, 35, 50), c.disabled);
    EXPECT_EQ(colourAt(bg, 75, 35), c.overlapping);
  }
}

TEST(SignatureRenderer, GoldenSampleSignature) {
  SignDataParams p = vx::test::SamplePad(250);
  vx::test::AddSampleSignature(p, 800);
  RenderOptions o;
  o.resolution = 200;
  o.flags = vx::sigdata::kRenderAntiAlias;
  o.penColour = 0x802000;
  o.text = u"14:03:27 - 13.12.2026";
  const auto r = vx::sigdata::RenderSignature(p, o);
  const std::string golden = std::string(VX_TEST_DATA_DIR) + "/render/signature_golden.png";
  // Setting VX_UPDATE_GOLDEN rewrites the golden file from this rendering first, so the comparison
  // that follows then passes.
  if (std::getenv("VX_UPDATE_GOLDEN")) {
    vx::sigdata::EncodeImageToFile(r.bitmap, golden.c_str(), vx::sigdata::kImagePng, 24);
  }
  VXBitmap expected;
  ASSERT_EQ(vx::sigdata::LoadImageFile(golden, expected, 0xFFFFFF), vx::platform::CodecStatus::kOk) << golden;
  ASSERT_EQ(r.bitmap.Width(), expected.Width());
  ASSERT_EQ(r.bitmap.Height(), expected.Height());
  // Anti-aliasing and font hinting may differ by library version: allow
  // small differences on edge pixels, but not a moved or missing stroke.
  long off = 0;
  double sum = 0;
  for (int y = 0; y < expected.Height(); ++y) {
    // Compares only the 3 * width pixel bytes of each row, so row padding is ignored.
    for (int i = 0; i < expected.Width() * 3; ++i) {
      const int d = std::abs(r.bitmap.Row(y)[i] - expected.Row(y)[i]);
      sum += d;
      off += d > 64;
    }
  }
  const double total = 3.0 * expected.Width() * expected.Height();
  // The mean absolute difference must stay under 1 per byte, and fewer than 0.5 % of the bytes may
  // differ by more than 64.
  EXPECT_LT(sum / total, 1.0);
  EXPECT_LT(off / total, 0.005);
}
