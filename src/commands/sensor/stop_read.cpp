/*
 * Stops a running plain signing on an open pad; when no recording runs it returns the not-reading
 * status without sending anything to the pad.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/pad_access.h"
#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"

namespace vx::commands {

int APIStopRead(int padIndex) {
  constexpr std::string_view kName = "APIStopRead";
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  if (const int status = FindOpenPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  if (!Recording(pad)) return PadLogReturns(kName, kStatusNotReading);
  return PadLogReturns(kName, StopSignSession(pad, false));
}

}  // namespace vx::commands
