// Random images through every encoder, decoded by the reference decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "commands/image/compress_morva.h"
#include "commands/image/convert_1bpp_aligned.h"
#include "commands/image/rle_encoders.h"
#include "reference_decoder.h"
#include "test_support.h"

namespace imgconv_test {
namespace {

using vx::commands::PadImage;

// What the pad should show for a source pixel, as RGB565.
uint16_t Expected565(const TestBitmap& img, int32_t x, int32_t y) {
  // A 1 bpp source shows black for a set bit and white for a clear one, and 16 bpp words pass
  // through. 24 and 32 bpp keep the top five, six and five bits of red, green and blue, with
  // 0x0001 turned into 0 as in the 24 to 16 conversion.
  const uint8_t* row = const_cast<TestBitmap&>(img).Row(y);
  switch (img.bmp.bmBitsPixel) {
    case 1:
      return ((row[x / 8] >> (7 - x % 8)) & 1) ? 0x0000 : 0xFFFF;
    case 16:
      return static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8));
    default: {
      // Three or four bytes per pixel in B, G, R order; a fourth byte plays no part.
      const uint8_t* p = row + x * (img.bmp.bmBitsPixel / 8);
      const uint16_t v = static_cast<uint16_t>(((p[2] & 0xF8) << 8) | ((p[1] & 0xFC) << 3) | (p[0] >> 3));
      return v == 0x0001 ? 0 : v;
    }
  }
}

// Checks the token limits of a mode. Byte tokens of type 3 in short-run
// mode are two-byte forms of at most 3, except a closing single unit.
void CheckTokens(const Decoded& d, int type, int mode) {
  for (size_t i = 0; i < d.tokens.size(); ++i) {
    const Token& t = d.tokens[i];
    // No token may be empty.
    ASSERT_GE(t.count, 1u);
    if (type == 2) {
      // Word tokens hold at most 64 pixels in mode 1, and the 15-bit maximum of 32767 in mode 0.
      ASSERT_LE(t.count, mode == 1 ? 64u : 32767u);
      continue;
    }
    // A lone literal of one at the very end may keep a one-byte header, as 0x01 0x00 does in the
    // 1-bit encoder's mode 1 output.
    const bool closingSingle = i + 1 == d.tokens.size() && !t.repeat && t.count == 1 && t.headerBytes == 1;
    if (mode == 0) {
      ASSERT_LE(t.count, 16383u);
      // In mode 0, the one-byte form is used exactly when the count fits in six bits.
      ASSERT_EQ(t.headerBytes, t.count < 64 ? 1u : 2u);
    } else if (type == 3) {
      if (!closingSingle) {
        ASSERT_LE(t.count, 3u);
        ASSERT_EQ(t.headerBytes, 2u);
      }
    } else {
      // The palette encoder's mode 1 writes one-byte tokens of at most 32.
      ASSERT_LE(t.count, 32u);
      ASSERT_EQ(t.headerBytes, 1u);
    }
  }
}

class RandomImages : public ::testing::Test {
 protected:
  // A fixed seed makes every drawn image, and so every failure, repeatable.
  std::mt19937 rng{20260313};
  // Returns a value in [0, n - 1]; n must be at least 1.
  uint32_t Next(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); }

  // Rows made of runs of random length, drawn from a palette of `colours`
  // values, so repeats, literals and long runs all occur.
  void Fill(TestBitmap& img, uint32_t colours) {
    std::vector<uint32_t> palette(colours);
    // Draws can repeat, so an image may end with fewer distinct colours than asked; the test
    // counts them itself.
    for (auto& c : palette) c = img.bmp.bmBitsPixel == 16 ? Next(0x10000) : Next(0x1000000);
    if (img.bmp.bmBitsPixel == 1) palette = {0, 1};
    // Lengths of 63, 64 and 65 straddle the one-byte count limit, and 1 appears twice to make
    // single pixels more common.
    const uint32_t lengths[] = {1, 1, 2, 3, 4, 5, 63, 64, 65, 100};
    // left and value carry over from row to row, so runs cross row ends.
    uint32_t left = 0, value = 0;
    for (int32_t y = 0; y < img.bmp.bmHeight; ++y)
      for (int32_t x = 0; x < img.bmp.bmWidth; ++x) {
        if (left == 0) {
          left = lengths[Next(10)];
          value = palette[Next(static_cast<uint32_t>(palette.size()))];
        }
        --left;
        img.SetPixel(x, y, value);
      }
  }
};

