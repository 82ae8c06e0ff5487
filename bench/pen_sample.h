// What the pen-latency benchmarks share: one pen sample as the pad sends
// it, the callback that counts event 4, and percentiles of the latencies.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "bytes.h"

namespace vxbench {

inline std::atomic<uint64_t> gPointEvents{0};

inline void CountPointEvents(int id, void*, int, void*) {
  if (id == 4) gPointEvents.fetch_add(1, std::memory_order_release);
}

// One 0x40 message with one point (counter, sensor x, y, Z1) inside the
// window of a Faxon.
inline vxsim::Bytes OnePoint(uint32_t counter) {
  vxsim::Bytes m(16, 0);
  m[0] = 0x41;
  for (int i = 0; i < 4; ++i) m[4 + i] = static_cast<uint8_t>(counter >> (8 * i));
  const uint16_t x = static_cast<uint16_t>(1000 + counter % 3000), y = 1600, z1 = 512;
  m[8] = static_cast<uint8_t>(x);
  m[9] = static_cast<uint8_t>(x >> 8);
  m[10] = static_cast<uint8_t>(y);
  m[11] = static_cast<uint8_t>(y >> 8);
  m[12] = static_cast<uint8_t>(z1);
  m[13] = static_cast<uint8_t>(z1 >> 8);
  return m;
}

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace vxbench
