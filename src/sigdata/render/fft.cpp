/*
 * Performs an in-place iterative radix-2 FFT over two parallel arrays of real and imaginary parts.
 * It checks the arguments, reorders both arrays by bit-reversed index, then runs nLogPoints
 * butterfly stages whose twiddle factors come from the half-angle recurrence. Only direction 1
 * divides the results by N afterwards.
 */
#include "sigdata/render/fft.h"

#include <cmath>
#include <utility>

#include "sigdata/vx_error.h"

namespace vx::sigdata {

void Fft(double* pdReal, double* pdImaginary, int nLogPoints, int direction) {
  if (pdReal == nullptr) throw CVXError(kVXErrInvalidArgument, "pdReal");
  if (pdImaginary == nullptr) throw CVXError(kVXErrInvalidArgument, "pdImaginary");
  if (nLogPoints < 1 || nLogPoints > 30) throw CVXError(kVXErrInvalidArgument, "nLogPoints");
  const long n = 1L << nLogPoints;

  // Bit-reversal permutation.
  long j = 0;
  for (long i = 0; i < n - 1; ++i) {
    if (i < j) {
      std::swap(pdReal[i], pdReal[j]);
      std::swap(pdImaginary[i], pdImaginary[j]);
    }
    // j is the bit-reversed index of i, advanced by adding 1 from the top bit with carries moving
    // downward; for n = 8, j runs 0,4,2,6,1,5,3,7. Swapping only when i < j exchanges each pair
    // once.
    long k = n >> 1;
    while (k <= j) {
      j -= k;
      k >>= 1;
    }
    j += k;
  }

  // Butterflies; the twiddle factor of each stage comes from the previous
  // one by the half-angle formulas.
  double c1 = -1.0, c2 = 0.0;
  long l2 = 1;
  for (int stage = 0; stage < nLogPoints; ++stage) {
    const long l1 = l2;
    l2 <<= 1;
    double u1 = 1.0, u2 = 0.0;
    for (long m = 0; m < l1; ++m) {
      for (long i = m; i < n; i += l2) {
        const long i1 = i + l1;
        const double t1 = u1 * pdReal[i1] - u2 * pdImaginary[i1];
        const double t2 = u1 * pdImaginary[i1] + u2 * pdReal[i1];
        pdReal[i1] = pdReal[i] - t1;
        pdImaginary[i1] = pdImaginary[i] - t2;
        pdReal[i] += t1;
        pdImaginary[i] += t2;
      }
      // The twiddle u is multiplied by the stage root (c1 + i c2) once per butterfly group.
      const double z = u1 * c1 - u2 * c2;
      u2 = u1 * c2 + u2 * c1;
      u1 = z;
    }
    c2 = std::sqrt((1.0 - c1) / 2.0);
    if (direction == 1) c2 = -c2;
    c1 = std::sqrt((1.0 + c1) / 2.0);
  }

  if (direction == 1) {
    for (long i = 0; i < n; ++i) {
      pdReal[i] /= static_cast<double>(n);
      pdImaginary[i] /= static_cast<double>(n);
    }
  }
}

}  // namespace vx::sigdata
