// The pressure FFT against a direct DFT, and the stroke smoother's
// low-pass, moving average and end taper on hand-worked strokes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "sigdata/render/fft.h"
#include "sigdata/render/stroke_painter.h"
#include "sigdata/render/stroke_smoother.h"
#include "sigdata/vx_error.h"

using vx::sigdata::CVXError;
using vx::sigdata::SignPoint;

namespace {

// X[k] = scale * sum x[n] e^(sign * 2 pi i k n / N), in long double.
std::vector<std::complex<long double>> Dft(const std::vector<double>& re, const std::vector<double>& im, int sign,
                                           long double scale) {
  // Builds the N twiddle factors once and reads each product from them by (k * j) % n, which works
  // because e^(2 pi i m / N) repeats every N steps. Long double keeps the reference error far
  // below the 1e-9 tolerance. The cost is O(N^2), which is affordable up to the 1024 points used
  // here.
  const size_t n = re.size();
  const long double pi = 3.141592653589793238462643383279L;
  std::vector<std::complex<long double>> twiddle(n), out(n);
  for (size_t m = 0; m < n; ++m) twiddle[m] = std::polar(1.0L, sign * 2 * pi * static_cast<long double>(m) / n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<long double> sum = 0;
    // For example, with N = 8, k = 3 and j = 5 the exponent 15 reduces to twiddle[7].
    for (size_t j = 0; j < n; ++j) sum += std::complex<long double>(re[j], im[j]) * twiddle[(k * j) % n];
    out[k] = sum * scale;
  }
  return out;
}

}  // namespace

TEST(Fft, AgreesWithDirectDft) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  // Sizes run from 2 through 1024; log is the power of two that is passed to Fft.
  for (int log = 1; log <= 10; ++log) {
    const size_t n = size_t{1} << log;
    std::vector<double> re(n), im(n);
    for (size_t i = 0; i < n; ++i) {
      re[i] = value(rng);
      im[i] = value(rng);
    }
    struct Direction {
      int direction, sign;
      long double scale;
    };
    // Direction 1 must match the negative-exponent sum divided by N. Direction -1 must match the
    // positive-exponent sum with no scaling.
    for (const Direction d : {Direction{1, -1, 1.0L / n}, Direction{-1, 1, 1.0L}}) {
      SCOPED_TRACE(testing::Message() << "N " << n << " direction " << d.direction);
      const auto expected = Dft(re, im, d.sign, d.scale);
      // Fft transforms in place, so each direction starts from a fresh copy of the inputs.
      std::vector<double> r = re, i = im;
      vx::sigdata::Fft(r.data(), i.data(), log, d.direction);
      for (size_t k = 0; k < n; ++k) {
        ASSERT_NEAR(r[k], static_cast<double>(expected[k].real()), 1e-9) << "bin " << k;
        ASSERT_NEAR(i[k], static_cast<double>(expected[k].imag()), 1e-9) << "bin " << k;
      }
    }
  }
}

TEST(Fft, ForwardThenBackIsIdentity) {
  std::vector<double> re = {3, -1, 4, 1, -5, 9, 2, -6}, im(8, 0.0);
  const std::vector<double> original = re;
  // Direction -1 followed by 1 multiplies by N and divides by N again. The real input must
  // therefore come back with a zero imaginary part.
  vx::sigdata::Fft(re.data(), im.data(), 3, -1);
  vx::sigdata::Fft(re.data(), im.data(), 3, 1);
  for (size_t k = 0; k < 8; ++k) {
    EXPECT_NEAR(re[k], original[k], 1e-12);
    EXPECT_NEAR(im[k], 0.0, 1e-12);
  }
}

TEST(Fft, RefusesBadArguments) {
  double a[2] = {0, 0}, b[2] = {0, 0};
  struct Case {
    double* re;
    double* im;
    int log;
    const char* item;
  };
  // Each case breaks one argument, and the expected item is the name the error reports. A log of
  // 0, which would be a single point, is refused.
  const Case cases[] = {{nullptr, b, 1, "pdReal"}, {a, nullptr, 1, "pdImaginary"}, {a, b, 0, "nLogPoints"}};
  for (const Case& c : cases) {
    try {
      vx::sigdata::Fft(c.re, c.im, c.log, 1);
      ADD_FAILURE() << c.item;
    } catch (const CVXError& e) {
      EXPECT_EQ(e.Status(), -3);
      EXPECT_EQ(e.Item(), c.item);
    }
  }
}

