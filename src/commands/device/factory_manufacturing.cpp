#include <algorithm>
#include <ctime>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/device/factory_steps.h"
#include "commands/msg_bytes.h"
#include "link/pad_comm.h"
#include "link/pad_model.h"

namespace vx::commands::factory {

namespace {

constexpr uint8_t kParamModel = 0;
constexpr uint8_t kParamMadeOn = 1;
constexpr uint8_t kParamTestedOn = 2;
constexpr uint8_t kParamPadId = 19;
constexpr uint8_t kParamSerial = 20;
constexpr uint8_t kParamCapabilities = 36;
constexpr uint32_t kUnprogrammedId = 0xFFFFFFFFu;
constexpr int kStatusProgrammed = -10;
constexpr int kSerialChars = 16;

// Today's date (UTC) as the pad keeps dates: day, month, year since 1980.
uint32_t DateCode() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  const uint32_t year = static_cast<uint32_t>(utc.tm_year + 1900);
  return static_cast<uint32_t>(utc.tm_mday) * 65536 + static_cast<uint32_t>(utc.tm_mon + 1) * 256 + ((year + 48) & 0xFF);
}

bool SerialUnprogrammed(const PadDesk* pad) {
  return std::all_of(std::begin(pad->info.serial), std::end(pad->info.serial), [](char16_t c) { return c == u'#'; });
}

// Writes the 16-character serial text (parameter 20); the pad must echo it.
int WriteSerial(PadDesk* pad, const char16_t* text) {
  uint8_t bytes[2 * kSerialChars];
  for (int i = 0; i < kSerialChars; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  uint8_t answer[kParamReplyBytes] = {};
  if (PadCommWriteParameter(pad, kParamSerial, bytes, sizeof bytes, answer, sizeof answer) != 0) {
    return kStatusProtocol;
  }
  if (answer[0] != sizeof bytes || !std::equal(bytes, bytes + sizeof bytes, answer + 1)) {
    CommandLog("TolvarinAPIPad:    APIFactorySettings(): retpuf is invalid; return value:", answer[0]);
    return kStatusProtocol;
  }
  std::copy_n(text, kSerialChars, pad->info.serial);
  return kStatusOk;
}

// Code 1: pad id and serial text of a pad that has neither yet.
int ProgramIdentity(const Args& a) {
  if (!a.value) return kStatusNullPointer;
  PadDesk* pad = a.pad;
  if (pad->info.padid != kUnprogrammedId || !SerialUnprogrammed(pad)) return kStatusProgrammed;
  if (const int s = WriteChecked(pad, kParamPadId, *a.value); s != kStatusOk) return s;
  pad->info.padid = *a.value;
  if (a.data) {
    if (a.datasize < sizeof(char16_t) * kSerialChars) return kStatusInvalidArgument;
    if (const int s = WriteSerial(pad, static_cast<const char16_t*>(a.data)); s != kStatusOk) return s;
  }
  Publish(pad);
  return kStatusOk;
}

// Code 2: the model number of a pad that has none yet, and its date of make.
int ProgramModel(const Args& a) {
  if (!a.value) return kStatusNullPointer;
  PadDesk* pad = a.pad;
  if (pad->info.mfg1[0] != 0) return kStatusProgrammed;
  const bool bryla = vx::link::IsBryla(pad);
  if (bryla && *a.value != 0) return kStatusInvalidArgument;
  if (const int s = WriteChecked(pad, kParamModel, *a.value); s != kStatusOk) return s;
  if (bryla) {
    // A Bryla goes back to the unprogrammed identity, ready for code 1.
    if (const int s = WriteChecked(pad, kParamPadId, kUnprogrammedId); s != kStatusOk) return s;
    pad->info.padid = kUnprogrammedId;
    char16_t hashes[kSerialChars];
    std::fill(std::begin(hashes), std::end(hashes), u'#');
    if (const int s = WriteSerial(pad, hashes); s != kStatusOk) return s;
  }
  return WriteChecked(pad, kParamMadeOn, DateCode());
}

// Code 3: the capability mask; the pad may keep fewer bits, never more.
int WriteCapabilities(const Args& a) {
  if (!a.value) return kStatusNullPointer;
  uint32_t answer = 0;
  if (PadCommWriteLong(a.pad, kParamCapabilities, *a.value, &answer) != 0) return kStatusProtocol;
  if ((answer & ~*a.value) != 0) {
    CommandLogHex("TolvarinAPIPad:    APIFactorySettings() returns -20 because retval =", answer);
    return kStatusProtocol;
  }
  a.pad->info.capabilities = answer;
  Publish(a.pad);
  return kStatusOk;
}

// Code 4: the test date (unless bit 0) and the end-of-test command 0x88
// (unless bit 1).
int FinishTest(const Args& a) {
  if (!a.value) return kStatusNullPointer;
  if (a.pad->link.signsessionflag.load() != 0) return kStatusCaptureRunning;
  if ((*a.value & 1) == 0) {
    if (const int s = WriteChecked(a.pad, kParamTestedOn, DateCode()); s != kStatusOk) return s;
  }
  if ((*a.value & 2) == 0) return Expect(a.pad, NewMsg(0x88, 1), 0x90, Wait(a.pad));
  return kStatusOk;
}

}  // namespace

int Manufacturing(int code, const Args& a) {
  switch (code) {
    case 1: return ProgramIdentity(a);
    case 2: return ProgramModel(a);
    case 3: return WriteCapabilities(a);
    case 4: return FinishTest(a);
    default: return kStatusInvalidArgument;
  }
}

}  // namespace vx::commands::factory
