#pragma once
// Turns the exceptions of this layer into status codes at its entry points,
// so the controller only ever sees ints.
#include <new>

#include "sigdata/vx_error.h"

namespace vx::sigdata {

// Runs fn() and returns its status; a CVXError gives its status, a failed
// allocation -18 and anything else -19.
template <class Fn>
int GuardStatus(Fn&& fn) noexcept {
  try {
    return fn();
  } catch (const CVXError& e) {
    return e.Status();
  } catch (const std::bad_alloc&) {
    return kVXErrOutOfMemory;
  } catch (...) {
    return kVXErrOther;
  }
}

}  // namespace vx::sigdata
