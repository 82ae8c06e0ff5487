#include "sigdata/render/stroke_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sigdata/render/signature_bounds.h"
#include "sigdata/render/stroke_smoother.h"

namespace vx::sigdata {
namespace {

// Pressure units per inch of sensor resolution at which the widest pen
// (weight 50) is one sensor unit wide.
constexpr double kPenUnitDivisor = 1365.6917826201102;

uint32_t Shade(uint32_t colour, double a) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int c = static_cast<int>((colour >> shift) & 0xFF);
    const int v = c + static_cast<int>(std::floor((255 - c) * a + 0.5));
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

// The smoothed points: split into strokes at zero-pressure points.
std::vector<SignPoint> SmoothedCopy(const SignDataParams& params) {
  int n = SmoothPointsFor(params.SampleRate);
  std::vector<SignPoint> pts;
  if (n == 1) {
    // Too few samples to average: every point counts four times.
    pts.reserve(params.Points.size() * 4);
    for (const SignPoint& p : params.Points) pts.insert(pts.end(), 4, p);
    n = 4;
  } else {
    pts = params.Points;
  }
  size_t start = 0;
  for (size_t i = 1; i <= pts.size(); ++i) {
    if (i == pts.size() || pts[i].pressure == 0) {
      SmoothStroke(&pts[start], static_cast<int>(i - start), n, params.SampleRate);
      pts[start].pressure = 0;
      start = i;
    }
  }
  return pts;
}

}  // namespace

int SmoothPointsFor(double sampleRate) { return static_cast<int>(RoundHalfUp(2.0 * sampleRate / 125.0)); }

void PaintStrokes(DiscSink& sink, const SignDataParams& params, double offsetX, double offsetY,
                  const StrokePen& pen, double scale) {
  if (params.Points.empty()) return;
  const std::vector<SignPoint> pts = SmoothedCopy(params);

  double maxP = 0;
  for (const SignPoint& p : pts) maxP = std::max(maxP, p.pressure);
  if (!(maxP > 0)) return;  // every stroke a single point: no ink
  const double u = params.SensorYResolution / kPenUnitDivisor * params.MaxPressure / maxP * scale;
  const double fullD = u * 50;
  const double absWidth = std::abs(pen.penWidth);

  double prevX = 0, prevY = 0, prevD = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const SignPoint& p = pts[i];
    double d = 0;
    if (p.pressure > 0) {
      const double r = p.pressure / maxP;
      d = u * std::min(50.0, 5 + 45 * r * r);
    }
    const double x = p.x * scale + offsetX, y = p.y * scale + offsetY;
    if (i > 0 && d != 0) {
      const double dx = x - prevX, dy = y - prevY;
      // At most one pixel per step along the longer axis, so no gap opens
      // between discs of a thin pen.
      const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dy)))));
      for (int k = 0; k < steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        const double cx = prevX + dx * t, cy = prevY + dy * t;
        const double dd = prevD + (d - prevD) * t;
        double a = 0, diameter;
        if (pen.penWidth == 0) {
          a = std::min(0.7, 1 - std::sqrt(std::sqrt(dd / fullD)));
          diameter = std::max(1.0, dd);
        } else if (pen.penWidth > 0) {
          diameter = pen.pressureWidth ? std::max(1.0, absWidth * dd / (fullD / 2)) : absWidth;
        } else if (pen.pressureWidth) {
          a = std::min(0.7, 1 - std::sqrt(std::sqrt(dd / fullD)));
          diameter = std::max(1.0, absWidth * dd / (fullD / 2));
        } else {
          a = 1 - dd / fullD;
          diameter = absWidth;
        }
        sink.Disc(cx, cy, diameter, a == 0 ? pen.colour : Shade(pen.colour, a));
      }
    }
    prevX = x;
    prevY = y;
    prevD = d;
  }
}

}  // namespace vx::sigdata
