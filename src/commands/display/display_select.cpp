/*
 * Selects which display memory the pad draws into and which one it shows, and reads that pair
 * back. APIGetDisplay uses pad parameter 35, with the draw display in the low byte and the show
 * display in the next byte. APISetDisplay takes the same parameter path on Varen and Quil pads,
 * and on other pads when nothing is to change but the displays. Otherwise it sends a 0xA0 command
 * carrying scroll offsets and a clipped overlay rectangle. After the pad acknowledges with 0x90,
 * it stores the new scroll position and overlay in the link state under hotspotlock, and on Bryla
 * pads it shifts the hotspots by the scroll change.
 */
#include <algorithm>
#include <mutex>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/display_commands.h"
#include "commands/display/display_models.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "link/pad_comm.h"

namespace vx::commands {
namespace {

constexpr uint8_t kDisplayParam = 35;  // low byte draw memory, next byte shown memory

// Early Morva firmware places an overlay on an 8-pixel grid.
int32_t TowardZeroBy8(int32_t v) { return v / 8 * 8; }

// The overlay as the pad gets it; false when nothing of it is visible.
bool ClipOverlay(const PadDesk* pad, RECT r, RECT* clipped) {
  // Morva pads other than firmware major 2 get every edge truncated toward zero to a multiple of 8
  // before clipping, e.g. 13 becomes 8 and -13 becomes -8.
  if (IsMorva(pad) && pad->info.fwmajor != 2) {
    r = RECT{TowardZeroBy8(r.left), TowardZeroBy8(r.top), TowardZeroBy8(r.right), TowardZeroBy8(r.bottom)};
  }
  // Clipping is against 0..displaywidth2 by 0..displayheight2; a rectangle lying wholly outside
  // ends up empty, returns false and leaves *clipped untouched.
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, static_cast<int32_t>(pad->info.displaywidth2));
  r.bottom = std::min(r.bottom, static_cast<int32_t>(pad->info.displayheight2));
  if (RectEmpty(r)) return false;
  *clipped = r;
  return true;
}

int SetDisplayByParameter(PadDesk* pad, uint32_t drawDisplay, uint32_t showDisplay) {
  constexpr std::string_view kName = "APISetDisplay";
  // For example, draw 1 and show 3 give 0x0301; only the low 8 bits of each argument are kept.
  const uint32_t value = (showDisplay & 0xFF) << 8 | (drawDisplay & 0xFF);
  uint32_t answer = 0;
  if (PadCommWriteLong(pad, kDisplayParam, value, &answer) != 0) return PadLogReturns(kName, kStatusProtocol);
  // The pad answers with the value it now holds; anything other than the written value counts as a
  // protocol error.
  if (answer != value) {
    CommandLog("TolvarinAPIPad:    APISetDisplay() returns -20 because retval =", answer);
    return kStatusProtocol;
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace

// The pad lookup status is reported before either output pointer is checked.
int APIGetDisplay(int padIndex, uint32_t* drawDisplay, uint32_t* showDisplay) {
  constexpr std::string_view kName = "APIGetDisplay";
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  const int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);
  if (drawDisplay == nullptr) {
    CommandLog("TolvarinAPIPad:    APIGetDisplay(): pdrawdisplay = NULL; return value:", kStatusNullPointer);
    return kStatusNullPointer;
  }
  if (showDisplay == nullptr) {
    CommandLog("TolvarinAPIPad:    APIGetDisplay(): pshowdisplay = NULL; return value:", kStatusNullPointer);
    return kStatusNullPointer;
  }
  uint32_t value = 0;
  // Neither output is written unless the read succeeds.
  if (PadCommReadLong(pad, kDisplayParam, &value) != 0) return PadLogReturns(kName, kStatusProtocol);
  *drawDisplay = value & 0xFF;
  *showDisplay = (value >> 8) & 0xFF;
  return PadLogReturns(kName, kStatusOk);
}

int APISetDisplay(int padIndex, uint32_t drawDisplay, uint32_t showDisplay, uint32_t xOffset, uint32_t yOffset,
                  const RECT* overlay) {
  constexpr std::string_view kName = "APISetDisplay";
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  const int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);

  // Both numbers must be below pad->info.mfg29; the check comes before any model-specific path, so
  // Varen and Quil pads are held to it too.
  if (drawDisplay >= pad->info.mfg29) {
    CommandLog("TolvarinAPIPad:    APISetDisplay() returns -23 because drawdisplay =", drawDisplay);
    return kStatusBadDisplay;
  }
  if (showDisplay >= pad->info.mfg29) {
    CommandLog("TolvarinAPIPad:    APISetDisplay() returns -23 because showdisplay =", showDisplay);
    return kStatusBadDisplay;
  }
  // Varen and Quil pads always take the parameter path, so xOffset, yOffset and overlay have no
  // effect on them; other pads take it only when all three say keep.
  if (IsVaren(pad) || IsQuil(pad) || (xOffset == kKeepOffset && yOffset == kKeepOffset && overlay == kKeepAll)) {
    return SetDisplayByParameter(pad, drawDisplay, showDisplay);
  }

  vx::link::LinkState& link = pad->link;
  int32_t oldX, oldY;
  RECT current;
  {
    // The old scroll position and overlay are read under the same lock they are rewritten under
    // below, and the copies are later compared with the new values.
    std::lock_guard guard(link.hotspotlock);
    oldX = link.scrollpos[0];
    oldY = link.scrollpos[1];
    current = RECT{link.overlayrect[0], link.overlayrect[1], link.overlayrect[2], link.overlayrect[3]};
  }
  if (xOffset == kKeepOffset) xOffset = static_cast<uint32_t>(oldX);
  if (yOffset == kKeepOffset) yOffset = static_cast<uint32_t>(oldY);
  // Offsets are capped so the shown window stays inside display memory; e.g. displaywidth 1000 and
  // displaywidth2 800 allow x offsets up to 200.
  xOffset = std::min(xOffset, pad->info.displaywidth - pad->info.displaywidth2);
  yOffset = std::min(yOffset, pad->info.displayheight - pad->info.displayheight2);
  const bool offsetsChanged = xOffset != static_cast<uint32_t>(oldX) || yOffset != static_cast<uint32_t>(oldY);
  // While signsessionflag is 1 the call is refused only when it would scroll; a request that keeps
  // both offsets still changes the displays and the overlay.
  if (link.signsessionflag.load() == 1 && offsetsChanged) return PadLogReturns(kName, kStatusCaptureRunning);

  const RECT* wanted = overlay;
  // With kKeepAll or kKeepOverlay the stored overlay is reused, and an empty stored one means no
  // overlay at all.
  if (overlay == kKeepAll || overlay == kKeepOverlay) wanted = RectEmpty(current) ? nullptr : &current;
  RECT clipped{0, 0, 0, 0};
  const bool hasOverlay = wanted != nullptr && ClipOverlay(pad, *wanted, &clipped);
  // An absent or fully clipped overlay is recorded as all zeros, and that is what the link state
  // receives below.
  if (!hasOverlay) clipped = RECT{0, 0, 0, 0};

  // Layout: byte 1 show display, byte 2 draw display, bytes 3..4 y offset, bytes 5..8 overlay
  // flag, then the overlay's left, top, width and height when present.
  DAZIZEMSG m = NewMsg(0xA0, 25);
  m.msg[1] = static_cast<uint8_t>(showDisplay);
  m.msg[2] = static_cast<uint8_t>(drawDisplay);
  PutU16(m, 3, yOffset);
  PutU32(m, 5, hasOverlay ? 1 : 0);
  if (hasOverlay) {
    PutU32(m, 9, static_cast<uint32_t>(clipped.left));
    PutU32(m, 13, static_cast<uint32_t>(clipped.top));
    PutU32(m, 17, static_cast<uint32_t>(RectWidth(clipped)));
    PutU32(m, 21, static_cast<uint32_t>(RectHeight(clipped)));
  }
  // Only Bryla pads get the x offset, in two extra bytes at 25, which makes the message 27 bytes
  // long.
  if (IsBryla(pad)) {
    m.len = 27;
    PutU16(m, 25, xOffset);
  }
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, CommandWait(pad)) != 0) return PadLogReturns(kName, kStatusProtocol);
  if (MsgType(reply) != 0x90) {
    CommandLogHex("TolvarinAPIPad:    APISetDisplay() returns -20 because msg is not 0x90 but", MsgType(reply));
    return kStatusProtocol;
  }

  {
    // The preprocessing thread hit-tests hotspots against these.
    std::lock_guard guard(link.hotspotlock);
    // E.g. scrolling from x 0, y 0 to x 40, y 16 moves every hotspot 40 right and 16 down;
    // scrollpos[0] is changed only on this path.
    if (IsBryla(pad) && offsetsChanged) {
      const int32_t dx = static_cast<int32_t>(xOffset) - oldX, dy = static_cast<int32_t>(yOffset) - oldY;
      for (vx::link::Hotspot& h : link.hotspots) {
        h.left += dx;
        h.right += dx;
        h.top += dy;
        h.bottom += dy;
      }
      link.scrollpos[0] = static_cast<int32_t>(xOffset);
    }
    // Other models keep their stored y offset unchanged.
    if (IsMorva(pad) || IsBryla(pad) || IsTrell(pad) || IsFaxon(pad)) link.scrollpos[1] = static_cast<int32_t>(yOffset);
    link.overlayrect[0] = clipped.left;
    link.overlayrect[1] = clipped.top;
    link.overlayrect[2] = clipped.right;
    link.overlayrect[3] = clipped.bottom;
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
