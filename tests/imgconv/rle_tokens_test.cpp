/*
 * Pins the exact bytes each run-length encoder writes for small hand-built inputs. Byte-token
 * splitting is checked through Compress8bpprle with an empty palette, so its output is only
 * tokens. Compress1bpprle is checked on pixels packed eight to a byte, and Compress16bpprle on
 * little-endian pixel words with word tokens. Each encoder runs in mode 0 and mode 1, and the
 * type, chunkLayout and parameter it records are checked as well.
 */
#include <gtest/gtest.h>

#include "commands/image/rle_encoders.h"
#include "test_support.h"

namespace imgconv_test {
namespace {

using vx::commands::Compress16bpprle;
using vx::commands::Compress1bpprle;
using vx::commands::Compress8bpprle;
using vx::commands::PadImage;

Bytes Repeat(size_t n, uint8_t v) { return Bytes(n, v); }
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Values wrap past 255, so even a counting run of 300 has no two equal neighbours.
Bytes Counting(size_t n, uint8_t start = 0) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(start + i);
  return out;
}

// Byte runs as the type-4 encoder writes them after an empty palette.
Bytes Rle8(const Bytes& units, int mode) {
  PadImage img;
  EXPECT_EQ(Compress8bpprle(img, units, {}, mode), 0);
  return img.data;
}

TEST(RunFinding, SplitsRunsAsTheTokenRulesSay) {
  struct Case {
    const char* name;
    Bytes units;
    Bytes mode0;
  };
  // In mode 0, a repeat needs three equal units, except that two equal units at the start of a
  // token become a repeat of two; a pair inside or at the end of a literal stays in it. Counts
  // above 63 take the two-byte form, and 16384 equal units split into 16383 and 1.
  const Case cases[] = {
      {"empty", {}, {}},
      {"one unit", {7}, {0x01, 7}},
      {"pair", {5, 5}, {0x82, 5}},
      {"two different", {1, 2}, {0x02, 1, 2}},
      {"pair inside a literal stays literal", {1, 2, 2, 3}, {0x04, 1, 2, 2, 3}},
      {"pair at the end stays in the literal", {1, 2, 1, 1}, {0x04, 1, 2, 1, 1}},
      {"literal stops before three equal", {1, 2, 2, 2}, {0x01, 1, 0x83, 2}},
      {"literal, repeat, last unit", {1, 2, 3, 3, 3, 4}, {0x02, 1, 2, 0x83, 3, 0x01, 4}},
      {"repeats of two back to back", {1, 1, 2, 2, 2, 3, 3}, {0x82, 1, 0x83, 2, 0x82, 3}},
      {"repeat then single", {9, 9, 9, 9, 4}, {0x84, 9, 0x01, 4}},
      {"repeat of 63", Repeat(63, 0xAB), {0xBF, 0xAB}},
      {"repeat of 64", Repeat(64, 0xAB), {0xC0, 0x40, 0xAB}},
      {"repeat of 100", Repeat(100, 0x11), {0xC0, 0x64, 0x11}},
      {"repeat of 16383", Repeat(16383, 0x22), {0xFF, 0xFF, 0x22}},
      {"repeat of 16384 in two chunks", Repeat(16384, 0x22), {0xFF, 0xFF, 0x22, 0xC0, 0x01, 0x22}},
      {"literal of 63", Counting(63), Concat({{0x3F}, Counting(63)})},
      {"literal of 64", Counting(64), Concat({{0x40, 0x40}, Counting(64)})},
      {"literal of 300", Counting(300), Concat({{0x41, 0x2C}, Counting(300)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rle8(c.units, 0), c.mode0);
  }
}

TEST(RunFinding, ShortRunModeOfThePaletteEncoderUsesOneByteTokensOfAtMost32) {
  // Short-run mode caps tokens at 32 with one-byte headers. So 100 equal units become 32, 32, 32
  // and 4, and a literal of 33 becomes 32 plus a single-unit literal holding the value 32.
  EXPECT_EQ(Rle8(Repeat(100, 0x11), 1), Bytes({0xA0, 0x11, 0xA0, 0x11, 0xA0, 0x11, 0x84, 0x11}));
  EXPECT_EQ(Rle8(Counting(33), 1), Concat({{0x20}, Counting(32), {0x01, 32}}));
  EXPECT_EQ(Rle8({1, 2, 2, 2}, 1), Bytes({0x01, 1, 0x83, 2}));
}

TEST(Compress1bpprle, PacksPixelsAndEncodesTheBytes) {
  // Pixels 1011000111 -> bytes 0xB1, 0xC0 (unused low bits 0): a literal of two.
  const Bytes ten = {1, 0, 1, 1, 0, 0, 0, 1, 1, 1};
  // 800 set pixels are 100 bytes of 0xFF.
  const Bytes run800(800, 1);
  // 72 set pixels and one clear: nine 0xFF bytes and a last 0x00.
  Bytes nine(73, 1);
  nine.back() = 0;
  Bytes mode1Run100;
  // The 1-bit encoder's short-run mode caps repeats at three in two-byte form: 100 bytes make 33
  // tokens of 3 plus one of 1.
  for (int i = 0; i < 33; ++i) mode1Run100.insert(mode1Run100.end(), {0xC0, 0x03, 0xFF});
  mode1Run100.insert(mode1Run100.end(), {0xC0, 0x01, 0xFF});

  struct Case {
    const char* name;
    Bytes pixels;
    Bytes mode0, mode1;
  };
  // Mode 1 writes a two-byte header even for a literal of two, as in 0x40 0x02, where mode 0
  // writes 0x02.
  const Case cases[] = {
      {"ten pixels", ten, {0x02, 0xB1, 0xC0}, {0x40, 0x02, 0xB1, 0xC0}},
      {"run of 100 bytes", run800, {0xC0, 0x64, 0xFF}, mode1Run100},
      // The last single unit is 0x01 and the byte in both modes.
      {"repeat then last unit", nine, {0x89, 0xFF, 0x01, 0x00},
       {0xC0, 0x03, 0xFF, 0xC0, 0x03, 0xFF, 0xC0, 0x03, 0xFF, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int mode : {0, 1}) {
      PadImage img;
      // The two colours are expected back unchanged in colour0 and colour1.
      ASSERT_EQ(Compress1bpprle(img, c.pixels, 0x1234, 0xABCD, mode), 0);
      EXPECT_EQ(img.data, mode == 0 ? c.mode0 : c.mode1) << "mode " << mode;
      EXPECT_EQ(img.type, 3);
      EXPECT_EQ(img.chunkLayout, 1);
      EXPECT_EQ(img.parameter, 2);
      EXPECT_EQ(img.colour0, 0x1234);
      EXPECT_EQ(img.colour1, 0xABCD);
    }
  }
  EXPECT_EQ(mode1Run100.size(), 34u * 3);
}

TEST(Compress8bpprle, StartsWithThePalette) {
  const uint16_t palette[] = {0xF800, 0x07E0, 0x001F};
  PadImage img;
  // The palette goes first as little-endian words. The three zeros then become repeat 0x83, and
  // the rest a literal of five whose trailing pair 2, 2 stays inside it. The parameter holds the
  // palette size.
  ASSERT_EQ(Compress8bpprle(img, Bytes{0, 0, 0, 1, 2, 1, 2, 2}, palette, 0), 0);
  EXPECT_EQ(img.type, 4);
  EXPECT_EQ(img.chunkLayout, 1);
  EXPECT_EQ(img.parameter, 3);
  EXPECT_EQ(img.data, Bytes({0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x83, 0x00, 0x05, 1, 2, 1, 2, 2}));
}

Bytes Words(std::initializer_list<uint16_t> words) {
  Bytes out;
  for (uint16_t w : words) out.insert(out.end(), {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)});
  return out;
}
Bytes RepeatWord(size_t n, uint16_t w) {
  Bytes out;
  for (size_t i = 0; i < n; ++i) out.insert(out.end(), {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)});
  return out;
}
Bytes CountingWords(size_t n) {
  Bytes out;
  // The high byte 0x70 keeps up to 256 such words distinct from each other.
  for (size_t i = 0; i < n; ++i) out.insert(out.end(), {static_cast<uint8_t>(i), 0x70});
  return out;
}

TEST(Compress16bpprle, WordTokensInBothModes) {
  struct Case {
    const char* name;
    Bytes pixels;
    Bytes mode0, mode1;
  };
  const Bytes seventy = CountingWords(70);
  const Bytes mixed = Words({0x1234, 0xABCD, 0xABCD, 0xABCD, 0x0001});
  // A literal of one, a repeat of three and a literal of one, with headers 0x0001, 0x8003 and
  // 0x0001.
  const Bytes mixedOut = Words({0x0001, 0x1234, 0x8003, 0xABCD, 0x0001, 0x0001});
  // Mode 1 caps word tokens at 64, so a run of 100 is 0x8040 then 0x8024 (36), and a literal of 70
  // is 64 then 6. In mode 0, 32768 equal words exceed the 15-bit count and split into 32767 and 1.
  // The odd trailing byte 0x77 is not a whole pixel and is dropped.
  const Case cases[] = {
      {"literal, repeat, last pixel", mixed, mixedOut, mixedOut},
      {"run of 100", RepeatWord(100, 0xF00F), Words({0x8064, 0xF00F}), Words({0x8040, 0xF00F, 0x8024, 0xF00F})},
      {"literal of 70", seventy, Concat({Words({70}), seventy}),
       Concat({Words({64}), CountingWords(64), Words({6}), Bytes(seventy.begin() + 128, seventy.end())})},
      {"run of 32768", RepeatWord(32768, 0x0102), Words({0xFFFF, 0x0102, 0x8001, 0x0102}), {}},
      {"odd trailing byte ignored", Concat({Words({5}), {0x77}}), Words({1, 5}), Words({1, 5})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int mode : {0, 1}) {
      // The 32768 case carries no mode 1 expectation.
      if (mode == 1 && c.mode1.empty()) continue;
      PadImage img;
      ASSERT_EQ(Compress16bpprle(img, c.pixels, mode), 0);
      EXPECT_EQ(img.data, mode == 0 ? c.mode0 : c.mode1) << "mode " << mode;
      EXPECT_EQ(img.type, 2);
      EXPECT_EQ(img.chunkLayout, 2);
      EXPECT_EQ(img.parameter, 0);
    }
  }
}

}  // namespace
}  // namespace imgconv_test
