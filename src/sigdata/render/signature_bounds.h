#pragma once
// The bounding rectangle of the captured points in display pixels.
#include "platform/rect.h"
#include "sigdata/sign_data_params.h"

namespace vx::sigdata {

// Each point mapped by DisplayWidth / SensorWidth and DisplayHeight /
// SensorHeight; the corners rounded half up. Throws CVXError: no points
// (-17, "nPoints"), or a non-positive size (invalid argument).
platform::Rect SignatureBounds(const SignDataParams& params);

// Rounding of this module: add 0.5 and take the floor.
long long RoundHalfUp(double v);

}  // namespace vx::sigdata
