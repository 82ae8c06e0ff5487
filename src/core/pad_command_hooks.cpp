#include "core/pad_command_hooks.h"

#include <atomic>
#include <mutex>

namespace vx::core {

namespace {

// Written once, never changed afterwards, so readers need no lock. The
// command layer installs one fixed table; a second install changes nothing.
PadCommandHooks ghooks;
std::once_flag ginstall;
std::atomic<bool> ginstalled{false};

}  // namespace

void SetPadCommandHooks(const PadCommandHooks& hooks) {
  std::call_once(ginstall, [&] {
    ghooks = hooks;
    ginstalled.store(true, std::memory_order_release);
  });
}

const PadCommandHooks* GetPadCommandHooks() {
  return ginstalled.load(std::memory_order_acquire) ? &ghooks : nullptr;
}

}  // namespace vx::core
