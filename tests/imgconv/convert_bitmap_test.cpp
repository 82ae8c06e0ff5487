/*
 * Table-driven tests for ConvertBitmap and CheckBitmapValid. ConvertBitmap is driven the way
 * callers drive it. A first call fills the destination header, including bmWidthBytes. The caller
 * then allocates bmWidthBytes times bmHeight bytes and points bmBits at them, and a second call
 * writes the pixels. The pixel cases are computed by hand for each depth pair, so they fix the
 * black-only mapping to 1 bpp, 565 widening and narrowing, and what becomes of row padding. The
 * CheckBitmapValid cases pair each status with the log line that names the reason.
 */
#include <gtest/gtest.h>

#include "commands/image/check_bitmap_valid.h"
#include "commands/image/convert_bitmap.h"
#include "test_support.h"

namespace imgconv_test {
namespace {

using vx::commands::CheckBitmapValid;
using vx::commands::ConvertBitmap;

// Expected header for a width and target depth: the cases round 1 and 24 bpp rows up to four bytes
// and 16 bpp rows to two, so 33 pixels at 1 bpp need 5 bytes and get 8, while 3 pixels at 16 bpp
// stay at 6.
struct HeaderCase {
  uint16_t depth;
  int32_t width;
  int32_t rowBytes;
};

TEST(ConvertBitmap, NullDestinationBitsFillsOnlyTheHeader) {
  const HeaderCase cases[] = {{16, 3, 6}, {16, 5, 10}, {24, 3, 12}, {24, 4, 12}, {1, 32, 4}, {1, 33, 8}, {1, 1, 4}};
  for (const auto& c : cases) {
    // The source is always 24 bpp and 7 rows high, so the expected bmWidthBytes depends only on
    // the width and the target depth.
    TestBitmap src(c.width, 7, 24);
    BITMAP dst;
    // Junk the call is expected to overwrite with 0 and 1.
    dst.bmType = 99;
    dst.bmPlanes = 5;
    EXPECT_EQ(ConvertBitmap(&src.bmp, c.depth, &dst), 0);
    EXPECT_EQ(dst.bmType, 0);
    EXPECT_EQ(dst.bmWidth, c.width);
    EXPECT_EQ(dst.bmHeight, 7);
    EXPECT_EQ(dst.bmPlanes, 1);
    EXPECT_EQ(dst.bmBitsPixel, c.depth);
    EXPECT_EQ(dst.bmWidthBytes, c.rowBytes) << "depth " << c.depth << " width " << c.width;
    EXPECT_EQ(dst.bmBits, nullptr);
  }
}

// Converts src to depth the way callers do: header call, buffer, second call.
Bytes Convert(const TestBitmap& src, uint16_t depth) {
  BITMAP dst;
  EXPECT_EQ(ConvertBitmap(&src.bmp, depth, &dst), 0);
  // Pre-filled with 0xEE so any destination byte the second call leaves unwritten, padding
  // included, shows up in the comparison.
  Bytes out(static_cast<size_t>(dst.bmWidthBytes) * static_cast<size_t>(dst.bmHeight), 0xEE);
  dst.bmBits = out.data();
  EXPECT_EQ(ConvertBitmap(&src.bmp, depth, &dst), 0);
  return out;
}

TEST(ConvertBitmap, EveryDepthPairOnHandComputedPixels) {
  struct Case {
    const char* name;
    uint16_t from, to;
    int32_t width, stride;
    Bytes row;       // one source row
    Bytes expected;  // the converted row
  };
  // In 1 to 16, 0xA0 gives pixels 1, 0, 1, which become 0x0000, 0xFFFF, 0x0000: a set bit is
  // black. Going the other way, only an exact zero pixel sets a bit, so in 16 to 1 the word 0x0001
  // stays clear and the result is 0x90. 32 to 24 zeroes the destination padding, while 24 to 24
  // and 1 to 1 keep the source padding bytes.
  const Case cases[] = {
      {"1 to 16", 1, 16, 3, 4, {0xA0, 0, 0, 0}, {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
      {"1 to 24", 1, 24, 3, 4, {0xA0, 0, 0, 0}, {0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
      {"16 to 1", 16, 1, 4, 8, {0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00}, {0x90, 0, 0, 0}},
      {"24 to 1", 24, 1, 3, 12, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0xA0, 0, 0, 0}},
      {"32 to 1, unused byte ignored", 32, 1, 2, 8, {0, 0, 0, 0xFF, 0, 0, 1, 0}, {0x80, 0, 0, 0}},
      // 0xF800, 0x07E0, 0x001F, 0x8410: components widened by repeating their top bits.
      {"16 to 24", 16, 24, 4, 8,
       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84},
       {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x84, 0x82, 0x84}},
      // (B,G,R) = (12,34,56) -> 0x51A2; (08,03,07) -> 0x0001, sent as 0x0000; white -> 0xFFFF.
      {"24 to 16", 24, 16, 3, 12,
       {0x12, 0x34, 0x56, 0x08, 0x03, 0x07, 0xFF, 0xFF, 0xFF, 0, 0, 0},
       {0xA2, 0x51, 0x00, 0x00, 0xFF, 0xFF}},
      {"32 to 16", 32, 16, 2, 8, {0x12, 0x34, 0x56, 0x77, 0x0F, 0x00, 0x00, 0x00}, {0xA2, 0x51, 0x00, 0x00}},
      {"32 to 24", 32, 24, 2, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7, 0, 0}},
      {"16 to 16 drops row padding", 16, 16, 3, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6}},
      {"24 to 24", 24, 24, 2, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
      // Same depth: bits past the width in the last pixel byte are cleared.
      {"1 to 1, width 10", 1, 1, 10, 4, {0xFF, 0xFF, 0xAA, 0xAA}, {0xFF, 0xC0, 0xAA, 0xAA}},
      {"1 to 1, width 15", 1, 1, 15, 4, {0xFF, 0xFF, 0x00, 0x00}, {0xFF, 0xFE, 0x00, 0x00}},
      {"1 to 1, width 16 untouched", 1, 1, 16, 4, {0xFF, 0xFF, 0x55, 0x55}, {0xFF, 0xFF, 0x55, 0x55}},
      // A source row shorter than the destination row: the rest is zero.
      {"1 to 1, short source row", 1, 1, 10, 2, {0xFF, 0xFF}, {0xFF, 0xC0, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both rows hold the same bytes, so a correct second row shows the conversion steps from row
    // to row by the stride rather than by the pixel width.
    TestBitmap src(c.width, 2, c.from, c.stride);
    ASSERT_EQ(c.row.size(), static_cast<size_t>(c.stride));
    std::copy(c.row.begin(), c.row.end(), src.Row(0));
    std::copy(c.row.begin(), c.row.end(), src.Row(1));
    const Bytes out = Convert(src, c.to);
    // Each expected value is one whole destination row, padding included, so the output must be
    // exactly two of them.
    ASSERT_EQ(out.size(), 2 * c.expected.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + c.expected.size()), c.expected);
    EXPECT_EQ(Bytes(out.begin() + c.expected.size(), out.end()), c.expected);
  }
}

// The cases show a pad depth of 16 accepting 1, 24 and 32 bpp but not 8, and a pad depth of 1
// accepting only 1 bpp. Any bmType other than 0, more than one plane, or null bmBits gives -3, and
// a null bitmap gives -1.
TEST(CheckBitmapValid, RejectsWhatThePadCannotTake) {
  struct Case {
    const char* name;
    int padDepth;
    int32_t type;
    uint16_t planes, bpp;
    bool bits;
    int status;
    const char* log;  // the line naming the reason, or null
  };
  const Case cases[] = {
      {"colour pad, 24 bpp", 16, 0, 1, 24, true, 0, "TolvarinAPIPad:    CheckBitmapValid(): pbmp->bmBitsPixel = 24"},
      {"colour pad, 1 bpp", 16, 0, 1, 1, true, 0, nullptr},
      {"colour pad, 32 bpp", 16, 0, 1, 32, true, 0, nullptr},
      {"colour pad, 8 bpp", 16, 0, 1, 8, true, -3,
       "TolvarinAPIPad:    CheckBitmapValid() returns -3 because pbmp->bmBitsPixel = 8"},
      {"mono pad, 1 bpp", 1, 0, 1, 1, true, 0, nullptr},
      {"mono pad, 24 bpp", 1, 0, 1, 24, true, -3,
       "TolvarinAPIPad:    CheckBitmapValid() returns -3 because pbmp->bmBitsPixel = 24"},
      {"type not 0", 16, 1, 1, 24, true, -3, "TolvarinAPIPad:    CheckBitmapValid() returns -3 because pbmp->bmType = 1"},
      {"two planes", 16, 0, 2, 24, true, -3,
       "TolvarinAPIPad:    CheckBitmapValid() returns -3 because pbmp->bmPlanes = 2"},
      {"no bits", 16, 0, 1, 16, false, -3,
       "TolvarinAPIPad:    CheckBitmapValid(): pbmp->bmBits = NULL return value: -3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    TestBitmap img(4, 4, c.bpp);
    img.bmp.bmType = c.type;
    img.bmp.bmPlanes = c.planes;
    if (!c.bits) img.bmp.bmBits = nullptr;
    EXPECT_EQ(CheckBitmapValid(c.padDepth, &img.bmp), c.status);
    if (c.log) {
      // On failure, the last captured line is printed to show what was logged instead.
      EXPECT_TRUE(log.Contains(c.log)) << log.lines().back();
    }
  }
  LogCapture log;
  EXPECT_EQ(CheckBitmapValid(16, nullptr), -1);
  EXPECT_TRUE(log.Contains("TolvarinAPIPad:    CheckBitmapValid() begins"));
  EXPECT_TRUE(log.Contains("TolvarinAPIPad:    CheckBitmapValid() returns -1"));
}

}  // namespace
}  // namespace imgconv_test