TEST(StrokeSmoother, LowPassKeepsTenLowAndElevenHighBins) {
  // A step in pressure: the low-pass rings, and where the result is not
  // above 0 the pressure becomes 1.0.
  std::vector<SignPoint> pts(64);
  std::vector<double> re(64), im(64, 0.0);
  for (int i = 0; i < 64; ++i) {
    pts[static_cast<size_t>(i)].pressure = re[static_cast<size_t>(i)] = i < 20 ? 1000.0 : 1.0;
  }
  // Reference: the same filter through the direct DFT.
  auto spectrum = Dft(re, im, 1, 1.0L);
  // Zeroes bins 10 through 52, which keeps bins 0..9 and the eleven bins 53..63 at the top.
  for (int k = 10; k <= 64 - 12; ++k) spectrum[static_cast<size_t>(k)] = 0;
  std::vector<double> sr(64), si(64);
  for (int k = 0; k < 64; ++k) {
    sr[static_cast<size_t>(k)] = static_cast<double>(spectrum[static_cast<size_t>(k)].real());
    si[static_cast<size_t>(k)] = static_cast<double>(spectrum[static_cast<size_t>(k)].imag());
  }
  // Inverse transform with 1/64 scaling; only the real part is compared below.
  const auto back = Dft(sr, si, -1, 1.0L / 64);

  // Uses a window of 0; the expectations treat the output as the filtered pressure with no
  // averaging on top.
  vx::sigdata::SmoothStroke(pts.data(), 64, 0, 250);
  int clamped = 0;
  for (int i = 0; i < 64; ++i) {
    const double v = static_cast<double>(back[static_cast<size_t>(i)].real());
    // Values at or below zero are not compared to the filter; instead they must come out as
    // exactly 1.0.
    if (v > 0) {
      EXPECT_NEAR(pts[static_cast<size_t>(i)].pressure, v, 1e-6) << i;
    } else {
      EXPECT_EQ(pts[static_cast<size_t>(i)].pressure, 1.0) << i;
      ++clamped;
    }
  }
  EXPECT_GT(clamped, 0);  // the step really rings below zero
}

TEST(StrokeSmoother, SinglePointKeepsItsPlace) {
  // The fields are x, y, pressure and time; a lone point with window 8 must not move.
  SignPoint p{1234.5, 678.25, 500, 0};
  vx::sigdata::SmoothStroke(&p, 1, 8, 500);
  EXPECT_EQ(p.x, 1234.5);
  EXPECT_EQ(p.y, 678.25);
  EXPECT_NEAR(p.pressure, 450.0, 1e-9);  // only the end taper: 0.9
}

TEST(StrokeSmoother, MovingAverageAndTaperByHand) {
  // Five points along x, constant pressure (N = 8: no bins are cleared).
  // Window 2: point i-1 gets the mean of the window before i; at the end
  // shrinking windows land on point 3.
  const double expectedX[5] = {0, 5, 12.5, 33.75, 40};
  struct Rate {
    double hz;
    double exponent;  // f grows by this power per tapered point
  };
  // Lower rates taper more steeply. At 500 Hz the last three pressures are 100 times 0.9, about
  // 0.877 and about 0.848.
  for (const Rate r : {Rate{125, 1.25 * 1.25 * 1.25}, Rate{250, 1.25 * 1.25}, Rate{500, 1.25}}) {
    SCOPED_TRACE(r.hz);
    std::vector<SignPoint> pts;
    for (int i = 0; i < 5; ++i) pts.push_back(SignPoint{10.0 * i, 7.0, 100, 0});
    vx::sigdata::SmoothStroke(pts.data(), 5, 2, r.hz);
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(pts[static_cast<size_t>(i)].x, expectedX[i], 1e-9) << i;
      EXPECT_NEAR(pts[static_cast<size_t>(i)].y, 7.0, 1e-9) << i;
    }
    // Taper over the last nSmoothPoints + 1 points: 0.9, then f^e, f^e^2.
    double f = 0.9;
    EXPECT_NEAR(pts[0].pressure, 100, 1e-9);
    EXPECT_NEAR(pts[1].pressure, 100, 1e-9);
    // Only the last three points are tapered, since window 2 gives nSmoothPoints + 1 = 3.
    for (int k = 2; k < 5; ++k) {
      EXPECT_NEAR(pts[static_cast<size_t>(k)].pressure, 100 * f, 1e-9) << k;
      f = std::pow(f, r.exponent);
    }
  }
}

TEST(StrokeSmoother, WindowFollowsSampleRate) {
  struct Case {
    double hz;
    int n;
  };
  // The cases fit rate / 62.5 rounded down: 280 gives 4.48, so 4, and 62.5 gives 1.
  for (const Case c : {Case{125, 2}, Case{250, 4}, Case{280, 4}, Case{500, 8}, Case{62.5, 1}}) {
    EXPECT_EQ(vx::sigdata::SmoothPointsFor(c.hz), c.n) << c.hz;
  }
}

TEST(StrokeSmoother, RefusesBadArguments) {
  SignPoint p{};
  struct Case {
    SignPoint* pts;
    int count, window;
    double rate;
    const char* item;
  };
  // Every refusal reports status -3 with the name of the bad argument. The four cases are a zero
  // rate, null points, no points and a negative window.
  const Case cases[] = {{&p, 1, 2, 0, "SampleRate"},
                        {nullptr, 1, 2, 125, "pSigPnt"},
                        {&p, 0, 2, 125, "nPoints"},
                        {&p, 1, -1, 125, "nSmoothPoints"}};
  for (const Case& c : cases) {
    try {
      vx::sigdata::SmoothStroke(c.pts, c.count, c.window, c.rate);
      ADD_FAILURE() << c.item;
    } catch (const CVXError& e) {
      EXPECT_EQ(e.Status(), -3);
      EXPECT_EQ(e.Item(), c.item);
    }
  }
}
