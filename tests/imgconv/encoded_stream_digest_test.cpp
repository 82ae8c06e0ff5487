// The exact bytes CompressMorva sends for images of every kind: pads in the
// field take these streams, and the encoders are tuned for speed, so any
// change in where a run or a literal starts must show up here, not on a pad.
// Each case is pinned by a digest of the stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>

#include "commands/image/compress_morva.h"
#include "test_support.h"

namespace imgconv_test {
namespace {

using vx::commands::PadImage;

uint64_t Fnv1a(const Bytes& data) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : data) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

// A picture as a function of (x, y) giving 0xRRGGBB (a 565 word at 16 bpp).
using Picture = std::function<uint32_t(int32_t, int32_t)>;

// A form on screen: a title bar, a grey side panel, a white page with short
// dark strokes and a few grey ones.
uint32_t Screen(int32_t x, int32_t y) {
  if (y < 12) return 0x204090;
  if (x < 40) return 0xE8E8E8;
  const uint32_t cell = static_cast<uint32_t>((x / 7) * 131 + (y / 9) * 71);
  if ((y % 9 == 3 && cell % 3 == 0) || (x % 7 == 2 && cell % 5 == 1)) return cell % 11 == 0 ? 0x808080 : 0x101010;
  return 0xFFFFFF;
}

// Gradients with noise: more than 256 colours, almost no runs.
uint32_t Photo(int32_t x, int32_t y) {
  uint32_t n = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
  n ^= n >> 13;
  const uint32_t r = (static_cast<uint32_t>(x) * 2 + (n & 7)) & 0xFF;
  const uint32_t g = (static_cast<uint32_t>(y) * 3 + ((n >> 3) & 7)) & 0xFF;
  const uint32_t b = (static_cast<uint32_t>(x + y) + ((n >> 6) & 7)) & 0xFF;
  return (r << 16) | (g << 8) | b;
}

// Runs of 1 to 5 pixels of a few colours: pairs, triples and literals that
// end just before three equal pixels, in every alignment.
uint32_t ShortRuns(int32_t x, int32_t y) {
  const uint32_t i = static_cast<uint32_t>(y * 997 + x);
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x070308, 0xFFFFFF};
  const uint32_t k = (i / (1 + (i / 5) % 5)) % 5;
  return colours[k];
}

// One colour over almost everything, so runs pass the longest a token
// carries; a noisy band in the middle pushes the colour count past 256
// when `noisy`.
Picture LongRuns(bool noisy) {
  return [noisy](int32_t x, int32_t y) -> uint32_t {
    if (noisy && y == 50) return Photo(x, y) | 0x010101;
    return y < 90 ? 0x336699 : y < 95 ? 0x000000 : 0xFFFFFF;
  };
}

// Two colours: the 1-bit encoding.
uint32_t TwoColours(int32_t x, int32_t y) { return ((x / 3 + y / 2) % 4 == 0 || x % 17 == 0) ? 0xC00000 : 0xFFFFFF; }

struct Case {
  const char* name;
  int32_t width, height;
  uint16_t bpp;
  int32_t stride;  // -1: rows padded to 4 bytes
  Picture picture;
  int32_t type;
  uint64_t digest[2];  // mode 0, mode 1
};

TEST(CompressMorvaStream, BytesStayExactlyAsSent) {
  const Case cases[] = {
      {"screen, 24 bpp", 333, 121, 24, -1, Screen, 4, {0xd07662ecf74a8cc8ull, 0x5dd71aaf6907215eull}},
      {"screen, 32 bpp", 331, 97, 32, -1, Screen, 4, {0x9cfffd1640293c0bull, 0x1e50bc0db195e49eull}},
      {"screen, 24 bpp, wide stride", 301, 40, 24, 1000, Screen, 4, {0x9ee1c0eab385c4dull, 0x9bc1be4c9f616f4ull}},
      {"photo, 24 bpp", 257, 83, 24, -1, Photo, 2, {0x4c03af2b4c0813abull, 0xa5603cd5cc86ca7ull}},
      {"photo, 32 bpp", 255, 64, 32, -1, Photo, 2, {0x48e03ad4d11da77eull, 0x37763b868f32a49eull}},
      {"photo, 16 bpp", 199, 50, 16, -1, Photo, 2, {0x8aa88412d7dfb3c4ull, 0x885aa0ac57901848ull}},
      {"short runs, 24 bpp", 203, 77, 24, -1, ShortRuns, 4, {0x86c9fcb9388d43f9ull, 0x86c9fcb9388d43f9ull}},
      {"short runs, 16 bpp", 203, 77, 16, -1, ShortRuns, 4, {0xc2c28865cdc4a6daull, 0xc2c28865cdc4a6daull}},
      {"long runs", 1000, 100, 24, -1, LongRuns(false), 4, {0x837f6c50a97f1e96ull, 0xc8f6c24746bd8e10ull}},
      {"long runs, many colours", 1000, 100, 24, -1, LongRuns(true), 2, {0x2f2d98784500852bull, 0x31ff0ab2b720a7e5ull}},
      {"two colours, odd width", 77, 31, 24, -1, TwoColours, 3, {0xa8dd789bb6fd8f1eull, 0x8f7086d53f421f5dull}},
  };
  for (const Case& c : cases) {
    TestBitmap img(c.width, c.height, c.bpp, c.stride);
    std::fill(img.bits.begin(), img.bits.end(), 0x5A);  // row padding that must not count
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        uint32_t v = c.picture(x, y);
        if (c.bpp == 16) v = ((v >> 8) & 0xF800) | ((v >> 5) & 0x07E0) | ((v >> 3) & 0x1F);
        img.SetPixel(x, y, v);
      }
    for (int mode : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode);
      PadImage out;
      ASSERT_EQ(vx::commands::CompressMorva(out, img.bmp, mode), 0);
      EXPECT_EQ(out.type, c.type);
      EXPECT_EQ(Fnv1a(out.data), c.digest[mode]) << std::hex << "0x" << Fnv1a(out.data) << " (" << std::dec
                                                 << out.data.size() << " bytes)";
    }
  }
}

}  // namespace
}  // namespace imgconv_test
