/*
 * Sets the display backlight through parameter 39. When the caller asks for kBacklightDefault, the
 * pad's default is first read from parameter 38 and used instead.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/display_commands.h"
#include "commands/pad_access.h"
#include "link/pad_comm.h"

namespace vx::commands {

int APISetDisplayBacklight(int padIndex, uint32_t* value) {
  constexpr std::string_view kName = "APISetDisplayBacklight";
  constexpr uint8_t kDefaultParam = 38;
  constexpr uint8_t kBacklightParam = 39;
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  const int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);
  // The pad lookup runs before the null check, so a bad index is reported even when value is null.
  if (value == nullptr) return PadLogReturns(kName, kStatusNullPointer);

  uint32_t wanted = *value;
  if (wanted == kBacklightDefault && PadCommReadLong(pad, kDefaultParam, &wanted) != 0) {
    return PadLogReturns(kName, kStatusProtocol);
  }
  uint32_t taken = 0;
  if (PadCommWriteLong(pad, kBacklightParam, wanted, &taken) != 0) return PadLogReturns(kName, kStatusProtocol);
  *value = taken;
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
