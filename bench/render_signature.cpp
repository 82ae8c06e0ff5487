// A 2000-point signature rendered at 300 dpi (pressure-shaded, anti-aliased
// strokes, the usual export) and encoded as PNG. x_png_only: its time
// against encoding the finished canvas alone (goal: at most 2).
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/render/signature_sample.h"
#include "baseline.h"
#include "sigdata/image_encoder.h"
#include "sigdata/render/signature_renderer.h"

namespace {

void RenderAndEncodePng(benchmark::State& state, int penWidth, int32_t flags, bool withText = false) {
  // 250 is passed to SamplePad and 2000 points are added; params is built once, outside the loop.
  vx::sigdata::SignDataParams params = vx::test::SamplePad(250);
  vx::test::AddSampleSignature(params, 2000);
  vx::sigdata::RenderOptions options;
  options.resolution = 300;
  options.penWidth = penWidth;
  options.penColour = 0x802000;
  options.flags = flags;
  if (withText) options.text = u"14:03:27 - 13.12.2026";
  std::vector<uint8_t> png;
  // Thread CPU time from here to the end of the loop covers both rendering and encoding; png is
  // reused.
  vxbench::LoopTimer timer;
  for (auto _ : state) {
    const vx::sigdata::RenderedSignature r = vx::sigdata::RenderSignature(params, options);
    vx::sigdata::EncodeImageToMemory(r.bitmap, png, vx::sigdata::kImagePng, r.bitmap.BitsPerPixel(), r.inkColour);
    benchmark::DoNotOptimize(png.data());
  }
  const double ns = timer.NanosPerIteration(state);
  state.counters["png_bytes"] = static_cast<double>(png.size());
  // One more render, outside timing, gives the baseline the same canvas the loop encoded.
  const vx::sigdata::RenderedSignature canvas = vx::sigdata::RenderSignature(params, options);
  std::vector<uint8_t> alone;
  // 3 encodes per round, best of five rounds.
  const double encodeNs = vxbench::BestNanosPerCall(
      [&] {
        vx::sigdata::EncodeImageToMemory(canvas.bitmap, alone, vx::sigdata::kImagePng, canvas.bitmap.BitsPerPixel(),
                                         canvas.inkColour);
        benchmark::DoNotOptimize(alone.data());
      },
      3);
  // x_png_only is loop time divided by encode time; for example, 24 ms against 12 ms gives 2.
  vxbench::ReportRatio(state, "png_only", ns, encodeNs);
}

void BM_RenderSignaturePng_Shaded(benchmark::State& state) {
  RenderAndEncodePng(state, 0, vx::sigdata::kRenderAntiAlias);
}
// Pen width 3 without flags, against width 0 with anti-aliasing in the other two cases.
void BM_RenderSignaturePng_FixedPen(benchmark::State& state) { RenderAndEncodePng(state, 3, 0); }
void BM_RenderSignaturePng_FullCanvasWithText(benchmark::State& state) {
  // Adds kRenderKeepSize and a text line to the shaded case.
  RenderAndEncodePng(state, 0, vx::sigdata::kRenderAntiAlias | vx::sigdata::kRenderKeepSize, true);
}

}  // namespace

BENCHMARK(BM_RenderSignaturePng_Shaded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSignaturePng_FixedPen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSignaturePng_FullCanvasWithText)->Unit(benchmark::kMillisecond);
