/*
 * Sets how the pad draws pen ink (x/y offset, pen width, colour) after checking that the pad is
 * open, is not recording and that each value lies in range. Older Varen and Morva firmware takes
 * the mode as separate long parameters, each written and then echoed back by the pad. Newer
 * firmware takes one 17-byte command carrying the four values as 32-bit fields and must answer
 * 0x90. The colour is packed to RGB565 on both paths, but the parameter path writes it only on
 * Morva pads.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/display_models.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"
#include "link/pad_comm.h"

namespace vx::commands {

namespace {

constexpr std::string_view kName = "APISetSignatureDrawMode";
constexpr int32_t kMaxOffset = 127;
constexpr int32_t kMaxWidth = 3;

// Pad parameters of the old drawing mode.
constexpr uint8_t kParamXOffset = 54;
constexpr uint8_t kParamYOffset = 55;
constexpr uint8_t kParamWidth = 60;
constexpr uint8_t kParamColour = 62;  // Morva only

// Firmware that takes the drawing mode as parameters, not as a command.
bool UsesParameters(const PadDesk* pad) {
  // Varen below 1.6 and Morva below 1.4 use parameters; every other family and firmware takes the
  // command form.
  return (IsVaren(pad) && !FwAtLeast(pad, 1, 6)) || (IsMorva(pad) && !FwAtLeast(pad, 1, 4));
}

int WriteChecked(PadDesk* pad, uint8_t id, uint32_t value) {
  uint32_t answer = 0;
  // A write counts only if the pad's answer equals the value written; a transport failure and a
  // mismatch both give the protocol status.
  if (PadCommWriteLong(pad, id, value, &answer) != 0) return PadLogReturns(kName, kStatusProtocol);
  if (answer != value) {
    CommandLog("TolvarinAPIPad:    APISetSignatureDrawMode() returns -20 because retval =", answer);
    return kStatusProtocol;
  }
  return kStatusOk;
}

}  // namespace

int APISetSignatureDrawMode(int padIndex, int32_t xOffset, int32_t yOffset, int32_t width, uint32_t colour) {
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  if (const int status = FindOpenPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  if (Recording(pad)) return PadLogReturns(kName, kStatusCaptureRunning);
  // Offsets are signed: -127 and 127 are accepted, while -128 and 128 are rejected with -3.
  if (xOffset < -kMaxOffset || xOffset > kMaxOffset) {
    CommandLog("TolvarinAPIPad:    APISetSignatureDrawMode() returns -3 because xoffset =", xOffset);
    return kStatusInvalidArgument;
  }
  if (yOffset < -kMaxOffset || yOffset > kMaxOffset) {
    CommandLog("TolvarinAPIPad:    APISetSignatureDrawMode() returns -3 because yoffset =", yOffset);
    return kStatusInvalidArgument;
  }
  if (width < 1 || width > kMaxWidth) {
    CommandLog("TolvarinAPIPad:    APISetSignatureDrawMode() returns -3 because width =", width);
    return kStatusInvalidArgument;
  }

  const uint16_t rgb565 = ToRgb565(colour);
  if (UsesParameters(pad)) {
    // Negative offsets go out as their two's-complement 32-bit pattern, for example -1 as
    // 0xFFFFFFFF, and the pad's echo must match that pattern.
    if (const int s = WriteChecked(pad, kParamXOffset, static_cast<uint32_t>(xOffset)); s != kStatusOk) return s;
    if (const int s = WriteChecked(pad, kParamYOffset, static_cast<uint32_t>(yOffset)); s != kStatusOk) return s;
    if (const int s = WriteChecked(pad, kParamWidth, static_cast<uint32_t>(width)); s != kStatusOk) return s;
    if (IsMorva(pad)) {
      if (const int s = WriteChecked(pad, kParamColour, rgb565); s != kStatusOk) return s;
    }
    return PadLogReturns(kName, kStatusOk);
  }

  // Byte 0 is the message type; the four values follow at offsets 1, 5, 9 and 13, four bytes each,
  // which fills the 17 bytes.
  DAZIZEMSG m = NewMsg(0x8E, 17);
  PutU32(m, 1, static_cast<uint32_t>(xOffset));
  PutU32(m, 5, static_cast<uint32_t>(yOffset));
  PutU32(m, 9, static_cast<uint32_t>(width));
  PutU32(m, 13, rgb565);
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, SensorWait(pad)) != 0) return PadLogReturns(kName, kStatusProtocol);
  if (MsgType(reply) != 0x90) {
    CommandLogHex("TolvarinAPIPad:    APISetSignatureDrawMode() returns -20 because msg is not 0x90 but",
                  MsgType(reply));
    return kStatusProtocol;
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
