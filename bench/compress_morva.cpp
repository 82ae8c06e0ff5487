// CompressMorva on full-screen 24-bpp images: a screen-like one (flat areas,
// text-like strokes, few colours) and a photo-like one (gradients and noise).
// x_memcpy: its time against copying the same bytes (goal: at most 15).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "baseline.h"
#include "commands/image/compress_morva.h"

namespace {

using vx::commands::BITMAP;
using vx::commands::PadImage;

// Every image is 1280 x 800 at three bytes per pixel. A row is therefore 3840 bytes with nothing
// after its last pixel, and a whole image is 3,072,000 bytes, the figure reported as in_bytes.
constexpr int32_t kWidth = 1280, kHeight = 800;
constexpr int32_t kStride = kWidth * 3;

struct Image {
  std::vector<uint8_t> bits = std::vector<uint8_t>(static_cast<size_t>(kStride) * kHeight);
  // bmp describes bits and only gets its pointer in the constructor, so it stays valid only while
  // this Image's vector keeps its buffer.
  BITMAP bmp{0, kWidth, kHeight, kStride, 1, 24, nullptr};

  Image() { bmp.bmBits = bits.data(); }
  // Bytes are stored blue, green, red; pixel (2, 1) starts at offset 1 * 3840 + 2 * 3 = 3846.
  // There is no bounds check, so callers keep x and y inside the image.
  void Set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = bits.data() + static_cast<size_t>(y) * kStride + 3 * static_cast<size_t>(x);
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }
};

// A form on screen: title bar, panels, buttons, lines of "glyphs" drawn as
// short vertical and horizontal strokes in two ink colours.
const Image& ScreenLike() {
  // Built once on first use from a fixed seed, so every run compresses the same bytes and
  // out_bytes can be compared between runs.
  static const Image img = [] {
    Image im;
    std::mt19937 rng(7);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        // Background: a 60-row title bar across the top, a 240-pixel side panel below it, and
        // white elsewhere.
        if (y < 60) im.Set(x, y, 0x20, 0x40, 0x90);
        else if (x < 240) im.Set(x, y, 0xE8, 0xE8, 0xE8);
        else im.Set(x, y, 0xFF, 0xFF, 0xFF);
      }
    // Six 120 x 50 buttons, 150 pixels apart; the last spans x 1050 to 1169.
    for (int b = 0; b < 6; ++b)
      for (int32_t y = 700; y < 750; ++y)
        for (int32_t x = 300 + b * 150; x < 420 + b * 150; ++x) im.Set(x, y, 0x30, 0x90, 0x30);
    for (int32_t line = 0; line < 30; ++line) {
      const int32_t top = 90 + line * 20;
      int32_t x = 270 + static_cast<int32_t>(rng() % 40);
      while (x < 1200) {
        const int32_t glyph = 6 + static_cast<int32_t>(rng() % 6);
        const bool grey = rng() % 5 == 0;
        const uint8_t ink = grey ? 0x80 : 0x10;
        for (int32_t s = 0; s < 3; ++s) {
          const int32_t sx = x + static_cast<int32_t>(rng() % static_cast<uint32_t>(glyph));
          for (int32_t y = top; y < top + 12; ++y) im.Set(sx, y, ink, ink, ink);
        }
        const int32_t hy = top + static_cast<int32_t>(rng() % 12);
        for (int32_t sx = x; sx < x + glyph; ++sx) im.Set(sx, hy, ink, ink, ink);
        x += glyph + 2 + (rng() % 7 == 0 ? 8 : 0);
      }
    }
    return im;
  }();
  return img;
}

// Smooth colour gradients with sensor noise.
const Image& PhotoLike() {
  static const Image img = [] {
    Image im;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> noise(-6, 6);
    auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        // Each channel ramps from 0 to 254: red across, green down, blue along the diagonal. At x
        // = 640, red is 640 * 255 / 1280 = 127 before noise of up to 6 either way, clamped to
        // 0..255.
        const int r = x * 255 / kWidth, g = y * 255 / kHeight, b = (x + y) * 255 / (kWidth + kHeight);
        im.Set(x, y, clamp(r + noise(rng)), clamp(g + noise(rng)), clamp(b + noise(rng)));
      }
    return im;
  }();
  return img;
}

void Run(benchmark::State& state, const Image& img) {
  PadImage out;
  vxbench::LoopTimer timer;
  for (auto _ : state) {
    // out is reused by every iteration.
    if (vx::commands::CompressMorva(out, img.bmp, 0) != 0) state.SkipWithError("CompressMorva failed");
    benchmark::DoNotOptimize(out.data.data());
  }
  const double ns = timer.NanosPerIteration(state);
  // The memcpy baseline runs after the loop: 20 copies per round, best of five rounds, measured in
  // thread CPU time like the loop.
  std::vector<uint8_t> copy(img.bits.size());
  const double copyNs = vxbench::BestNanosPerCall(
      [&] {
        std::memcpy(copy.data(), img.bits.data(), copy.size());
        benchmark::ClobberMemory();
      },
      20);
  vxbench::ReportRatio(state, "memcpy", ns, copyNs);
  state.counters["out_bytes"] = static_cast<double>(out.length());
  state.counters["type"] = out.type;
  // The parameter is reported only when type is 4, otherwise 0.
  state.counters["palette"] = out.type == 4 ? out.parameter : 0;
  state.counters["in_bytes"] = static_cast<double>(img.bits.size());
}

void BM_CompressMorva_ScreenLike(benchmark::State& state) { Run(state, ScreenLike()); }
void BM_CompressMorva_PhotoLike(benchmark::State& state) { Run(state, PhotoLike()); }

BENCHMARK(BM_CompressMorva_ScreenLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressMorva_PhotoLike)->Unit(benchmark::kMillisecond);

}  // namespace
