// The process-wide controller pointer. Loading the library leaves it null
// (constant-initialised); the first call that needs the controller builds it.
#include <atomic>
#include <memory>
#include <mutex>

#include "api/frame.h"

namespace vx::api {

namespace {

std::atomic<CVXPadLib*> gController{nullptr};
// Serialises building (and unhooking) the controller, so that threads making
// their first call together build exactly one.
std::mutex gCreation;

}  // namespace

CVXPadLib* CurrentController() noexcept { return gController.load(std::memory_order_acquire); }

CVXPadLib* ControllerForCall() noexcept {
  if (CVXPadLib* pad = CurrentController()) return pad;
  try {
    std::lock_guard lock(gCreation);
    if (CVXPadLib* pad = CurrentController()) return pad;
    auto pad = std::make_unique<CVXPadLib>();
    gController.store(pad.get(), std::memory_order_release);
    return pad.release();
  } catch (...) {
    return nullptr;
  }
}

void DestroyController() noexcept {
  std::unique_ptr<CVXPadLib> pad;
  try {
    std::lock_guard lock(gCreation);
    pad.reset(gController.exchange(nullptr, std::memory_order_acq_rel));
  } catch (...) {
    pad.reset(gController.exchange(nullptr, std::memory_order_acq_rel));
  }
  // Destroyed outside the creation lock: the destructor stops worker threads
  // whose callbacks may still make calls of their own.
  try {
    pad.reset();
  } catch (...) {
  }
}

}  // namespace vx::api