TEST_F(RandomImages, CompressMorvaRoundTripsEverySourceDepth) {
  for (uint16_t bpp : {1, 16, 24, 32}) {
    for (uint32_t colours : {1u, 2u, 3u, 40u, 256u, 400u, 5000u}) {
      for (int round = 0; round < 3; ++round) {
        const int32_t w = 1 + static_cast<int32_t>(Next(90)), h = 1 + static_cast<int32_t>(Next(40));
        TestBitmap img(w, h, bpp);
        // Filled before Fill, so the padding keeps 0xC3 and any read of padding would change the
        // output.
        std::fill(img.bits.begin(), img.bits.end(), 0xC3);  // noise in the row padding
        Fill(img, colours);
        std::vector<uint16_t> expected;
        // Distinct expected colours in order of first appearance, the order the type 4 palette and
        // the two type 3 colours must follow.
        std::vector<uint16_t> firstSeen;
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            expected.push_back(Expected565(img, x, y));
            if (std::find(firstSeen.begin(), firstSeen.end(), expected.back()) == firstSeen.end()) {
              firstSeen.push_back(expected.back());
            }
          }
        for (int mode : {0, 1}) {
          SCOPED_TRACE(testing::Message() << bpp << " bpp, " << colours << " colours, " << w << "x" << h
                                          << ", mode " << mode);
          PadImage out;
          ASSERT_EQ(vx::commands::CompressMorva(out, img.bmp, mode), 0);
          // A 1 bpp source, or exactly two colours, gives type 3; up to 256 colours, one included,
          // gives type 4; more gives type 2. So 400 colours drawn on a 5 by 3 image still give
          // type 4.
          const int type = bpp == 1 || firstSeen.size() == 2 ? 3 : firstSeen.size() <= 256 ? 4 : 2;
          ASSERT_EQ(out.type, type);
          const Decoded d = Decode(out, expected.size());
          ASSERT_EQ(d.pixels, expected);
          CheckTokens(d, type, mode);
          if (type == 4) {
            ASSERT_EQ(d.palette, firstSeen);
          }
          if (type == 3 && bpp != 1) {
            ASSERT_EQ(out.colour0, firstSeen[0]);
            ASSERT_EQ(out.colour1, firstSeen[1]);
          }
        }
      }
    }
  }
}

// Unit patterns that cost the most per unit in each mode; the encoders must
// size their output for them.
std::vector<Bytes> AwkwardUnitPatterns() {
  Bytes shortRunWorst, normalWorst, pairs;
  for (int k = 0; k < 200; ++k) {
    // a literal of one then a repeat of four: 9 bytes per 5 units in short-run mode
    shortRunWorst.push_back(static_cast<uint8_t>(2 * k));
    shortRunWorst.insert(shortRunWorst.end(), 4, static_cast<uint8_t>(2 * k + 1));
  }
  for (int k = 0; k < 100; ++k) {
    // a literal of 64 then a repeat of three: 68 bytes per 67 units in normal mode
    for (int i = 0; i < 64; ++i) normalWorst.push_back(static_cast<uint8_t>(i % 2 ? k : 255 - k));
    normalWorst.insert(normalWorst.end(), 3, 7);
  }
  for (int k = 0; k < 300; ++k) pairs.insert(pairs.end(), 2, static_cast<uint8_t>(k));
  // Plus the smallest inputs: one unit, an equal pair and an unequal pair.
  return {shortRunWorst, normalWorst, pairs, Bytes(1, 9), Bytes(2, 9), Bytes{1, 2}};
}

