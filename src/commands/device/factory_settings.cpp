#include <algorithm>
#include <cstring>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/device/device_commands.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "link/pad_comm.h"
#include "link/pad_desk.h"

namespace vx::commands {

namespace {

constexpr std::string_view kName = "APIFactorySettings";
constexpr uint8_t kParamPressureLevel = 63;
constexpr uint32_t kServiceLogText = 15;  // 0xA7 sub-function: one of the pad's log texts
constexpr size_t kMaxLogText = 60;

uint32_t Wait(const PadDesk* pad) { return vx::link::IsBryla(pad) ? 10000 : 2000; }

// Writes a numeric parameter; the pad must answer with the value written.
int WriteChecked(PadDesk* pad, uint8_t id, uint32_t value, uint32_t* answer) {
  if (PadCommWriteLong(pad, id, value, answer) != 0) return kStatusProtocol;
  if (*answer != value) {
    CommandLog("TolvarinAPIPad:    APIFactorySettings() returns -20 because retval =", *answer);
    return kStatusProtocol;
  }
  return kStatusOk;
}

int WritePressureLevel(PadDesk* pad, uint32_t* value) {
  if (!value) return kStatusNullPointer;
  const uint32_t level = std::min<uint32_t>(*value, 0xFFFF);
  uint32_t answer = 0;
  const int status = WriteChecked(pad, kParamPressureLevel, level, &answer);
  if (status == kStatusOk) *value = answer;
  return status;
}

int ReadPressureLevel(PadDesk* pad, uint32_t* value) {
  if (!value) return kStatusNullPointer;
  return PadCommReadLong(pad, kParamPressureLevel, value) == 0 ? kStatusOk : kStatusProtocol;
}

// Text number *entry of the pad's own log (empty past the last one).
int ReadLogText(PadDesk* pad, const uint32_t* entry, void* data, size_t datasize) {
  if (!entry || !data || datasize == 0) return kStatusNullPointer;
  DAZIZEMSG m = NewMsg(0xA7, 9);
  PutU32(m, 1, kServiceLogText);
  PutU32(m, 5, *entry);
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, Wait(pad)) != 0) return kStatusProtocol;
  if (MsgType(reply) != 0x9B) {
    CommandLogHex("TolvarinAPIPad:    APIFactorySettings() returns -20 because msg is not 0x9B but", MsgType(reply));
    return kStatusProtocol;
  }
  const size_t available = reply.len > 1 ? std::min<size_t>(static_cast<size_t>(reply.len) - 1, kMaxLogText) : 0;
  const uint8_t* text = reply.msg + 1;
  const size_t length = std::find(text, text + available, 0) - text;
  const size_t n = std::min(length, datasize - 1);
  char* out = static_cast<char*>(data);
  std::memcpy(out, text, n);
  out[n] = '\0';
  return kStatusOk;
}

}  // namespace

int APIFactorySettings(int padIndex, int code, uint32_t* value, void* data, size_t datasize) {
  if (CommandLogEnabled()) CommandLog("TolvarinAPIPad:    APIFactorySettings() begins, functioncode =", code);
  PadDesk* pad = nullptr;
  if (const int status = FindOpenPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  int status = kStatusInvalidArgument;
  switch (code) {
    case kFactoryWritePressureLevel:
      status = WritePressureLevel(pad, value);
      break;
    case kFactoryReadPressureLevel:
      status = ReadPressureLevel(pad, value);
      break;
    case kFactoryReadLogText:
      status = ReadLogText(pad, value, data, datasize);
      break;
    default:
      if (code >= 1 && code <= 31) status = kStatusNotSupported;
      break;
  }
  return PadLogReturns(kName, status);
}

}  // namespace vx::commands
