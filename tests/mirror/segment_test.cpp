// Cutting a page into the rectangles that hold content.
#include <gtest/gtest.h>

#include "controller/display/segment_bitmap.h"
#include "controller/status.h"
#include "picture.h"

namespace vx::controller {
namespace {

using platform::Rect;
using test::Picture;

Picture WithBlobs(int w, int h, const std::vector<Rect>& blobs) {
  Picture p = Picture::Solid(w, h, 0xFFFFFF);
  for (const Rect& b : blobs) {
    for (int y = b.top; y < b.bottom; ++y) {
      for (int x = b.left; x < b.right; ++x) p.Set(x, y, 0x000000);
    }
  }
  return p;
}

TEST(SegmentBitmapTest, ContentSeparatedByBlankRowsBecomesBands) {
  std::vector<Rect> blobs, expected;
  for (int i = 0; i < 8; ++i) {
    blobs.push_back(Rect{10 + i, 30 * i, 20 + i, 30 * i + 5});
    // A piece wider than a column is widened to the whole page.
    expected.push_back(Rect{0, 30 * i, 64, 30 * i + 5});
  }
  const Picture page = WithBlobs(64, 240, blobs);
  std::vector<Rect> out;
  EXPECT_EQ(SegmentBitmap(&page.bmp, 64, 240, &out), 8);
  EXPECT_EQ(out, expected);
}

TEST(SegmentBitmapTest, TooFewPiecesHalveTheBandUntilTheWholePage) {
  // Two pieces at every band width: in the end the page goes whole.
  const Picture page = WithBlobs(64, 100, {{10, 10, 20, 20}, {40, 60, 50, 70}});
  std::vector<Rect> out;
  EXPECT_EQ(SegmentBitmap(&page.bmp, 64, 100, &out), 1);
  EXPECT_EQ(out, (std::vector<Rect>{{0, 0, 64, 100}}));

  // A band width that does not divide the page, or another depth: whole.
  out.clear();
  EXPECT_EQ(SegmentBitmap(&page.bmp, 48, 100, &out), 1);
  const Picture mono(64, 10, 1);
  out.clear();
  EXPECT_EQ(SegmentBitmap(&mono.bmp, 64, 10, &out), 1);
  EXPECT_EQ(out, (std::vector<Rect>{{0, 0, 64, 10}}));
}

TEST(SegmentBitmapTest, Refusals) {
  const Picture page = Picture::Solid(8, 8, 0xFFFFFF);
  std::vector<Rect> out;
  EXPECT_EQ(SegmentBitmap(nullptr, 64, 10, &out), kCtlNullPointer);
  EXPECT_EQ(SegmentBitmap(&page.bmp, 64, 10, nullptr), kCtlNullPointer);
  out.push_back(Rect{});
  EXPECT_EQ(SegmentBitmap(&page.bmp, 64, 10, &out), kCtlInvalidArgument);
}

}  // namespace
}  // namespace vx::controller
