/*
 * Finds the open pad by index and starts a plain (not content) signing through StartSignSession,
 * logging entry and result under the command's name.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/pad_access.h"
#include "commands/sensor/sensor_commands.h"

namespace vx::commands {

int APIStartRead(int padIndex, const uint8_t* hash1, uint32_t algorithm, uint32_t startCode, uint32_t options) {
  constexpr std::string_view kName = "APIStartRead";
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  if (const int status = FindOpenPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  return PadLogReturns(kName, StartSignSession(pad, hash1, algorithm, false, startCode, options));
}

}  // namespace vx::commands
