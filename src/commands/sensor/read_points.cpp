/*
 * Reports a capture slot's point counters. Both are read under the capture lock, after the slot
 * and pointer checks, so they come from the same moment.
 */
#include <mutex>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/pad_access.h"
#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"

namespace vx::commands {

int APIGetReadPoints(int padIndex, uint32_t* unread, uint32_t* written, int slot) {
  constexpr std::string_view kName = "APIGetReadPoints";
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  if (const int status = FindOpenPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  if (!ValidSlot(pad, slot)) return PadLogReturns(kName, kStatusInvalidArgument);
  if (!unread || !written) return PadLogReturns(kName, kStatusNullPointer);
  std::lock_guard guard(pad->link.capturelock);
  const vx::link::CaptureSlot& s = pad->link.slots[slot];
  *unread = s.pointcount - s.readcount;
  *written = s.pointcount;
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
