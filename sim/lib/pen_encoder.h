// Turns a pen position into the pad's point format and draws the ink.
#pragma once

#include <optional>
#include <vector>

#include "bytes.h"
#include "pad_state.h"

namespace vxsim {

struct WirePoint {
  uint8_t cls = 0x50;  // 0x40 inside an active signature window while capturing, else 0x50
  uint8_t slot = 0;    // capture slot (Bryla only; 0 otherwise)
  uint8_t bytes[12] = {};
  int32_t screenX = 0, screenY = 0;  // the display position the host will compute
  bool inWindow = false;
};

// The signature window n as the pad holds it (parameters 50.. / 64..).
Rect SignWindowRect(const PadState& st, int n);
// First active window, or the visible screen when none is active.
Rect PenTargetRect(const PadState& st);

// Encodes one pen-down sample at screen position (x, y) with force 0..1.
WirePoint EncodePenPoint(const PadState& st, double x, double y, double force, uint32_t counter);

// Draws ink from the previous pen position to this one in the shown memory.
void DrawInk(PadState& st, const WirePoint& p, bool strokeStart);

// Pad-side handling of a pen-down sample while pad-side hotspots are on:
// a stroke that starts on a keypad hotspot records a keypad entry (0x31
// report); a stroke that starts elsewhere outside the signature windows
// drags the display (0x30 reports). The pen-scroll options (parameter 47
// non-zero) let the pen drag the display without pad-side hotspots; a
// stroke that starts in the overlay (the part that does not scroll) never
// drags. Reports are appended to `out`.
void PadSideTouch(PadState& st, const WirePoint& p, bool strokeStart, std::vector<Bytes>& out);

// Limits a scroll position to the memory and the scroll area.
void ClampScroll(PadState& st, int64_t x, int64_t y);

// Notes the screen position in the scroll trail when it changed.
void NoteScroll(PadState& st);

// Builds a pen message of `cls` for `slot` with up to four points.
Bytes PenMessage(uint8_t cls, uint8_t slot, const WirePoint* points, size_t count, bool bryla);

}  // namespace vxsim
