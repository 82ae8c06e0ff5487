/*
 * Asks an open pad to restart by sending the one-byte command 0x80. It reports success whatever
 * the send or the reply gives.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/device/device_commands.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "link/pad_desk.h"
#include "link/pad_comm.h"

namespace vx::commands {

int APIRemoteReset(int padIndex) {
  constexpr std::string_view kName = "APIRemoteReset";
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  if (const int status = FindOpenPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  // The pad restarts; whatever it still answers does not matter.
  const DAZIZEMSG m = NewMsg(0x80, 1);
  DAZIZEMSG reply{};
  (void)PadCommPutBefehl(pad, &m, &reply, vx::link::IsBryla(pad) ? 10000 : 2000);
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
