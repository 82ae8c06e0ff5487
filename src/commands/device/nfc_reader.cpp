#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/device/device_commands.h"
#include "commands/pad_access.h"
#include "core/open_pad.h"
#include "core/shared_memory.h"
#include "link/link_hooks.h"
#include "link/pad_comm.h"

namespace vx::commands {

namespace {
constexpr uint8_t kParamNfcMode = 107;
constexpr uint32_t kCapabilityNfc = 0x10000;
constexpr int kStatusNoNfc = -40;

// Reads or sets the mode on a pad whose link is open.
int ExchangeMode(PadDesk* pad, int32_t* mode) {
  uint32_t answer = 0;
  const int ret = *mode != kNfcModeRead
                      ? PadCommWriteLong(pad, kParamNfcMode, static_cast<uint32_t>(*mode) & 3, &answer)
                      : PadCommReadLong(pad, kParamNfcMode, &answer);
  if (ret != 0) return kStatusProtocol;
  *mode = static_cast<int32_t>(answer & 3);
  CommandLog("TolvarinAPIPad:    APISetNFCReader(), *pnfconflag =", *mode);
  return kStatusOk;
}
}  // namespace

int APISetNFCReader(int padIndex, int32_t* mode) {
  constexpr std::string_view kName = "APISetNFCReader";
  PadLogBegins(kName);
  if (!mode) return PadLogReturns(kName, kStatusNullPointer);
  PadDesk* pad = nullptr;
  if (const int status = FindPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  if ((pad->info.capabilities & kCapabilityNfc) == 0) {
    *mode = 0;
    return PadLogReturns(kName, kStatusNoNfc);
  }
  if (vx::link::IsOpen(pad)) {
    const int status = ExchangeMode(pad, mode);
    // Other processes see the pad's record with the new mode.
    if (status == kStatusOk) {
      if (auto share = vx::link::Hooks().sharepadinfo.load()) (void)share(pad, *mode);
    }
    return PadLogReturns(kName, status);
  }
  // The mode of a pad another process holds is the one it published.
  if (pad->sharing.sharedpadflag != 0 && *mode == kNfcModeRead) {
    vx::core::SharedMemory found;
    int reused = 0;
    if (const int status = vx::core::GetSharedPad(pad->info.padid, &found, &reused); status == 0) {
      *mode = vx::core::SharedExtraValue(found) & 3;
      found.block->Unlock();
      vx::core::ReleaseSharedMemory(&found);
      CommandLog("TolvarinAPIPad:    APISetNFCReader(), *pnfconflag =", *mode);
      return PadLogReturns(kName, kStatusOk);
    }
    // Let go of meanwhile: the open below finds out.
  }
  // A closed pad is opened just for this exchange.
  if (const int status = vx::core::SimpleOpenPad(padIndex); status != kStatusOk) return PadLogReturns(kName, status);
  // Opening may have put a fresh descriptor in the list.
  if (const int status = FindOpenPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  const int status = ExchangeMode(pad, mode);
  vx::core::SimpleClosePad(padIndex);
  return PadLogReturns(kName, status);
}

}  // namespace vx::commands
