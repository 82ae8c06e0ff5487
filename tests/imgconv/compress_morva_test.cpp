/*
 * Tests two image converters that turn a TestBitmap into a PadImage. CompressMorva's output type
 * depends on how many distinct colours the image has: type 3 for two colours and for 1-bpp
 * sources, type 4 with a palette for one to 256 colours, and type 2 with raw pixel words beyond
 * 256. Convert1bppaligned moves 1-bpp rows onto the byte grid for a given x. Each test builds the
 * bitmap pixel by pixel or row by row, runs the converter, and compares type, parameter,
 * chunkLayout, the colours and the exact data bytes.
 */
#include <gtest/gtest.h>

#include "commands/image/compress_morva.h"
#include "commands/image/convert_1bpp_aligned.h"
#include "test_support.h"

namespace imgconv_test {
namespace {

using vx::commands::CompressMorva;
using vx::commands::Convert1bppaligned;
using vx::commands::PadImage;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0, kGreen = 0x00FF00;

// If CompressMorva does not return 0, a failure is recorded but the output is still returned, so
// the caller's checks still run.
PadImage Morva(const TestBitmap& img, int mode = 0) {
  PadImage out;
  EXPECT_EQ(CompressMorva(out, img.bmp, mode), 0);
  return out;
}

TEST(CompressMorva, TwoColoursAreNumberedInOrderOfFirstAppearance) {
  struct Case {
    const char* name;
    uint16_t bpp;
    std::vector<uint32_t> pixels;  // one row
    uint16_t colour0, colour1;
    Bytes data;
  };
  // Expected colours are the sources reduced to RGB565: 0xFF0000 gives 0xF800, 0x0000FF gives
  // 0x001F and white gives 0xFFFF. The 16 bpp values pass through unchanged. Indices are packed
  // from the high bit, so white, red, red, white gives 0110 and then zero fill, which is 0x60.
  const Case cases[] = {
      // Indices 0 1 0 pack to 0x40, a single byte.
      {"red first, then blue", 24, {kRed, kBlue, kRed}, 0xF800, 0x001F, {0x01, 0x40}},
      {"red first, then black", 24, {kRed, kBlack, kRed}, 0xF800, 0x0000, {0x01, 0x40}},
      {"red first, then white", 32, {kRed, kWhite, kRed}, 0xF800, 0xFFFF, {0x01, 0x40}},
      {"white first, then red", 24, {kWhite, kRed, kRed, kWhite}, 0xFFFF, 0xF800, {0x01, 0x60}},
      {"16 bpp source", 16, {0x0001, 0x0002, 0x0001}, 0x0001, 0x0002, {0x01, 0x40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBitmap img(static_cast<int32_t>(c.pixels.size()), 1, c.bpp);
    for (size_t x = 0; x < c.pixels.size(); ++x) img.SetPixel(static_cast<int32_t>(x), 0, c.pixels[x]);
    const PadImage out = Morva(img);
    EXPECT_EQ(out.type, 3);
    EXPECT_EQ(out.parameter, 2);
    EXPECT_EQ(out.chunkLayout, 1);
    EXPECT_EQ(out.colour0, c.colour0);
    EXPECT_EQ(out.colour1, c.colour1);
    EXPECT_EQ(out.data, c.data);
  }
}

TEST(CompressMorva, RowPaddingIsNotPartOfTheImage) {
  // 3 x 2 at 24 bpp has 3 padding bytes per row; fill them with noise.
  TestBitmap img(3, 2, 24);
  // Filling every byte with 0x55 first leaves noise in the three padding bytes of each 12-byte
  // row. The SetPixel calls then overwrite only the nine pixel bytes.
  std::fill(img.bits.begin(), img.bits.end(), 0x55);
  for (int x = 0; x < 3; ++x) {
    img.SetPixel(x, 0, kRed);
    img.SetPixel(x, 1, kBlue);
  }
  // Indices 000111 pack to 0x1C.
  const PadImage out = Morva(img);
  EXPECT_EQ(out.type, 3);
  EXPECT_EQ(out.data, Bytes({0x01, 0x1C}));
}

TEST(CompressMorva, OneColourIsAOneEntryPalette) {
  TestBitmap img(4, 2, 24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) img.SetPixel(x, y, kGreen);
  const PadImage out = Morva(img);
  EXPECT_EQ(out.type, 4);
  EXPECT_EQ(out.parameter, 1);
  EXPECT_EQ(out.chunkLayout, 1);
  // The data starts with the single palette entry 0x07E0, which is pure green in RGB565, stored
  // low byte first.
  EXPECT_EQ(out.data, Bytes({0xE0, 0x07, 0x88, 0x00}));
}

TEST(CompressMorva, ColourThatMapsTo0x0001IsSentAsBlack) {
  for (uint16_t bpp : {24, 32}) {
    TestBitmap img(1, 1, bpp);
    img.SetPixel(0, 0, 0x070308);  // red 7, green 3, blue 8
    const PadImage out = Morva(img);
    EXPECT_EQ(out.type, 4);
    // Red 7 and green 3 both shift down to 0 and blue 8 shifts to 1, which would give 0x0001. The
    // palette entry bytes 00 00 show that it is sent as 0x0000.
    EXPECT_EQ(out.data, Bytes({0x00, 0x00, 0x01, 0x00}));
  }
}

TEST(CompressMorva, TwoHundredFiftySixColoursUseThePaletteAndOneMoreDoesNot) {
  for (int32_t width : {256, 257}) {
    SCOPED_TRACE(width);
    TestBitmap img(width, 1, 16);
    // Each pixel is distinct: 0x1000 through 0x10FF, plus 0x1100 when the width is 257.
    for (int32_t x = 0; x < width; ++x) img.SetPixel(x, 0, 0x1000u + static_cast<uint32_t>(x));
    const PadImage out = Morva(img);
    Bytes expected;
    if (width == 256) {
      EXPECT_EQ(out.type, 4);
      EXPECT_EQ(out.parameter, 256);
      for (int k = 0; k < 256; ++k) expected.insert(expected.end(), {static_cast<uint8_t>(k), 0x10});
      expected.insert(expected.end(), {0x41, 0x00});  // literal of 256 indices 0..255
      for (int k = 0; k < 256; ++k) expected.push_back(static_cast<uint8_t>(k));
    } else {
      EXPECT_EQ(out.type, 2);
      EXPECT_EQ(out.parameter, 0);
      EXPECT_EQ(out.chunkLayout, 2);
      expected = {0x01, 0x01};  // literal of 257 pixel words
      // The high byte carries bit 8 of k, so pixel 256 (0x1100) is written as 0x00 0x11.
      for (int k = 0; k < 257; ++k) expected.insert(expected.end(), {static_cast<uint8_t>(k), static_cast<uint8_t>(0x10 + (k >> 8))});
    }
    EXPECT_EQ(out.data, expected);
  }
}

TEST(CompressMorva, MonochromeImagesAreOneBitRunsWithoutRowPadding) {
  TestBitmap img(10, 2, 1);
  // Only the first ten bits of each four-byte row are image. Row 0's FF C0 sets them all and row
  // 1's 00 3F clears them all.
  img.SetRow(0, {0xFF, 0xC0, 0x12, 0x34});  // ten set pixels, then padding noise
  img.SetRow(1, {0x00, 0x3F, 0x56, 0x78});  // ten clear pixels, noise past the width
  const PadImage out = Morva(img);
  EXPECT_EQ(out.type, 3);
  EXPECT_EQ(out.colour0, 0xFFFF);
  EXPECT_EQ(out.colour1, 0x0000);
  // 20 index bits 1111111111 0000000000 -> FF C0 00.
  EXPECT_EQ(out.data, Bytes({0x03, 0xFF, 0xC0, 0x00}));

  // Mode 1 gives the mode 0 bytes with a 0x40 in front.
  const PadImage shortRuns = Morva(img, 1);
  EXPECT_EQ(shortRuns.data, Bytes({0x40, 0x03, 0xFF, 0xC0, 0x00}));
}

TEST(CompressMorva, LogsBeginsAndReturns) {
  LogCapture log;
  TestBitmap img(2, 2, 24);
  Morva(img);
  EXPECT_TRUE(log.Contains("TolvarinAPIPad:    CompressMorva() begins"));
  EXPECT_TRUE(log.Contains("TolvarinAPIPad:    CompressMorva() returns 0"));
}

TEST(Convert1bppaligned, ShiftsRowsOntoTheByteGrid) {
  struct Case {
    const char* name;
    int32_t width;
    int x;
    Bytes row0, row1;
    Bytes expected;
  };
  // The shift is x mod 8, so x = 13 acts like x = 5. Nine bits moved by 5 end at bit 14 and still
  // fit in two bytes: FF 80 becomes 07 FC. With x = 0 or x = 8 the bytes are copied as they are.
  const Case cases[] = {
      {"9 wide at x = 5: two bytes per row", 9, 5, {0xFF, 0x80}, {0xAA, 0x80}, {0x07, 0xFC, 0x05, 0x54}},
      {"9 wide at x = 13: same shift", 9, 13, {0xFF, 0x80}, {0xAA, 0x80}, {0x07, 0xFC, 0x05, 0x54}},
      {"9 wide at x = 0: bytes copied", 9, 0, {0xFF, 0x80}, {0xAA, 0x80}, {0xFF, 0x80, 0xAA, 0x80}},
      {"9 wide at x = 8: bytes copied", 9, 8, {0xFF, 0x80}, {0xAA, 0x80}, {0xFF, 0x80, 0xAA, 0x80}},
      {"1 wide at x = 7", 1, 7, {0x80}, {0x00}, {0x01, 0x00}},
      // A full 4-byte row shifted by 5 needs a fifth byte; nothing of the
      // next row may leak into it.
      {"32 wide at x = 5", 32, 5, {0xFF, 0xFF, 0xFF, 0xFF}, {0xAA, 0xAA, 0xAA, 0xAA},
       {0x07, 0xFF, 0xFF, 0xFF, 0xF8, 0x05, 0x55, 0x55, 0x55, 0x50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBitmap img(c.width, 2, 1);
    std::copy(c.row0.begin(), c.row0.end(), img.Row(0));
    std::copy(c.row1.begin(), c.row1.end(), img.Row(1));
    PadImage out;
    ASSERT_EQ(Convert1bppaligned(out, img.bmp, c.x), 0);
    EXPECT_EQ(out.type, 0);
    EXPECT_EQ(out.chunkLayout, 1);
    EXPECT_EQ(out.parameter, 2);
    EXPECT_EQ(out.data, c.expected);
  }
  // A bitmap with no rows still succeeds and yields empty data.
  TestBitmap empty(9, 0, 1);
  PadImage out;
  ASSERT_EQ(Convert1bppaligned(out, empty.bmp, 5), 0);
  EXPECT_EQ(out.length(), 0u);
}

}  // namespace
}  // namespace imgconv_test
