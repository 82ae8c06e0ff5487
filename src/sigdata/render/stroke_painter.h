#pragma once
// Paints the strokes of a signature as chains of filled discs, one per
// pixel of path, whose diameter follows the pen pressure.
#include <cstdint>

#include "sigdata/sign_data_params.h"

namespace vx::sigdata {

// Where the discs go (a canvas, or a recorder in tests). Colours 0x00BBGGRR.
class DiscSink {
 public:
  virtual ~DiscSink() = default;
  // A filled circle of the given diameter centred on (cx, cy).
  virtual void Disc(double cx, double cy, double diameter, uint32_t colour) = 0;
};

struct StrokePen {
  int penWidth = 0;            // 0: pressure with shading; >= 1 fixed; < 0 -width with shading
  bool pressureWidth = false;  // scale a non-zero width with pressure
  uint32_t colour = 0;         // 0x00BBGGRR
};

// Smooths a copy of params.Points stroke by stroke and paints it at
// (x * scale + offsetX, y * scale + offsetY). Throws CVXError from the smoother.
void PaintStrokes(DiscSink& sink, const SignDataParams& params, double offsetX, double offsetY,
                  const StrokePen& pen, double scale);

// Averaging window for a sample rate: round(2 * rate / 125).
int SmoothPointsFor(double sampleRate);

}  // namespace vx::sigdata
