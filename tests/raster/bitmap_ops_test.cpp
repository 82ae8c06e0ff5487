// VXBitmap operations: fills, drawing with scale/rotation/opacity, crop,
// invert, flip, colour for transparency, HBITMAP round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "VXPadLib.h"
#include "sigdata/vx_bitmap.h"

using vx::sigdata::ColourPair;
using vx::sigdata::Rect;
using vx::sigdata::VXBitmap;

namespace {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Reads a 24- or 32-bpp pixel whose bytes are stored blue, green, red, and returns them as red,
// green, blue.
Rgb At(const VXBitmap& bmp, int x, int y) {
  const uint8_t* p = bmp.Row(y) + x * (bmp.BitsPerPixel() / 8);
  return Rgb{p[2], p[1], p[0]};
}

// Bits are taken most significant first, so pixel 0 is mask 0x80 of byte 0 and pixel 9 is mask
// 0x40 of byte 1.
bool Bit(const VXBitmap& bmp, int x, int y) { return bmp.Row(y)[x >> 3] & (0x80 >> (x & 7)); }

// Target-sized map of where a colour is, for footprint checks.
std::vector<std::string> Map(const VXBitmap& bmp, Rgb ink) {
  std::vector<std::string> rows;
  for (int y = 0; y < bmp.Height(); ++y) {
    std::string s;
    // A pixel counts as '#' only on an exact colour match.
    for (int x = 0; x < bmp.Width(); ++x) s += At(bmp, x, y) == ink ? '#' : '.';
    rows.push_back(s);
  }
  return rows;
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

}  // namespace

TEST(VXBitmapCreate, FillsByDepth) {
  struct Case {
    int bpp;
    uint32_t colour;
    std::vector<uint8_t> pixel;  // bytes repeated over the row
  };
  // The colour value is laid out 0xBBGGRR: 0xFF2010 is stored as bytes FF, 20, 10 in blue, green,
  // red order. At 8 bpp only the low byte 0x56 is kept. The 32-bpp case expects all bytes 0xFF for
  // colour 0.
  const Case cases[] = {
      {24, 0x808080, {0x80, 0x80, 0x80}},
      {24, 0x0000FF, {0x00, 0x00, 0xFF}},  // blue, green, red
      {24, 0xFF2010, {0xFF, 0x20, 0x10}},
      {32, 0x000000, {0xFF, 0xFF, 0xFF, 0xFF}},
      {8, 0x123456, {0x56}},
      {1, 0xFFFFFF, {0xFF}},
      {1, 0x000000, {0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bpp colour " << std::hex << c.colour);
    const VXBitmap b = VXBitmap::Create(13, 3, c.bpp, c.colour);
    ASSERT_EQ(b.Status(), 0);
    // Rows are padded to multiples of 4 bytes. 13 pixels at 24 bpp take 39 bytes, rounded up to
    // 40; at 1 bpp, 13 bits round up to 4 bytes.
    EXPECT_EQ(b.BytesPerRow(), static_cast<int>(((c.bpp * 13 + 31) >> 5) * 4));
    // Only bytes that cover pixels are checked, not the padding: 39 at 24 bpp and 2 at 1 bpp.
    const int used = (13 * c.bpp + 7) / 8;
    for (int y = 0; y < 3; ++y) {
      for (int i = 0; i < used; ++i) {
        ASSERT_EQ(b.Row(y)[i], c.pixel[static_cast<size_t>(i) % c.pixel.size()]) << "byte " << i;
      }
    }
  }
}

TEST(VXBitmapCreate, RefusesBadSizeAndDepth) {
  EXPECT_EQ(VXBitmap::Create(0, 5, 24, 0).Status(), vx::sigdata::kBitmapInvalidValue);
  EXPECT_EQ(VXBitmap::Create(5, -1, 24, 0).Status(), vx::sigdata::kBitmapInvalidValue);
  EXPECT_EQ(VXBitmap::Create(5, 5, 5, 0).Status(), vx::sigdata::kBitmapInvalidValue);
  // 2^30 by 2^30 pixels at 4 bytes would be 2^62 bytes, reported as out of memory rather than as
  // an invalid value.
  EXPECT_EQ(VXBitmap::Create(1 << 30, 1 << 30, 32, 0).Status(), vx::sigdata::kBitmapNoMemory);
  // A default-constructed bitmap has no pixels and reports kBitmapNoSource.
  EXPECT_EQ(VXBitmap().Status(), vx::sigdata::kBitmapNoSource);
}

TEST(VXBitmapDraw, HalfScaleAtTenTenLandsAtFiveFiveRoundedUp) {
  VXBitmap target = VXBitmap::Create(16, 12, 24, 0xFFFFFF);
  const VXBitmap ink = VXBitmap::Create(9, 7, 24, 0x000000);  // 4.5 x 3.5 -> 5 x 4
  // Scale 0.5 also halves the position, so (10,10) becomes (5,5). The 9x7 ink becomes 5x4, which
  // fills rows 5 to 8 and columns 5 to 9 of the map.
  ASSERT_EQ(target.Draw(10, 10, &ink, 0.5, 0), 0);
  const std::vector<std::string> expected = {
      "................", "................", "................", "................",
      "................", ".....#####......", ".....#####......", ".....#####......",
      ".....#####......", "................", "................", "................"};
  EXPECT_EQ(Map(target, kBlack), expected);
}

TEST(VXBitmapDraw, RefusesBadArguments) {
  VXBitmap target = VXBitmap::Create(8, 8, 24, 0xFFFFFF);
  const VXBitmap src = VXBitmap::Create(2, 2, 24, 0);
  const VXBitmap broken = VXBitmap::Create(0, 2, 24, 0);
  // Quarter turns of 90 and 270 are refused, and so are a negative scale, a null source and a
  // source that failed to create.
  EXPECT_EQ(target.Draw(0, 0, &src, 1.0, 90), vx::sigdata::kBitmapInvalidValue);
  EXPECT_EQ(target.Draw(0, 0, &src, 1.0, 270), vx::sigdata::kBitmapInvalidValue);
  EXPECT_EQ(target.Draw(0, 0, &src, -1.0, 0), vx::sigdata::kBitmapInvalidValue);
  EXPECT_EQ(target.Draw(0, 0, nullptr, 1.0, 0), vx::sigdata::kBitmapNoSource);
  EXPECT_EQ(target.Draw(0, 0, &broken, 1.0, 0), vx::sigdata::kBitmapInvalidValue);
  // Refused draws leave the target untouched: all white.
  EXPECT_EQ(Map(target, kWhite), std::vector<std::string>(8, "########"));
}

TEST(VXBitmapDraw, ClipsAtEveryEdgeAndIgnoresOutside) {
  const VXBitmap ink = VXBitmap::Create(3, 3, 24, 0);
  struct Case {
    int x, y;
    std::vector<std::string> map;
  };
  // A 3x3 block at (-2,-2) keeps only its bottom-right pixel, at (3,3) only its top-left pixel,
  // and at (-1,2) two columns of two rows. At (4,0) it starts past the right edge and at (0,-3) it
  // ends above the top: nothing is drawn, yet Draw still returns 0.
  const Case cases[] = {
      {-2, -2, {"#...", "....", "....", "...."}},
      {3, 3, {"....", "....", "....", "...#"}},
      {-1, 2, {"....", "....", "##..", "##.."}},
      {4, 0, {"....", "....", "....", "...."}},
      {0, -3, {"....", "....", "....", "...."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
    VXBitmap target = VXBitmap::Create(4, 4, 24, 0xFFFFFF);
    ASSERT_EQ(target.Draw(c.x, c.y, &ink, 1.0, 0), 0);
    EXPECT_EQ(Map(target, kBlack), c.map);
  }
}

TEST(VXBitmapDraw, Rotation180MirrorsBothWays) {
  VXBitmap src = VXBitmap::Create(3, 2, 24, 0xFFFFFF);
  src.Row(0)[0] = 0;  // blue channel of the top-left pixel
  src.Row(0)[1] = 0;
  src.Row(0)[2] = 0;
  VXBitmap target = VXBitmap::Create(3, 2, 24, 0xFFFFFF);
  ASSERT_EQ(target.Draw(0, 0, &src, 1.0, 180), 0);
  // The top-left black pixel lands bottom-right, mirrored horizontally and vertically.
  EXPECT_EQ(Map(target, kBlack), (std::vector<std::string>{"...", "..#"}));
}

TEST(VXBitmapDraw, DepthConversions) {
  // A 1-bpp source in GDI's sense (set = white) lands inverted on colour:
  // the pad's set bits become black ink.
  VXBitmap mono = VXBitmap::Create(8, 1, 1, 0);
  mono.Row(0)[0] = 0xA0;  // pixels 0 and 2 set
  VXBitmap colour = VXBitmap::Create(8, 1, 24, 0x00FF00);
  ASSERT_EQ(colour.Draw(0, 0, &mono, 1.0, 0), 0);
  // Set bits 0 and 2 become black and clear bits become white. The whole source row replaces the
  // green fill.
  EXPECT_EQ(Map(colour, kBlack), (std::vector<std::string>{"#.#....."}));
  EXPECT_EQ(At(colour, 1, 0), kWhite);

  // Colour onto 1 bpp: only pure white sets a bit.
  VXBitmap grey = VXBitmap::Create(4, 1, 24, 0xFFFFFF);
  grey.Row(0)[3] = grey.Row(0)[4] = grey.Row(0)[5] = 0xF0;  // pixel 1 near white
  VXBitmap target = VXBitmap::Create(4, 1, 1, 0);
  ASSERT_EQ(target.Draw(0, 0, &grey, 1.0, 0), 0);
  // Pixel 0 is still pure white and sets its bit on the target, which starts clear.
  EXPECT_TRUE(Bit(target, 0, 0));
  EXPECT_FALSE(Bit(target, 1, 0));

  // 1 bpp onto 1 bpp copies the bits unchanged.
  VXBitmap mono2 = VXBitmap::Create(8, 1, 1, 0xFFFFFF);
  ASSERT_EQ(mono2.Draw(0, 0, &mono, 1.0, 0), 0);
  // The target starts at 0xFF and ends equal to the source byte, so clear source bits are copied
  // as well as set ones.
  EXPECT_EQ(mono2.Row(0)[0], 0xA0);
}

TEST(VXBitmapDraw, BlendsWithSourceOpacity) {
  VXBitmap src = VXBitmap::Create(3, 1, 32, 0);
  // Bytes are blue, green, red, alpha: opaque black, black at alpha 128 and fully transparent red.
  const uint8_t px[3][4] = {{0, 0, 0, 255}, {0, 0, 0, 128}, {0, 0, 255, 0}};
  std::memcpy(src.Row(0), px, sizeof px);
  VXBitmap target = VXBitmap::Create(3, 1, 24, 0xFFFFFF);
  ASSERT_EQ(target.Draw(0, 0, &src, 1.0, 0), 0);
  EXPECT_EQ(At(target, 0, 0), kBlack);
  // Black at alpha 128 over white leaves 255 - 128 = 127 in each channel.
  EXPECT_EQ(At(target, 1, 0), (Rgb{127, 127, 127}));
  EXPECT_EQ(At(target, 2, 0), kWhite);  // transparent red leaves white
}

TEST(VXBitmapCrop, Rectangles) {
  VXBitmap base = VXBitmap::Create(6, 4, 24, 0xFFFFFF);
  // Rect is left, top, right, bottom with right and bottom exclusive, so {2,1,3,2} blackens only
  // pixel (2,1).
  const Rect dot{2, 1, 3, 2};
  ASSERT_EQ(base.FillArea(0x000000, &dot), 0);
  struct Case {
    Rect r;
    int status;
    std::vector<std::string> map;
  };
  // A rectangle that encloses the whole 6x4 image leaves it as it was. A rectangle inside the
  // image gives just that area, e.g. {2,1,4,3} is 2x2 with the dot at its top-left.
  const Case cases[] = {
      {{0, 0, 6, 4}, 0, {"......", "..#...", "......", "......"}},
      {{-5, 0, 6, 4}, 0, {"......", "..#...", "......", "......"}},
      {{-3, -1, 20, 9}, 0, {"......", "..#...", "......", "......"}},
      {{2, 1, 4, 3}, 0, {"#.", ".."}},
      {{1, 0, 3, 2}, 0, {"..", ".#"}},
      {{3, 3, 3, 5}, vx::sigdata::kBitmapInvalidValue, {"......", "..#...", "......", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom);
    VXBitmap b;
    // Each case crops a fresh copy, so earlier crops cannot affect later ones.
    ASSERT_EQ(b.CopyFrom(base), 0);
    EXPECT_EQ(b.Crop(c.r), c.status);
    EXPECT_EQ(Map(b, kBlack), c.map);
  }
  // At 32 bpp cropping keeps each pixel's opacity; outside is transparent.
  VXBitmap alpha = VXBitmap::Create(3, 2, 32, 0);
  const uint8_t px[3][4] = {{10, 20, 30, 0}, {40, 50, 60, 128}, {70, 80, 90, 255}};
  std::memcpy(alpha.Row(1), px, sizeof px);
  // {1,1,4,2} takes pixels 1 and 2 of row 1 plus one pixel past the right edge, which comes out as
  // four zero bytes.
  ASSERT_EQ(alpha.Crop(Rect{1, 1, 4, 2}), 0);
  ASSERT_EQ(alpha.Width(), 3);
  EXPECT_EQ(std::vector<uint8_t>(alpha.Row(0), alpha.Row(0) + 12),
            (std::vector<uint8_t>{40, 50, 60, 128, 70, 80, 90, 255, 0, 0, 0, 0}));

  // Parts outside the image are filled with 0 (black at 24 bpp).
  VXBitmap b;
  b.CopyFrom(base);
  ASSERT_EQ(b.Crop(Rect{-1, 0, 2, 1}), 0);
  // Column -1 becomes a black first pixel, followed by the white pixels 0 and 1 of row 0.
  EXPECT_EQ(Map(b, kBlack), (std::vector<std::string>{"#.."}));
}

TEST(VXBitmapFill, AreaAndWholeAtEachDepth) {
  VXBitmap colour = VXBitmap::Create(4, 3, 24, 0xFFFFFF);
  const Rect r{1, 1, 3, 5};  // reaches past the bottom: clipped
  ASSERT_EQ(colour.FillArea(0x0000FF, &r), 0);
  // 0x0000FF is red in the 0xBBGGRR layout, hence the map for Rgb{255,0,0}.
  EXPECT_EQ(Map(colour, Rgb{255, 0, 0}), (std::vector<std::string>{"....", ".##.", ".##."}));
  // A null rectangle fills the whole bitmap.
  ASSERT_EQ(colour.FillArea(0x000000, nullptr), 0);
  EXPECT_EQ(Map(colour, kBlack), std::vector<std::string>(3, "####"));

  VXBitmap mono = VXBitmap::Create(16, 1, 1, 0);
  const Rect bits{4, 0, 12, 1};
  ASSERT_EQ(mono.FillArea(0xFFFFFF, &bits), 0);
  // Bits 4 to 11 are set, most significant first, so byte 0 keeps its upper nibble clear (0x0F)
  // and byte 1 its lower nibble (0xF0).
  EXPECT_EQ(mono.Row(0)[0], 0x0F);
  EXPECT_EQ(mono.Row(0)[1], 0xF0);

  // At 32 bpp the fill keeps its colour, opaque.
  VXBitmap alpha = VXBitmap::Create(2, 1, 32, 0);
  ASSERT_EQ(alpha.FillArea(0x102030, nullptr), 0);
  // 0x102030 is stored as blue 0x10, green 0x20, red 0x30, then alpha 0xFF.
  EXPECT_EQ(std::vector<uint8_t>(alpha.Row(0), alpha.Row(0) + 8),
            (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF, 0x10, 0x20, 0x30, 0xFF}));
}

TEST(VXBitmapPixels, InvertFlipAndTransparency) {
  VXBitmap mono = VXBitmap::Create(8, 2, 1, 0);
  mono.Row(0)[0] = 0x81;
  ASSERT_EQ(mono.Invert(), 0);
  // Every bit flips: 0x81 becomes 0x7E, and row 1, created at 0, becomes 0xFF.
  EXPECT_EQ(mono.Row(0)[0], 0x7E);
  EXPECT_EQ(mono.Row(1)[0], 0xFF);
  ASSERT_EQ(mono.FlipRows(), 0);
  EXPECT_EQ(mono.Row(0)[0], 0xFF);
  EXPECT_EQ(mono.Row(1)[0], 0x7E);

  VXBitmap colour = VXBitmap::Create(3, 1, 24, 0xFFFFFF);
  colour.Row(0)[0] = colour.Row(0)[1] = colour.Row(0)[2] = 0x00;  // black
  colour.Row(0)[3] = colour.Row(0)[4] = colour.Row(0)[5] = 0x80;  // grey
  ASSERT_EQ(colour.Invert(), 0);
  EXPECT_EQ(At(colour, 0, 0), kWhite);
  // Each channel becomes 255 minus itself, so 0x80 becomes 0x7F.
  EXPECT_EQ(At(colour, 1, 0), (Rgb{0x7F, 0x7F, 0x7F}));
  EXPECT_EQ(At(colour, 2, 0), kBlack);
  // A second inversion restores black, grey 0x80 and white for the transparency step.
  ASSERT_EQ(colour.Invert(), 0);

  // Dark pixels become opaque in the colour, white ones transparent.
  ASSERT_EQ(colour.ColourForTransparency(0x0000C0), 0);
  ASSERT_EQ(colour.BitsPerPixel(), 32);
  const uint8_t* p = colour.Row(0);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 12),
            (std::vector<uint8_t>{0, 0, 0xC0, 255, 0, 0, 0xC0, 127, 0, 0, 0xC0, 0}));

  // 32-bpp inversion keeps opacity.
  ASSERT_EQ(colour.Invert(), 0);
  EXPECT_EQ(colour.Row(0)[3], 255);
  // Only colour channels invert: red 0xC0 becomes 0x3F while alpha stays 255.
  EXPECT_EQ(colour.Row(0)[2], 0x3F);
}

TEST(VXBitmapHandles, RoundTripsAndConversions) {
  // Two rows top-down: black, white, red / blue, green, black.
  const uint8_t px[2][12] = {{0, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 0},
                             {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}};
  // Row 0 is black, white, then bytes 0,0,255, which is red in blue-first order. Row 1 starts with
  // bytes 255,0,0, which is blue.
  HBITMAP h = VXCreateBitmap(3, 2, 24, 12, px);
  ASSERT_NE(h, nullptr);

  VXBitmap own = VXBitmap::FromHBitmap(h);
  ASSERT_EQ(own.Status(), 0);
  ASSERT_EQ(own.BitsPerPixel(), 24);
  // Row 0 before flipping is the second input row, whose first pixel is blue.
  EXPECT_EQ(At(own, 0, 0), (Rgb{0, 0, 255}));  // bottom-up until flipped
  ASSERT_EQ(own.FlipRows(), 0);
  EXPECT_EQ(At(own, 2, 0), (Rgb{255, 0, 0}));

  // Wanted depth 24 with black replaced by a font colour.
  const ColourPair pairs[] = {{0x000000, 0x00FF00}};
  VXBitmap replaced;
  // Each ColourPair maps a source colour to a replacement. Here both black pixels, (0,0) and (2,1)
  // after flipping, become 0x00FF00.
  ASSERT_EQ(replaced.FromHBitmap(h, 24, pairs, 1), 0);
  replaced.FlipRows();
  EXPECT_EQ(At(replaced, 0, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(At(replaced, 2, 1), (Rgb{0, 255, 0}));
  EXPECT_EQ(At(replaced, 1, 0), kWhite);

  // Wanted depth 1: each pixel becomes the nearer of black and white.
  VXBitmap mono;
  ASSERT_EQ(mono.FromHBitmap(h, 1, nullptr, 0), 0);
  mono.FlipRows();
  // Mask 0xE0 keeps the three pixel bits, and 0x40 is pixel 1. Red, green and blue all fall on the
  // black side.
  EXPECT_EQ(mono.Row(0)[0] & 0xE0, 0x40);  // only the white pixel set
  EXPECT_EQ(mono.Row(1)[0] & 0xE0, 0x00);

  // Depth 5 is refused as invalid, and a null handle as having no source.
  EXPECT_EQ(mono.FromHBitmap(h, 5, nullptr, 0), vx::sigdata::kBitmapInvalidValue);
  EXPECT_EQ(mono.FromHBitmap(nullptr, 24, nullptr, 0), vx::sigdata::kBitmapNoSource);

  // ToHBitmap gives a handle holding the same rows.
  vx::platform::UniqueBitmapHandle back = own.ToHBitmap();
  ASSERT_NE(back, nullptr);
  const VXBitmap again = VXBitmap::FromHBitmap(back.get());
  // The handle from ToHBitmap reads back with the same pixel bytes as own.
  EXPECT_EQ(again.Bits(), own.Bits());

  VXDeleteBitmap(h);
  // A freed handle is refused like one GDI does not know.
  EXPECT_EQ(VXBitmap::FromHBitmap(h).Status(), vx::sigdata::kBitmapGdiFailure);
  EXPECT_EQ(mono.FromHBitmap(h, 24, nullptr, 0), vx::sigdata::kBitmapGdiFailure);
  EXPECT_EQ(VXBitmap::FromHBitmap(nullptr).Status(), vx::sigdata::kBitmapNoSource);
}
