#pragma once
#include <cstdint>

#include "platform/event.h"

struct PadDesk;

namespace vx::link {

// Signals one of the caller's notification targets: sets `event` if given and
// posts `message` (wParam = the pad's index) if a window was given.
void Notify(PadDesk* pad, platform::Event* event, uint32_t message, intptr_t lparam);

// The serial stand-in for a device-removal notification: marks the pad
// detached and, unless suppressed, signals its disconnect target.
void ReportDisconnect(PadDesk* pad);

}  // namespace vx::link
