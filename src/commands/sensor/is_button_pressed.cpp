/*
 * Reports how many hotspot entries a caller must scan. Alternatively, after clamping the caller's
 * count to that range, it reads and clears each entry's pressed state through APIAdvancedButton
 * code 5.
 */
#include <algorithm>
#include <mutex>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/pad_access.h"
#include "commands/sensor/sensor_commands.h"
#include "link/pad_desk.h"

namespace vx::commands {

namespace {

// Entries up to the last one in use: the range a caller has to look at.
int32_t UsedHotspots(PadDesk* pad) {
  std::lock_guard guard(pad->link.hotspotlock);
  // Scans down from the end so that unused gaps are counted: with only entries 0 and 3 in use the
  // result is 4.
  for (int32_t i = vx::link::kHotspots; i > 0; --i) {
    if ((pad->link.hotspots[i - 1].flags & kHotspotKindMask) != 0) return i;
  }
  return 0;
}

}  // namespace

int APIIsButtonPressed(int padIndex, int32_t* states, int32_t* count) {
  constexpr std::string_view kName = "APIIsButtonPressed";
  PadLogBegins(kName);
  if (!count) return PadLogReturns(kName, kStatusNullPointer);
  PadDesk* pad = nullptr;
  if (const int status = FindOpenPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  const int32_t used = UsedHotspots(pad);
  if (!states) {
    *count = used;
    return PadLogReturns(kName, kStatusOk);
  }
  *count = std::clamp(*count, 0, used);
  for (int32_t i = 0; i < *count; ++i) {
    if (const int status = APIAdvancedButton(padIndex, kButtonPressed, i, nullptr, &states[i]); status != kStatusOk) {
      return PadLogReturns(kName, status);
    }
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
