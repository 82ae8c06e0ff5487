#pragma once
// Smooths one stroke in place: pressure through a Fourier low-pass,
// position through a moving average, and a pressure taper at its end.
#include "sigdata/sign_point.h"

namespace vx::sigdata {

// nSmoothPoints is the averaging window (2 at 125 Hz, 8 at 500 Hz); below 2
// only the pressure is filtered. Throws CVXError (invalid argument) naming
// "SampleRate", "pSigPnt", "nPoints" or "nSmoothPoints".
void SmoothStroke(SignPoint* pSigPnt, int nPoints, int nSmoothPoints, double sampleRate);

}  // namespace vx::sigdata
