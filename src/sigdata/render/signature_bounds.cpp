/*
 * Checks that the four sizes are positive and that there are points. It then maps each point from
 * sensor units to display pixels, keeps running minimum and maximum coordinates, and rounds them
 * half up into a rectangle.
 */
#include "sigdata/render/signature_bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sigdata/vx_error.h"

namespace vx::sigdata {

long long RoundHalfUp(double v) {
  constexpr double kLimit = static_cast<double>(std::numeric_limits<int>::max());
  // The clamp keeps the cast within int range for huge inputs; for example 2.5 gives 3 and -2.5
  // gives -2.
  return static_cast<long long>(std::clamp(std::floor(v + 0.5), -kLimit, kLimit));
}

platform::Rect SignatureBounds(const SignDataParams& params) {
  if (!(params.SensorWidth > 0)) throw CVXError(kVXErrInvalidArgument, "SensorWidth");
  if (!(params.SensorHeight > 0)) throw CVXError(kVXErrInvalidArgument, "SensorHeight");
  if (!(params.DisplayWidth > 0)) throw CVXError(kVXErrInvalidArgument, "DisplayWidth");
  if (!(params.DisplayHeight > 0)) throw CVXError(kVXErrInvalidArgument, "DisplayHeight");
  if (params.Points.empty()) throw CVXError(kVXErrNoPoints, "nPoints");
  const double kx = params.DisplayWidth / params.SensorWidth;
  const double ky = params.DisplayHeight / params.SensorHeight;
  // Starting the minima at the display size and the maxima at 0 makes a single point give a
  // zero-size rectangle at that point, while points beyond the display still widen it.
  double minX = params.DisplayWidth, minY = params.DisplayHeight, maxX = 0, maxY = 0;
  for (const SignPoint& p : params.Points) {
    minX = std::min(minX, p.x * kx);
    minY = std::min(minY, p.y * ky);
    maxX = std::max(maxX, p.x * kx);
    maxY = std::max(maxY, p.y * ky);
  }
  return platform::Rect{static_cast<int32_t>(RoundHalfUp(minX)), static_cast<int32_t>(RoundHalfUp(minY)),
                        static_cast<int32_t>(RoundHalfUp(maxX)), static_cast<int32_t>(RoundHalfUp(maxY))};
}

}  // namespace vx::sigdata
