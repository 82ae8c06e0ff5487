#include "platform/tick_count.h"

#include <chrono>

namespace vx::platform {

uint32_t TickCount() {
  // Milliseconds since an arbitrary start, wrapping at 2^32 like the
  // millisecond counter the pad timestamps are compared with.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

uint64_t TickCount64() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace vx::platform
