/*
 * Implements APIFactorySettings: it looks up the pad, sends the function code to Manufacturing,
 * Options or Service, and logs the status it returns. The factory namespace holds the steps those
 * groups share: a model-dependent wait, a write that must be echoed, a read, a command whose reply
 * type is checked, the 0xA7 service call and publishing the record through a hook. Codes 18 and 19
 * wipe the caller's password buffer on both return paths, including a failed lookup.
 */
#include <cstring>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/device/device_commands.h"
#include "commands/device/factory_steps.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "link/link_hooks.h"
#include "link/pad_comm.h"
#include "link/pad_model.h"
#include "platform/secure_wipe.h"

namespace vx::commands {

namespace factory {

// The result wait for a command is 10000 for Bryla pads and 2000 for every other model.
uint32_t Wait(const PadDesk* pad) { return vx::link::IsBryla(pad) ? 10000 : 2000; }

int WriteChecked(PadDesk* pad, uint8_t id, uint32_t value) {
  uint32_t answer = 0;
  if (PadCommWriteLong(pad, id, value, &answer) != 0) return kStatusProtocol;
  // A transport failure and an echo that differs from the value written both give kStatusProtocol,
  // but only the mismatch is logged.
  if (answer != value) {
    CommandLog("TolvarinAPIPad:    APIFactorySettings() returns -20 because retval =", answer);
    return kStatusProtocol;
  }
  return kStatusOk;
}

int ReadValue(PadDesk* pad, uint8_t id, uint32_t* value) {
  return PadCommReadLong(pad, id, value) == 0 ? kStatusOk : kStatusProtocol;
}

int Expect(PadDesk* pad, const DAZIZEMSG& m, uint8_t type, uint32_t wait, DAZIZEMSG* reply) {
  DAZIZEMSG local{};
  // When the caller passes no reply buffer, a local one receives the answer, so only the type
  // check remains.
  DAZIZEMSG* r = reply ? reply : &local;
  if (PadCommPutBefehl(pad, &m, r, wait) != 0) return kStatusProtocol;
  if (MsgType(*r) != type) {
    if (type == 0x90) {
      CommandLogHex("TolvarinAPIPad:    APIFactorySettings() returns -20 because msg is not 0x90 but", MsgType(*r));
    } else {
      CommandLogHex("TolvarinAPIPad:    APIFactorySettings() returns -20 because msg is", MsgType(*r));
    }
    return kStatusProtocol;
  }
  return kStatusOk;
}

int ServiceCall(PadDesk* pad, uint32_t sub, const uint32_t* value, uint32_t wait) {
  // The 0xA7 message is 5 bytes long with the sub-function at offset 1, or 9 bytes with the value
  // at offset 5 as well. The pad must answer 0x90.
  DAZIZEMSG m = NewMsg(0xA7, value ? 9 : 5);
  PutU32(m, 1, sub);
  if (value) PutU32(m, 5, *value);
  return Expect(pad, m, 0x90, wait);
}

void Publish(PadDesk* pad) {
  // When no hook is set, nothing is published. The hook gets -1 as its value, and its result is
  // ignored.
  if (auto share = vx::link::Hooks().sharepadinfo.load()) (void)share(pad, -1);
}

}  // namespace factory

namespace {

constexpr std::string_view kName = "APIFactorySettings";
constexpr int kSetPassword = 18;
constexpr int kCheckPassword = 19;

// The password codes never leave the caller's password behind, whatever
// the outcome.
void WipePassword(int code, void* data, size_t datasize) {
  if (code == kSetPassword || code == kCheckPassword) vx::platform::SecureWipe(data, datasize);
}

}  // namespace

int APIFactorySettings(int padIndex, int code, uint32_t* value, void* data, size_t datasize) {
  if (CommandLogEnabled()) CommandLog("TolvarinAPIPad:    APIFactorySettings() begins, functioncode =", code);
  PadDesk* pad = nullptr;
  // Service operations open and close the link themselves.
  const int found = code == kFactoryService ? FindPad(padIndex, &pad) : FindOpenPad(padIndex, &pad);
  if (found != kStatusOk) {
    WipePassword(code, data, datasize);
    return PadLogReturns(kName, found);
  }
  const factory::Args args{pad, padIndex, value, data, datasize};
  // Codes outside 1..31 keep kStatusInvalidArgument. Codes 1-4 go to Manufacturing and the listed
  // option codes go to Options. Every other code from 1 to 31, such as 7 or 18, falls through to
  // Service.
  int status = kStatusInvalidArgument;
  if (code >= 1 && code <= 4) {
    status = factory::Manufacturing(code, args);
  } else if ((code >= 5 && code <= 6) || (code >= 8 && code <= 12) || code == 16 || code == 17 || code == 21 ||
             code == 22 || code == 26 || code == 27 || code == 29) {
    status = factory::Options(code, args);
  } else if (code >= 1 && code <= 31) {
    status = factory::Service(code, args);
  }
  WipePassword(code, data, datasize);
  return PadLogReturns(kName, status);
}

}  // namespace vx::commands
