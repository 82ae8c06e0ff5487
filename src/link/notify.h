#pragma once
#include <cstdint>

#include "platform/event.h"

struct PadDesk;

namespace vx::link {

// Signals one of the caller's notification targets: sets `event` if given and
// posts `message` (wParam = the pad's index) if a window was given.
void Notify(PadDesk* pad, platform::Event* event, uint32_t message, intptr_t lparam);

// Makes every exchange that waits on the pad's link, and every later one,
// end at once with -22 (until the link is opened again).
void MarkLinkLost(PadDesk* pad);

// The pad is gone, whoever noticed it first (the read thread's hang-up or
// read error, the device watch's removal, a command that had to reset the
// pad): marks the link lost and the pad detached and, the first time only
// (until an arrival clears detachflag) and unless suppressed, signals the
// opener's disconnect target. Takes no lock of the link, so a thread that
// holds one may call it.
void ReportDisconnect(PadDesk* pad);

}  // namespace vx::link
