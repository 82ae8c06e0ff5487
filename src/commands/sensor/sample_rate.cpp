/*
 * Writes the requested sample rate as pad parameter 49 and hands back the rate the pad answers
 * with.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/pad_access.h"
#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"
#include "link/pad_comm.h"

namespace vx::commands {

namespace {

constexpr std::string_view kName = "APISetSampleRate";
constexpr uint8_t kParamSampleRate = 49;

}  // namespace

int APISetSampleRate(int padIndex, uint32_t* rate) {
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  if (const int status = FindOpenPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  // The recording check comes first, so a null rate during a recording reports a running capture.
  // If the write fails, *rate keeps the requested value.
  if (Recording(pad)) return PadLogReturns(kName, kStatusCaptureRunning);
  if (!rate) return PadLogReturns(kName, kStatusNullPointer);
  uint32_t answer = 0;
  if (PadCommWriteLong(pad, kParamSampleRate, *rate, &answer) != 0) return PadLogReturns(kName, kStatusProtocol);
  *rate = answer;
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
