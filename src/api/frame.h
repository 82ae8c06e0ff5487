#pragma once
// The frame around every exported function: find (or create) the controller,
// hold its library lock while the operation runs, and never let an exception
// out. Each export is then one line:
//
//   int VXDeviceGetCount() { return Creating([](CVXPadLib& pad) { return pad.DeviceGetCount(); }); }
//
// Creating: builds the controller on first use; -18 (or the function's own
// value, CreatingOr) when that fails. Requiring: -5 while no controller
// exists, and nothing is created.
#include <mutex>
#include <type_traits>

#include "controller/cvxpad_lib.h"
#include "controller/exception_status.h"
#include "controller/status.h"

namespace vx::api {

using controller::CVXPadLib;

// The controller, or null while none exists.
CVXPadLib* CurrentController() noexcept;
// The controller, built now if none exists; null when building it failed.
// Threads making their first call together get the same single controller.
CVXPadLib* ControllerForCall() noexcept;
// VXControlExit: destroys the controller, if any. Takes no library lock; the
// caller must not run other calls meanwhile.
void DestroyController() noexcept;

namespace detail {

template <typename R>
R Failure(int status) noexcept {
  if constexpr (!std::is_void_v<R>) return static_cast<R>(status);
}

// A pad lost before or during the call is let go of at the outermost call
// (see CVXPad::LetGoOfLostPad); an error of the call that met the loss is
// then reported as the loss, -22.
template <typename Op>
auto RunLocked(CVXPadLib& pad, Op& op) noexcept {
  using R = std::invoke_result_t<Op&, CVXPadLib&>;
  try {
    std::lock_guard lock(pad.LibraryLock());
    const controller::ControllerWork work;
    if (work.Outermost()) pad.LetGoOfLostPad();
    // Events the operation raises reach the callback when it is done.
    controller::EventBatch events(pad);
    if constexpr (std::is_void_v<R>) {
      op(pad);
      if (work.Outermost()) pad.LetGoOfLostPad();
    } else {
      R result = op(pad);
      if (work.Outermost() && pad.LetGoOfLostPad()) {
        if constexpr (std::is_arithmetic_v<R>) {
          if (result < 0) result = static_cast<R>(controller::kErrDisconnected);
        }
      }
      return result;
    }
  } catch (...) {
    return Failure<R>(controller::StatusOfCurrentException());
  }
}

}  // namespace detail

// Creating frame; `onCreateFailure` is what the function returns when the
// controller cannot be built.
template <typename Op>
auto CreatingOr(int onCreateFailure, Op&& op) noexcept {
  using R = std::invoke_result_t<Op&, CVXPadLib&>;
  CVXPadLib* pad = ControllerForCall();
  if (!pad) return detail::Failure<R>(onCreateFailure);
  return detail::RunLocked(*pad, op);
}

template <typename Op>
auto Creating(Op&& op) noexcept {
  return CreatingOr(controller::kErrOutOfMemory, op);
}

// Requiring frame (a double-valued function gets -5.0).
template <typename Op>
auto Requiring(Op&& op) noexcept {
  using R = std::invoke_result_t<Op&, CVXPadLib&>;
  CVXPadLib* pad = CurrentController();
  if (!pad) return detail::Failure<R>(controller::kErrNotOpen);
  return detail::RunLocked(*pad, op);
}

}  // namespace vx::api
