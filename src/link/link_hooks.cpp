/*
 * Single process-wide LinkHooks, created on first use with every hook null.
 */
#include "link/link_hooks.h"

namespace vx::link {

LinkHooks& Hooks() {
  static LinkHooks hooks;
  return hooks;
}

}  // namespace vx::link
