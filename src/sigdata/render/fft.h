#pragma once
// In-place radix-2 FFT used to low-pass the pen pressure of a stroke.

namespace vx::sigdata {

// Transforms N = 2^nLogPoints complex values (pdReal, pdImaginary).
// direction 1: X[k] = 1/N * sum x[n] e^(-2 pi i k n / N);
// direction -1: X[k] = sum x[n] e^(+2 pi i k n / N) (no scaling).
// Throws CVXError (invalid argument) for null arrays or nLogPoints outside 1..30.
void Fft(double* pdReal, double* pdImaginary, int nLogPoints, int direction);

}  // namespace vx::sigdata
