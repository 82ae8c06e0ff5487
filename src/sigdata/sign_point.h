#pragma once
// One accepted pen sample of a signature, as the capture stores it and the
// renderer, SignData and ISO writers read it.
#include <cstdint>

namespace vx::sigdata {

struct SignPoint {
  double x = 0;         // sensor units
  double y = 0;         // sensor units
  double pressure = 0;  // 1 .. levels-1; 0 marks the first sample of a stroke
  uint32_t time = 0;    // milliseconds of the pad clock plus the time offset
};

static_assert(sizeof(SignPoint) == 32, "SignPoint keeps its 32-byte layout");

}  // namespace vx::sigdata
