/*
 * Copies a rectangle between image stores with command 0xA1, checking stores and areas like the
 * display copy but with a 20000 wait. On Faxon firmware below 1.44, an explicit rectangle that
 * SplitAtBanks cuts is copied piece by piece through recursive calls. A 0x97 reply maps to
 * kStatusStoreFailed.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/bank_split.h"
#include "commands/display/display_commands.h"
#include "commands/display/display_models.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "link/pad_comm.h"

namespace vx::commands {

int APICopyStoredImage(int padIndex, uint32_t target, uint32_t source, int32_t x, int32_t y, const RECT* srcRect) {
  constexpr std::string_view kName = "APICopyStoredImage";
  constexpr uint32_t kWait = 20000;
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);

  RECT sourceArea, targetArea;
  if ((status = CheckStoreNumber(pad, source, &sourceArea)) != kStatusOk ||
      (status = CheckStoreNumber(pad, target, &targetArea)) != kStatusOk) {
    return PadLogReturns(kName, status);
  }
  RECT r = sourceArea;
  if (srcRect != nullptr) {
    if (!RectInside(*srcRect, sourceArea)) return PadLogReturns(kName, kStatusInvalidArgument);
    r = *srcRect;
  } else if (source == target) {
    return PadLogReturns(kName, kStatusOk);  // a whole store onto itself: nothing to do
  }
  if (RectEmpty(r)) return PadLogReturns(kName, kStatusOk);
  const int32_t width = RectWidth(r), height = RectHeight(r);
  if (!AreaInside(x, y, width, height, targetArea)) return PadLogReturns(kName, kStatusInvalidArgument);

  // Only explicit rectangles are split. A whole-store copy (srcRect null) always goes as one
  // command.
  if (srcRect != nullptr && NeedsBankSplit(pad)) {
    const std::vector<BankPiece> pieces = SplitAtBanks(pad->info.displaywidth, x, y, width, height);
    if (!pieces.empty()) {
      for (const BankPiece& p : pieces) {
        // Piece offsets are relative to the source rectangle's corner, so they are added to r.left
        // and r.top. p.x and p.y are already target coordinates.
        const RECT part{r.left + p.srcX, r.top + p.srcY, r.left + p.srcX + p.width, r.top + p.srcY + p.height};
        status = APICopyStoredImage(padIndex, target, source, p.x, p.y, &part);
        if (status != kStatusOk) break;  // pieces already copied stay copied
      }
      return PadLogReturns(kName, status);
    }
  }

  DAZIZEMSG m = NewMsg(0xA1, 3);
  m.msg[1] = static_cast<uint8_t>(source);
  m.msg[2] = static_cast<uint8_t>(target);
  // The long form is 28 bytes. Byte 3 is 1 for a whole-store copy, followed by x, y, left, top,
  // width and height as 32-bit fields from offset 4.
  if (HasLongCopyForm(pad)) {
    m.len = 28;
    m.msg[3] = srcRect == nullptr ? 1 : 0;
    PutU32(m, 4, static_cast<uint32_t>(x));
    PutU32(m, 8, static_cast<uint32_t>(y));
    PutU32(m, 12, static_cast<uint32_t>(r.left));
    PutU32(m, 16, static_cast<uint32_t>(r.top));
    PutU32(m, 20, static_cast<uint32_t>(width));
    PutU32(m, 24, static_cast<uint32_t>(height));
  }
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, kWait) != 0) return PadLogReturns(kName, kStatusProtocol);
  // Only 0x90 and 0x97 are expected replies. Any other type is logged and returns kStatusProtocol
  // without PadLogReturns.
  switch (MsgType(reply)) {
    case 0x90: return PadLogReturns(kName, kStatusOk);
    case 0x97: return PadLogReturns(kName, kStatusStoreFailed);
    default:
      CommandLogHex("TolvarinAPIPad:    APICopyStoredImage() returns -20 because msg is not 0x90 but", MsgType(reply));
      return kStatusProtocol;
  }
}

}  // namespace vx::commands
