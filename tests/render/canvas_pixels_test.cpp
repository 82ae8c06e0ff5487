// The canvas hands back exactly the pixels it holds, at every row length
// (the conversion works on groups of pixels with a remainder).
#include <gtest/gtest.h>

#include <random>

#include "platform/canvas.h"

using vx::platform::Canvas;
using vx::platform::Dib;

TEST(CanvasPixels, PicturesDrawnComeBackByteForByte) {
  std::mt19937 rng(5);
  for (int width = 1; width <= 23; ++width) {
    SCOPED_TRACE(width);
    const int height = 3;
    Dib picture = Dib::Make(width, height, 24);
    for (int y = 0; y < height; ++y)
      for (int i = 0; i < 3 * width; ++i) picture.Row(y)[i] = static_cast<uint8_t>(rng());
    std::unique_ptr<Canvas> canvas = Canvas::Create(width, height, 0xFFFFFF);
    ASSERT_TRUE(canvas);
    canvas->DrawDib(picture, 0, 0, width, height, false);
    const Dib back = canvas->ToDib();
    ASSERT_EQ(back.width, width);
    ASSERT_EQ(back.height, height);
    for (int y = 0; y < height; ++y) {
      for (int i = 0; i < 3 * width; ++i) ASSERT_EQ(back.Row(y)[i], picture.Row(y)[i]) << "row " << y << " byte " << i;
      for (size_t i = 3 * static_cast<size_t>(width); i < back.stride; ++i) ASSERT_EQ(back.Row(y)[i], 0) << "row padding";
    }
  }
}
