/*
 * Erases a signature window to a colour in one of two ways. Normally it sends a dedicated pad
 * command. On firmware that erases at the unscrolled position, it instead passes the
 * scroll-shifted rectangle to APIEraseDisplay. The window rectangle is copied under the capture
 * lock and the scroll position under the hotspot lock, and each lock is held only for its own
 * read.
 */
#include <mutex>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/display_commands.h"
#include "commands/display/display_models.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"
#include "link/pad_comm.h"

namespace vx::commands {

namespace {

constexpr std::string_view kName = "APIEraseSignatureWindow";

// Firmware that erases a window where it was set, not where the scrolled
// display now shows it.
bool ErasesUnscrolled(const PadDesk* pad) {
  return (IsMorva(pad) && pad->info.fwmajor == 2 && pad->info.fwminor <= 9) ||
         (IsTrell(pad) && !FwAtLeast(pad, 1, 15)) || (IsFaxon(pad) && !FwAtLeast(pad, 1, 13));
}

}  // namespace

int APIEraseSignatureWindow(int padIndex, uint32_t colour, int window) {
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  if (const int status = FindOpenPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  if (!ValidSlot(pad, window)) return PadLogReturns(kName, kStatusInvalidArgument);

  RECT area;
  {
    std::lock_guard guard(pad->link.capturelock);
    const vx::link::CaptureSlot& slot = pad->link.slots[window];
    if (!slot.active) return PadLogReturns(kName, kStatusNoWindow);
    area = RECT{slot.window[0], slot.window[1], slot.window[2], slot.window[3]};
  }
  int32_t scrollx = 0, scrolly = 0;
  {
    std::lock_guard guard(pad->link.hotspotlock);
    scrollx = pad->link.scrollpos[0];
    scrolly = pad->link.scrollpos[1];
  }
  // Only a positive scroll in either axis needs the shift: a window at left 10 with scrollx 100 is
  // erased from 110 to its right edge plus 100.
  if ((scrollx > 0 || scrolly >= 1) && ErasesUnscrolled(pad)) {
    area.left += scrollx;
    area.right += scrollx;
    area.top += scrolly;
    area.bottom += scrolly;
    return PadLogReturns(kName, APIEraseDisplay(padIndex, colour, &area));
  }

  // The message carries the colour as RGB565 in a 32-bit field at offset 1. Bryla pads take four
  // more bytes holding the window index, so their message is 9 bytes long instead of 5.
  DAZIZEMSG m = NewMsg(0x87, IsBryla(pad) ? 9 : 5);
  PutU32(m, 1, ToRgb565(colour));
  if (IsBryla(pad)) PutU32(m, 5, static_cast<uint32_t>(window));
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, SensorWait(pad)) != 0) return PadLogReturns(kName, kStatusProtocol);
  if (MsgType(reply) != 0x90) {
    CommandLogHex("TolvarinAPIPad:    APIEraseSignatureWindow() returns -20 because msg is not 0x90 but",
                  MsgType(reply));
    return kStatusProtocol;
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
