#include "sigdata/render/stroke_smoother.h"

#include <cmath>
#include <new>
#include <vector>

#include "sigdata/render/fft.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

// Keeps the lowest frequency bins of the pressure curve.
void LowPassPressure(SignPoint* p, int count) {
  int nLogPoints = 1;
  while ((1L << nLogPoints) < count) ++nLogPoints;
  const size_t n = size_t{1} << nLogPoints;
  std::vector<double> re, im;
  try {
    re.assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    throw CVXError(kVXErrOutOfMemory, "pdReal");
  }
  try {
    im.assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    throw CVXError(kVXErrOutOfMemory, "pdImaginary");
  }
  for (int i = 0; i < count; ++i) re[static_cast<size_t>(i)] = p[i].pressure;
  Fft(re.data(), im.data(), nLogPoints, -1);
  const long nn = static_cast<long>(n);
  if (nn - 11 >= 11) {
    for (long k = 10; k <= nn - 12; ++k) {
      re[static_cast<size_t>(k)] = 0.0;
      im[static_cast<size_t>(k)] = 0.0;
    }
  }
  Fft(re.data(), im.data(), nLogPoints, 1);
  for (int i = 0; i < count; ++i) {
    const double v = re[static_cast<size_t>(i)];
    p[i].pressure = v > 0 ? v : 1.0;
  }
}

void MeanInto(SignPoint* p, int first, int last, int target) {
  double sx = 0, sy = 0;
  for (int k = first; k <= last; ++k) {
    sx += p[k].x;
    sy += p[k].y;
  }
  const double c = last - first + 1;
  p[target].x = sx / c;
  p[target].y = sy / c;
}

}  // namespace

void SmoothStroke(SignPoint* pSigPnt, int nPoints, int nSmoothPoints, double sampleRate) {
  if (!(sampleRate > 0)) throw CVXError(kVXErrInvalidArgument, "SampleRate");
  if (pSigPnt == nullptr) throw CVXError(kVXErrInvalidArgument, "pSigPnt");
  if (nPoints < 1) throw CVXError(kVXErrInvalidArgument, "nPoints");
  if (nSmoothPoints < 0) throw CVXError(kVXErrInvalidArgument, "nSmoothPoints");
  SignPoint* p = pSigPnt;

  LowPassPressure(p, nPoints);
  if (nSmoothPoints < 2) return;

  // Moving average over the points before each one, written back half a
  // window earlier so the line is not delayed; later windows see the
  // smoothed values.
  const int half = nSmoothPoints / 2;
  const int last = nPoints - 1;
  for (int i = 0; i < nPoints; ++i) {
    int s = i - nSmoothPoints;
    int shift = half;
    if (s < 0) {
      shift = half + static_cast<int>(std::floor(s * 0.5 + 0.5));
      s = 0;
    }
    if (i != last) {
      if (i - s > 0 && i - shift >= 0) MeanInto(p, s, i - 1, i - shift);
      continue;
    }
    // The end: shrinking windows that all reach the last point.
    const int start = i - nSmoothPoints;
    for (int j = std::max(0, start); j <= i; ++j) {
      const int c = i - j + 1;
      if (c > 1) MeanInto(p, j, i, i - static_cast<int>(std::floor((c - 1) * 0.5 + 0.5)));
    }
    // Pressure taper, steeper at lower sample rates.
    double f = 0.9;
    for (int k = std::max(0, start); k <= i; ++k) {
      p[k].pressure *= f;
      f = std::pow(f, 1.25);
      if (sampleRate < 500) f = std::pow(f, 1.25);
      if (sampleRate < 250) f = std::pow(f, 1.25);
    }
  }
}

}  // namespace vx::sigdata
