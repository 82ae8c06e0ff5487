/*
 * Sets the pad's LED colours by writing parameter 32 to an open pad and checking that the pad
 * echoes the value back.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/device/device_commands.h"
#include "commands/pad_access.h"
#include "link/pad_comm.h"

namespace vx::commands {

namespace {
constexpr uint8_t kParamLed = 32;
constexpr int kStatusBadFlags = -9;
}  // namespace

int APISetLED(int padIndex, uint32_t flags) {
  constexpr std::string_view kName = "APISetLED";
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  if (const int status = FindOpenPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  // info45 is the mask of the LED colours the pad has.
  if ((flags & ~pad->info.info45) != 0) {
    CommandLog("TolvarinAPIPad:    APISetLED() returns -9 because displayflag =", flags);
    // This return and the mismatch below skip PadLogReturns, so only the reason line is logged.
    return kStatusBadFlags;
  }
  uint32_t answer = 0;
  if (PadCommWriteLong(pad, kParamLed, flags, &answer) != 0) return PadLogReturns(kName, kStatusProtocol);
  if (answer != flags) {
    CommandLog("TolvarinAPIPad:    APISetLED() returns -20 because retval =", answer);
    return kStatusProtocol;
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
