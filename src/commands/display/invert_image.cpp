/*
 * Inverts the pixels of a rectangle of display memory with one 0x8B command, which the pad
 * acknowledges with 0x90.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/display_commands.h"
#include "commands/display/display_models.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "link/pad_comm.h"

namespace vx::commands {

int APIInvertImage(int padIndex, const RECT* rect) {
  constexpr std::string_view kName = "APIInvertImage";
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  const int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);
  // A null rectangle is an error here, unlike in erasing, where it means the whole memory.
  if (rect == nullptr) return PadLogReturns(kName, kStatusNullPointer);
  // An empty rectangle succeeds before the range check, so it may lie anywhere.
  if (RectEmpty(*rect)) return PadLogReturns(kName, kStatusOk);
  const int32_t memWidth = static_cast<int32_t>(pad->info.displaywidth);
  if (!RectInside(*rect, RECT{0, 0, memWidth, static_cast<int32_t>(pad->info.displayheight)})) {
    return PadLogReturns(kName, kStatusInvalidArgument);
  }
  RECT r = *rect;
  // Early Trell firmware overruns a full-width rectangle by one pixel.
  if (IsTrell(pad) && !FwAtLeast(pad, 1, 6) && r.left == 0 && r.right == memWidth) r.right -= 1;

  DAZIZEMSG m = NewMsg(0x8B, 17);
  PutU32(m, 1, static_cast<uint32_t>(r.left));
  PutU32(m, 5, static_cast<uint32_t>(r.top));
  // Edges are sent as right and bottom coordinates, not as width and height.
  PutU32(m, 9, static_cast<uint32_t>(r.right));
  PutU32(m, 13, static_cast<uint32_t>(r.bottom));
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, CommandWait(pad)) != 0) return PadLogReturns(kName, kStatusProtocol);
  if (MsgType(reply) != 0x90) {
    CommandLogHex("TolvarinAPIPad:    APIInvertImage() returns -20 because msg is not 0x90 but", MsgType(reply));
    return kStatusProtocol;
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
