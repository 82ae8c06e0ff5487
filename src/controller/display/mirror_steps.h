#pragma once
// What the mirror's source files share.
#include <cstdint>

#include "controller/cvxpad.h"

namespace vx::controller::mirror_steps {

inline constexpr uint32_t kWhite = 0xFFFFFF;

// Logs the returns line of an internal step and keeps the controller code
// for the caller, which logs (and translates) it once more.
inline int Done(LogScope& scope, int status) {
  scope.Return(status);
  return status;
}

}  // namespace vx::controller::mirror_steps
