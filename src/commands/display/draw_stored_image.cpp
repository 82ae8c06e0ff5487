/*
 * Copies a rectangle from one of the pad's image stores into display 0 at x, y with a single 0x8A
 * command, then waits a fixed 10000 ms for the 0x90 acknowledgement.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/display_commands.h"
#include "commands/display/display_models.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "link/pad_comm.h"

namespace vx::commands {

int APIDrawStoredImage(int padIndex, uint32_t store, int32_t flag, int32_t x, int32_t y, const RECT* srcRect) {
  constexpr std::string_view kName = "APIDrawStoredImage";
  constexpr uint32_t kWait = 10000;
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);

  RECT storeArea, displayArea;
  // CheckStoreNumber validates the store and yields its area, which is the whole source when
  // srcRect is null.
  if ((status = CheckStoreNumber(pad, store, &storeArea)) != kStatusOk) return PadLogReturns(kName, status);
  RECT r = storeArea;
  if (srcRect != nullptr) {
    if (!RectInside(*srcRect, storeArea)) return PadLogReturns(kName, kStatusInvalidArgument);
    r = *srcRect;
  }
  // An empty source succeeds without contacting the pad.
  if (RectEmpty(r)) return PadLogReturns(kName, kStatusOk);
  // The target is display 0's area whatever display is selected, and the copy must fit in it
  // entirely.
  if (CheckDisplayNumber(pad, 0, &displayArea) != kStatusOk ||
      !AreaInside(x, y, RectWidth(r), RectHeight(r), displayArea)) {
    return PadLogReturns(kName, kStatusInvalidArgument);
  }

  DAZIZEMSG m = NewMsg(0x8A, 33);
  PutU32(m, 1, store);
  // Any nonzero flag is sent as 1.
  PutU32(m, 5, flag != 0 ? 1 : 0);
  PutU32(m, 9, static_cast<uint32_t>(x));
  PutU32(m, 13, static_cast<uint32_t>(y));
  PutU32(m, 17, static_cast<uint32_t>(r.left));
  PutU32(m, 21, static_cast<uint32_t>(r.top));
  PutU32(m, 25, static_cast<uint32_t>(RectWidth(r)));
  PutU32(m, 29, static_cast<uint32_t>(RectHeight(r)));
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, kWait) != 0) return PadLogReturns(kName, kStatusProtocol);
  // A content-signing refusal gets its own status ahead of the type check.
  if (IsContentSigningRefusal(reply)) return PadLogReturns(kName, kStatusContentSigning);
  return PadLogReturns(kName, MsgType(reply) == 0x90 ? kStatusOk : kStatusProtocol);
}

}  // namespace vx::commands