TEST_F(RandomImages, RunLengthEncodersRoundTripRandomAndAwkwardUnits) {
  std::vector<Bytes> inputs = AwkwardUnitPatterns();
  for (int round = 0; round < 40; ++round) {
    // From 1 to 3000 units over 1 to 4 values; odd rounds use runs of at most 5, even rounds runs
    // of up to 200.
    Bytes units(1 + Next(3000));
    const uint32_t alphabet = 1 + Next(4);
    for (size_t i = 0; i < units.size();) {
      const size_t run = std::min<size_t>(units.size() - i, 1 + Next(round % 2 ? 5 : 200));
      std::fill_n(units.begin() + static_cast<ptrdiff_t>(i), run, static_cast<uint8_t>(Next(alphabet)));
      i += run;
    }
    inputs.push_back(units);
  }
  for (const Bytes& units : inputs) {
    for (int mode : {0, 1}) {
      SCOPED_TRACE(testing::Message() << units.size() << " units, mode " << mode);
      // As palette indices.
      std::vector<uint16_t> palette(256);
      // The entries are distinct, so a wrong index shows up as a wrong pixel.
      for (size_t k = 0; k < palette.size(); ++k) palette[k] = static_cast<uint16_t>(0x8000 + 3 * k);
      PadImage p8;
      ASSERT_EQ(vx::commands::Compress8bpprle(p8, units, palette, mode), 0);
      Decoded d = Decode(p8, units.size());
      CheckTokens(d, 4, mode);
      for (size_t i = 0; i < units.size(); ++i) {
        ASSERT_EQ(d.pixels[i], palette[units[i]]);
      }

      // As pixel words.
      Bytes words;
      // The high byte is the unit xor 0x5A, so each unit value gives its own word.
      for (uint8_t u : units) words.insert(words.end(), {u, static_cast<uint8_t>(u ^ 0x5A)});
      PadImage p16;
      ASSERT_EQ(vx::commands::Compress16bpprle(p16, words, mode), 0);
      d = Decode(p16, units.size());
      CheckTokens(d, 2, mode);
      for (size_t i = 0; i < units.size(); ++i) {
        ASSERT_EQ(d.pixels[i], units[i] | ((units[i] ^ 0x5A) << 8));
      }

      // As packed 1-bit pixels: each unit becomes one packed byte.
      Bytes bits;
      // Each unit becomes eight pixels, most significant bit first, so the packed bytes equal the
      // units and no padding bits arise.
      for (uint8_t u : units)
        for (int b = 7; b >= 0; --b) bits.push_back((u >> b) & 1);
      PadImage p1;
      ASSERT_EQ(vx::commands::Compress1bpprle(p1, bits, 0x1111, 0x2222, mode), 0);
      d = Decode(p1, bits.size());
      CheckTokens(d, 3, mode);
      for (size_t i = 0; i < bits.size(); ++i) {
        ASSERT_EQ(d.pixels[i], bits[i] ? 0x2222 : 0x1111);
      }
    }
  }
}

TEST_F(RandomImages, AlignedRowsKeepEveryPixelAtItsShiftedPosition) {
  for (int round = 0; round < 60; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(Next(70)), h = 1 + static_cast<int32_t>(Next(6));
    const int x = static_cast<int>(Next(40));
    TestBitmap img(w, h, 1);
    for (auto& b : img.bits) b = static_cast<uint8_t>(Next(256));
    PadImage out;
    ASSERT_EQ(vx::commands::Convert1bppaligned(out, img.bmp, x), 0);
    const size_t s = static_cast<size_t>(x % 8);
    // Rows are shifted right by x % 8 bits. For w = 10 and x = 13, s = 5, the pixels take bits 5
    // to 14, and rowBytes = 14 / 8 + 1 = 2.
    const size_t rowBytes = (static_cast<size_t>(w) - 1 + s) / 8 + 1;
    ASSERT_EQ(out.data.size(), rowBytes * static_cast<size_t>(h));
    // The shift costs at most one byte more than the unshifted row needs.
    ASSERT_LE(rowBytes, (static_cast<size_t>(w) - 1) / 8 + 2);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = out.data.data() + rowBytes * static_cast<size_t>(y);
      for (size_t k = 0; k < s; ++k) {
        ASSERT_EQ((row[0] >> (7 - k)) & 1, 0) << "bits before the image are clear";
      }
      for (int32_t px = 0; px < w; ++px) {
        const size_t at = s + static_cast<size_t>(px);
        const int got = (row[at / 8] >> (7 - at % 8)) & 1;
        const int want = (img.Row(y)[px / 8] >> (7 - px % 8)) & 1;
        ASSERT_EQ(got, want) << "row " << y << " pixel " << px << " x " << x;
      }
    }
  }
}

}  // namespace
}  // namespace imgconv_test
