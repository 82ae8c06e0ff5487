#pragma once
#include <cstdint>

namespace vx::platform {

// Milliseconds since an arbitrary start; the 32-bit form wraps after ~49 days.
uint32_t TickCount();
uint64_t TickCount64();

}  // namespace vx::platform
