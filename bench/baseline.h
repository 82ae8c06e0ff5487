// Benchmarks on a shared, noisy machine are reported as ratios to a
// baseline measured in the same run (the same bytes copied, the same
// canvas encoded, the same bytes on the wire), so that a figure means the
// same on a fast or a busy machine.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <string>

namespace vxbench {

// CPU time of the calling thread: for work that computes and does not
// wait, it hardly changes when other processes share the cores.
inline double ThreadCpuNanos() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// Thread CPU nanoseconds per call of `f`, the best of `rounds` rounds of
// `runs` calls each.
template <typename F>
double BestNanosPerCall(F&& f, int runs, int rounds = 5) {
  double best = 0;
  for (int r = 0; r < rounds; ++r) {
    const double start = ThreadCpuNanos();
    for (int i = 0; i < runs; ++i) f();
    const double ns = (ThreadCpuNanos() - start) / runs;
    if (r == 0 || ns < best) best = ns;
  }
  return best;
}

// Thread CPU time of the benchmark's own loop: construct before the loop,
// read after it.
class LoopTimer {
 public:
  LoopTimer() : start_(ThreadCpuNanos()) {}
  double NanosPerIteration(const benchmark::State& state) const {
    const double ns = ThreadCpuNanos() - start_;
    return state.iterations() ? ns / static_cast<double>(state.iterations()) : 0;
  }

 private:
  double start_;
};

// Adds counter "x_<baseline>": how many times the baseline's time the
// measured operation takes.
inline void ReportRatio(benchmark::State& state, const std::string& baseline, double nanos, double baselineNanos) {
  state.counters["x_" + baseline] = baselineNanos > 0 ? nanos / baselineNanos : 0;
}

// Seconds that `bytes` bytes take on a serial line at `baud` (start bit,
// eight data bits, stop bit).
inline double WireSeconds(size_t bytes, double baud) { return static_cast<double>(bytes) * 10.0 / baud; }

}  // namespace vxbench
