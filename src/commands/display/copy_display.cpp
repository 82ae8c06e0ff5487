/*
 * Copies a rectangle between two display memories of an open pad with command 0x8C. Both memory
 * numbers are checked, the source rectangle must lie inside the source memory, and the copied area
 * must fit in the target at (x, y). Models with the long copy form also send positions and sizes;
 * the others send only the target and source bytes.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/display_commands.h"
#include "commands/display/display_models.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "link/pad_comm.h"

namespace vx::commands {

int APICopyDisplay(int padIndex, uint32_t target, uint32_t source, int32_t x, int32_t y, const RECT* srcRect) {
  constexpr std::string_view kName = "APICopyDisplay";
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);

  RECT sourceArea, targetArea;
  if ((status = CheckDisplayNumber(pad, source, &sourceArea)) != kStatusOk ||
      (status = CheckDisplayNumber(pad, target, &targetArea)) != kStatusOk) {
    return PadLogReturns(kName, status);
  }
  RECT r = sourceArea;
  if (srcRect != nullptr) {
    if (!RectInside(*srcRect, sourceArea)) return PadLogReturns(kName, kStatusInvalidArgument);
    r = *srcRect;
  }
  // An empty rectangle succeeds without contacting the pad.
  if (RectEmpty(r)) return PadLogReturns(kName, kStatusOk);
  if (!AreaInside(x, y, RectWidth(r), RectHeight(r), targetArea)) {
    return PadLogReturns(kName, kStatusInvalidArgument);
  }

  DAZIZEMSG m = NewMsg(0x8C, 3);
  m.msg[1] = static_cast<uint8_t>(target);
  m.msg[2] = static_cast<uint8_t>(source);
  // The short form is 3 bytes: type, target and source. The long form is 27 bytes, adding six
  // 32-bit fields from offset 3: destination x, destination y, source left, source top, width and
  // height.
  if (HasLongCopyForm(pad)) {
    m.len = 27;
    PutU32(m, 3, static_cast<uint32_t>(x));
    PutU32(m, 7, static_cast<uint32_t>(y));
    PutU32(m, 11, static_cast<uint32_t>(r.left));
    PutU32(m, 15, static_cast<uint32_t>(r.top));
    PutU32(m, 19, static_cast<uint32_t>(RectWidth(r)));
    PutU32(m, 23, static_cast<uint32_t>(RectHeight(r)));
  }
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, CommandWait(pad)) != 0) return PadLogReturns(kName, kStatusProtocol);
  // A wrong reply type is logged in hex and returns without PadLogReturns.
  if (MsgType(reply) != 0x90) {
    CommandLogHex("TolvarinAPIPad:    APICopyDisplay() returns -20 because msg is not 0x90", MsgType(reply));
    return kStatusProtocol;
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
