// VXRSACreateHashedImage: canvases per model, the content description, the
// background rule and the hash over the pad-format rows.
#include <gtest/gtest.h>

#include "VXPadLib.h"
#include "crypto/bio_block_encoder.h"
#include "platform/codecs/image_codec.h"
#include "platform/hash.h"
#include "sigdata/image_encoder.h"
#include "sigdata/vx_bitmap.h"

namespace {

// First asks for the size with a null buffer, then fills a buffer of that size. A negative code
// from the query is returned without making the second call.
template <typename Call>
int TwoCalls(Call call, std::vector<uint8_t>* out) {
  int size = 0;
  int rc = call(nullptr, &size);
  if (rc < 0) return rc;
  out->assign(static_cast<size_t>(size), 0);
  return call(out->data(), &size);
}

// Empty content is passed as a null pointer with length 0.
int Hashed(int model, const std::vector<uint8_t>& content, int colour, int options, std::vector<uint8_t>* out) {
  return TwoCalls(
      [&](BYTE* b, int* s) {
        return VXRSACreateHashedImage(b, s, model, content.empty() ? nullptr : content.data(),
                                      static_cast<int>(content.size()), colour, options);
      },
      out);
}

// Content: flags, count, then (x, y, file) per image.
std::vector<uint8_t> Content(uint8_t flags, const std::vector<std::tuple<int, int, std::vector<uint8_t>>>& images) {
  // One flags byte and three zero bytes come first, so the count starts at offset 4. Each file
  // follows its x, y and byte length.
  std::vector<uint8_t> c = {flags, 0, 0, 0};
  vxtest::Le32(c, static_cast<uint32_t>(images.size()));
  for (const auto& [x, y, file] : images) {
    vxtest::Le32(c, static_cast<uint32_t>(x));
    vxtest::Le32(c, static_cast<uint32_t>(y));
    vxtest::Le32(c, static_cast<uint32_t>(file.size()));
    c.insert(c.end(), file.begin(), file.end());
  }
  return c;
}

std::vector<uint8_t> BlackSquarePng(int side) {
  auto bmp = vx::sigdata::VXBitmap::Create(side, side, 24, 0x000000);
  std::vector<uint8_t> file;
  vx::sigdata::EncodeImageToMemory(bmp, file, vx::sigdata::kImagePng, 24);
  return file;
}

class HashedImage : public ::testing::Test {
 protected:
  // Calls VXControlExit after every test.
  void TearDown() override { VXControlExit(); }
};

TEST_F(HashedImage, CanvasPerModelAndHashOverThePadRows) {
  struct Case {
    int model, width, height, bpp;
  } cases[] = {{1, 320, 160, 1},   {6, 320, 200, 1},    {11, 640, 480, 24},
               {16, 800, 480, 24}, {22, 1280, 800, 24}, {33, 768, 1366, 24}};
  const auto content = Content(1, {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    std::vector<uint8_t> rows, bmp, sha256, sha1;
    // Option 3 returns the rows, 1 a SHA-256, 0 a SHA-1 and 4 a decodable image, as the checks
    // below show.
    ASSERT_EQ(Hashed(c.model, content, 0, 3, &rows), 0);
    // The row size is derived from the total. The bounds allow up to 31 padding bits per row:
    // model 1 is 320 × 1 bits, which gives 40 bytes.
    const size_t rowBytes = rows.size() / c.height;
    ASSERT_EQ(rows.size() % c.height, 0u);
    EXPECT_GE(rowBytes * 8, size_t(c.width * c.bpp));
    EXPECT_LT(rowBytes * 8, size_t(c.width * c.bpp) + 32);
    // White everywhere: no bit set on 1 bpp, 0xFF bytes on colour.
    const uint8_t white = c.bpp == 1 ? 0x00 : 0xFF;
    EXPECT_EQ(rows[0], white);
    EXPECT_EQ(rows[rows.size() / 2], white);
    ASSERT_EQ(Hashed(c.model, content, 0, 1, &sha256), 0);
    // The SHA-256 must cover exactly the rows that option 3 returns.
    EXPECT_EQ(sha256, vxtest::Digest(2, rows.data(), rows.size()));
    ASSERT_EQ(Hashed(c.model, content, 0, 0, &sha1), 0);
    EXPECT_EQ(sha1.size(), 20u);
    ASSERT_EQ(Hashed(c.model, content, 0, 4, &bmp), 0);
    vx::platform::DecodedImage img;
    ASSERT_EQ(vx::platform::DecodeImage(bmp.data(), bmp.size(), img), vx::platform::CodecStatus::kOk);
    EXPECT_EQ(img.width, c.width);
    EXPECT_EQ(img.height, c.height);
  }
}

TEST_F(HashedImage, BackgroundColourAndImagesChangeTheRows) {
  std::vector<uint8_t> rows;
  // Colour model: the colour argument unless bit 0 asks for white.
  ASSERT_EQ(Hashed(15, Content(0, {}), 0x0000FF, 3, &rows), 0);
  // With flags 0, the first pixel takes the colour argument. With flags 1, the next call gives
  // white despite the same colour.
  EXPECT_EQ(std::vector<uint8_t>(rows.begin(), rows.begin() + 3), (std::vector<uint8_t>{0x00, 0x00, 0xFF}));
  ASSERT_EQ(Hashed(15, Content(1, {}), 0x0000FF, 3, &rows), 0);
  EXPECT_EQ(std::vector<uint8_t>(rows.begin(), rows.begin() + 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
  // A black square at (10, 20).
  const auto square = BlackSquarePng(4);
  ASSERT_EQ(Hashed(15, Content(1, {{10, 20, square}}), 0, 3, &rows), 0);
  // Model 15 is 480 rows high.
  const size_t rowBytes = rows.size() / 480;
  // The square covers x 10 to 13 and y 20 to 23 at three bytes per pixel. Row 24 and column 9 lie
  // outside it and stay white.
  EXPECT_EQ(rows[20 * rowBytes + 10 * 3], 0x00);
  EXPECT_EQ(rows[23 * rowBytes + 13 * 3 + 2], 0x00);
  EXPECT_EQ(rows[24 * rowBytes + 10 * 3], 0xFF);
  EXPECT_EQ(rows[20 * rowBytes + 9 * 3], 0xFF);
  // On a monochrome model the square's pixels are set bits.
  ASSERT_EQ(Hashed(2, Content(0, {{8, 1, square}}), 0, 3, &rows), 0);
  const size_t monoRow = rows.size() / 160;
  // On model 2, pixels x 8 to 11 are the top four bits of byte 1, which gives 0xF0 in row 1. Row 0
  // stays clear even with flags 0.
  EXPECT_EQ(rows[1 * monoRow + 1], 0xF0);
  EXPECT_EQ(rows[0], 0x00);
  // Different content, different hash.
  std::vector<uint8_t> a, b;
  ASSERT_EQ(Hashed(21, Content(1, {{0, 0, square}}), 0, 1, &a), 0);
  ASSERT_EQ(Hashed(21, Content(1, {{1, 0, square}}), 0, 1, &b), 0);
  // Moving the square by one pixel changes the hash.
  EXPECT_NE(a, b);
}

TEST_F(HashedImage, RefusesUnknownModelsOptionsAndBrokenContent) {
  std::vector<uint8_t> out;
  const auto content = Content(1, {});
  // Models 7 and 0 are refused with -3, as are options above 4 and negative options. Content too
  // short for the flags and count gives -1.
  EXPECT_EQ(Hashed(7, content, 0, 1, &out), -3);
  EXPECT_EQ(Hashed(0, content, 0, 1, &out), -3);
  EXPECT_EQ(Hashed(21, content, 0, 5, &out), -3);
  EXPECT_EQ(Hashed(21, content, 0, -1, &out), -3);
  EXPECT_EQ(Hashed(21, {}, 0, 1, &out), -1);
  EXPECT_EQ(Hashed(21, {1, 0, 0}, 0, 1, &out), -1) << "no room for the count";
  // A null size pointer gives -1, even with valid content.
  EXPECT_EQ(VXRSACreateHashedImage(nullptr, nullptr, 21, content.data(), static_cast<int>(content.size()), 0, 1),
            -1);
  auto truncated = Content(1, {{0, 0, BlackSquarePng(4)}});
  truncated.pop_back();
  // A truncated embedded file, a file that is not an image, and a byte after the last image each
  // give -3.
  EXPECT_EQ(Hashed(21, truncated, 0, 1, &out), -3);
  auto notAnImage = Content(1, {{0, 0, std::vector<uint8_t>(20, 0x42)}});
  EXPECT_EQ(Hashed(21, notAnImage, 0, 1, &out), -3);
  auto trailing = content;
  trailing.push_back(0);
  EXPECT_EQ(Hashed(21, trailing, 0, 1, &out), -3);
}

TEST_F(HashedImage, SignPasswordLengthIsKeptAsGiven) {
  EXPECT_EQ(VXRSAGetSignPasswordLength(), 0);
  VXRSASetSignPasswordLength(7);
  EXPECT_EQ(VXRSAGetSignPasswordLength(), 7);
  // The call stores 40 without complaint.
  VXRSASetSignPasswordLength(40);  // checked only when a key is generated
  EXPECT_EQ(VXRSAGetSignPasswordLength(), 40);
}

}  // namespace
