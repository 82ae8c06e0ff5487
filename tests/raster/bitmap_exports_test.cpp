// VXCreateBitmap / VXDeleteBitmap through the public header.
#include <gtest/gtest.h>

#include <vector>

#include "VXPadLib.h"
#include "sigdata/vx_bitmap.h"

TEST(VXCreateBitmap, ArgumentTable) {
  const std::vector<uint8_t> pixels(4096, 0x5A);
  struct Case {
    int width, height, bpp, stride;
    bool withPixels;
    bool ok;
  };
  // Stride must be at least the packed row length of (width * bpp + 7) / 8 bytes. 10 pixels need
  // 30 bytes at 24 bpp, 40 at 32 bpp and 10 at 8 bpp, and 9 pixels at 1 bpp need 2, so strides of
  // 29 and 1 are refused. Depths 16, 4 and 0 are refused. The last case would need 100000 * 100000
  // * 4 bytes.
  const Case cases[] = {
      {10, 5, 24, 30, true, true},    // packed rows are enough
      {10, 5, 24, 32, true, true},
      {10, 5, 24, 29, true, false},   // stride below the row length
      {10, 5, 32, 40, true, true},
      {10, 5, 8, 10, true, true},
      {9, 5, 1, 2, true, true},
      {9, 5, 1, 1, true, false},
      {10, 5, 24, 30, false, false},  // no pixels
      {0, 5, 24, 30, true, false},
      {10, 0, 24, 30, true, false},
      {-1, 5, 24, 30, true, false},
      {10, 5, 16, 20, true, false},
      {10, 5, 4, 5, true, false},
      {10, 5, 0, 30, true, false},
      {10, 5, 24, -30, true, false},
      {100000, 100000, 32, 400000, true, false},  // too large
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " bpp " << c.bpp << " stride " << c.stride);
    HBITMAP h = VXCreateBitmap(c.width, c.height, c.bpp, c.stride, c.withPixels ? pixels.data() : nullptr);
    EXPECT_EQ(h != nullptr, c.ok);
    if (h) {
      const vx::sigdata::VXBitmap b = vx::sigdata::VXBitmap::FromHBitmap(h);
      EXPECT_EQ(b.Status(), 0);
      EXPECT_EQ(b.Width(), c.width);
      EXPECT_EQ(b.Height(), c.height);
      EXPECT_EQ(b.BitsPerPixel(), c.bpp);
    }
    // Refused cases pass nullptr here, which the delete test shows is ignored.
    VXDeleteBitmap_stdcall(h);
  }
}

TEST(VXCreateBitmap, KeepsTopDownRowsWithStride) {
  // 1 bpp, 3 rows with 2 bytes of stride each; a set bit is white.
  const uint8_t rows[6] = {0x80, 0xEE, 0x40, 0xEE, 0x20, 0xEE};
  HBITMAP h = VXCreateBitmap_stdcall(3, 3, 1, 2, rows);
  ASSERT_NE(h, nullptr);
  vx::sigdata::VXBitmap b = vx::sigdata::VXBitmap::FromHBitmap(h);
  // FromHBitmap gives the rows bottom-up, so FlipRows restores the order they were passed in. The
  // 0xEE padding bytes lie outside the 3-pixel rows.
  ASSERT_EQ(b.FlipRows(), 0);
  EXPECT_EQ(b.Row(0)[0], 0x80);
  EXPECT_EQ(b.Row(1)[0], 0x40);
  EXPECT_EQ(b.Row(2)[0], 0x20);
  VXDeleteBitmap(h);
}

TEST(VXDeleteBitmap, IgnoresNullAndStaleHandles) {
  const uint8_t px[3] = {1, 2, 3};
  HBITMAP h = VXCreateBitmap(1, 1, 24, 3, px);
  ASSERT_NE(h, nullptr);
  VXDeleteBitmap(h);
  VXDeleteBitmap(h);  // second free: ignored
  VXDeleteBitmap(nullptr);
  // An arbitrary value that VXCreateBitmap never returned is also ignored.
  VXDeleteBitmap(reinterpret_cast<HBITMAP>(0x1234));
}
