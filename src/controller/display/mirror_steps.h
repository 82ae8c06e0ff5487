#pragma once
// What the mirror's source files share.
#include <cstdint>

#include "commands/display/display_commands.h"
#include "controller/cvxpad.h"

namespace vx::controller::mirror_steps {

inline constexpr uint32_t kWhite = 0xFFFFFF;

inline commands::RECT ToRECT(const platform::Rect& r) { return commands::RECT{r.left, r.top, r.right, r.bottom}; }

// `r` mirrored within a w x h area: where content drawn at `r` lies on a pad
// turned by 180 degrees.
inline platform::Rect Turned180(const platform::Rect& r, int w, int h) {
  return platform::Rect{w - r.right, h - r.bottom, w - r.left, h - r.top};
}

// Logs the returns line of an internal step and keeps the controller code
// for the caller, which logs (and translates) it once more.
inline int Done(LogScope& scope, int status) {
  scope.Return(status);
  return status;
}

}  // namespace vx::controller::mirror_steps
