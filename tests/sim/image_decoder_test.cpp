// The pad's image decoders against an independent encoder, every encoding
// and token form, plus the malformed inputs a decoder must refuse.
#include <gtest/gtest.h>

#include "image_decoder.h"
#include "image_wire.h"

using namespace simtest;

namespace {

constexpr uint16_t W = 0xFFFF, K = 0x0000, R = 0xF800, G = 0x07E0, B = 0x001F;

std::vector<uint16_t> Decode(const vxsim::ImageHeader& h, const Bytes& data, std::string* err = nullptr) {
  std::vector<uint16_t> px;
  std::string e;
  EXPECT_TRUE(vxsim::DecodeImage(h, data.data(), data.size(), px, &e)) << e;
  if (err) *err = e;
  return px;
}

TEST(SimImageDecoder, AlignedRowsFollowTheBitOffset) {
  // 9 pixels wide, 2 rows: row 0 alternates from black, row 1 all black.
  std::vector<uint16_t> want = {K, W, K, W, K, W, K, W, K, K, K, K, K, K, K, K, K, K};
  struct Case {
    int32_t x;
    Bytes data;
  };
  const Case cases[] = {
      {0, {0xAA, 0x80, 0xFF, 0x80}},              // s = 0: bytes 0..1 per row
      {8, {0xAA, 0x80, 0xFF, 0x80}},              // x mod 8 = 0 too
      {5, {0x05, 0x54, 0x07, 0xFC}},              // s = 5: (9 - 1 + 5) / 8 + 1 = 2 bytes per row
      {7, {0x01, 0x55, 0x01, 0xFF}},              // s = 7: pixel 0 in the last bit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("x = " + std::to_string(c.x));
    EXPECT_EQ(Decode({0, 2, 9, 2, c.x}, c.data), want);
  }
}

TEST(SimImageDecoder, RunLengthEncodingsRoundTrip) {
  // 70 x 5 pixels: long runs, short runs, isolated pixels.
  std::vector<uint16_t> colourPx;
  std::vector<uint8_t> twoIdx;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 70; ++x) {
      bool ink = (y == 2) || (x % 7 == 0) || (x > 40 && x < 45);
      twoIdx.push_back(ink ? 1 : 0);
      colourPx.push_back(ink ? (x % 3 == 0 ? R : (x % 3 == 1 ? G : B)) : W);
    }
  // Palette in order of first appearance.
  std::vector<uint16_t> palette;
  std::vector<uint8_t> palIdx;
  for (uint16_t c : colourPx) {
    auto it = std::find(palette.begin(), palette.end(), c);
    if (it == palette.end()) {
      palette.push_back(c);
      it = palette.end() - 1;
    }
    palIdx.push_back(static_cast<uint8_t>(it - palette.begin()));
  }
  std::vector<uint16_t> twoPx;
  for (uint8_t i : twoIdx) twoPx.push_back(i ? K : W);

  for (int mode : {0, 1}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Bytes t3 = RleBytes(PackBits(twoIdx), mode);
    EXPECT_EQ(Decode({3, W | (static_cast<uint32_t>(K) << 16), 70, 5, 0}, t3), twoPx);

    Bytes t4;
    for (uint16_t c : palette) {
      t4.push_back(static_cast<uint8_t>(c));
      t4.push_back(static_cast<uint8_t>(c >> 8));
    }
    Bytes runs = RleBytes(Bytes(palIdx.begin(), palIdx.end()), mode);
    t4.insert(t4.end(), runs.begin(), runs.end());
    EXPECT_EQ(Decode({4, static_cast<uint32_t>(palette.size()), 70, 5, 0}, t4), colourPx);

    EXPECT_EQ(Decode({2, 0, 70, 5, 0}, Rle16(colourPx, mode == 0 ? 32767 : 64)), colourPx);
  }
}

TEST(SimImageDecoder, LongRunsAndTwoColourRoles) {
  // 100 equal bytes as one two-byte repeat token (0xC0 0x64) expand to 800 pixels.
  std::vector<uint16_t> px = Decode({3, R | (static_cast<uint32_t>(B) << 16), 100, 8, 0}, {0xC0, 0x64, 0x0F});
  ASSERT_EQ(px.size(), 800u);
  for (size_t i = 0; i < px.size(); ++i) EXPECT_EQ(px[i], (i % 8) < 4 ? R : B) << i;
  // A single-colour image: palette of one, one repeat.
  EXPECT_EQ(Decode({4, 1, 10, 1, 0}, {0x1F, 0x00, 0x8A, 0x00}), std::vector<uint16_t>(10, B));
  // Zero-length literal tokens (chunk padding) are skipped.
  EXPECT_EQ(Decode({2, 0, 2, 1, 0}, {0, 0, 2, 0, 0x1F, 0, 0xE0, 0x07}), (std::vector<uint16_t>{B, G}));
}

TEST(SimImageDecoder, RefusesMalformedData) {
  struct Case {
    const char* what;
    vxsim::ImageHeader h;
    Bytes data;
  };
  const Case cases[] = {
      {"unknown type", {5, 0, 2, 2, 0}, {0x00}},
      {"palette index beyond the palette", {4, 2, 4, 1, 0}, {0, 0, 0xFF, 0xFF, 0x84, 0x02}},
      {"empty palette", {4, 0, 4, 1, 0}, {0x84, 0x00}},
      {"data ends early", {2, 0, 4, 4, 0}, {0x02, 0x80, 0x00, 0x00}},
      {"image larger than any display", {2, 0, 100000, 100000, 0}, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> px;
    std::string err;
    EXPECT_FALSE(vxsim::DecodeImage(c.h, c.data.data(), c.data.size(), px, &err)) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
  }
}

}  // namespace
