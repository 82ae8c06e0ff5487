/*
 * Sets or removes a signature window, the rectangle in which the pad records pen input, and
 * mirrors it in the pad's capture slot under the capture lock. Only Bryla pads have windows 1..9;
 * the others have only window 0. A null rectangle removes the window, and on a Bryla an active
 * window is first removed with its own command before a new one is set. A new rectangle is clamped
 * to the display, must be at least 3 by 3 and must not meet a hotspot in use or another active
 * Bryla window. Its four edges are then written as pad parameters and echoed back, and the local
 * slot changes only after all four writes succeed.
 */
#include <algorithm>
#include <mutex>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"
#include "link/pad_comm.h"

namespace vx::commands {

namespace {

constexpr std::string_view kName = "APISetSignatureWindow";
constexpr uint32_t kRemoveWindowWait = 20000;
constexpr int kStatusTooSmall = -21;
constexpr int kStatusOverlap = -14;

// First of the four parameters (left, top, right, bottom) of window n.
uint8_t WindowParam(int n) { return static_cast<uint8_t>(n == 0 ? 50 : 60 + 4 * n); }

bool WindowActive(PadDesk* pad, int n) {
  std::lock_guard guard(pad->link.capturelock);
  // The slots are shared state, so even this single read takes the capture lock.
  return pad->link.slots[n].active != 0;
}

void SetWindow(PadDesk* pad, int n, const RECT* r) {
  std::lock_guard guard(pad->link.capturelock);
  vx::link::CaptureSlot& slot = pad->link.slots[n];
  // A null rectangle clears only the active flag; the stored edges are left as they were.
  slot.active = r ? 1 : 0;
  if (r) {
    slot.window[0] = r->left;
    slot.window[1] = r->top;
    slot.window[2] = r->right;
    slot.window[3] = r->bottom;
  }
}

// The rectangle meets a hotspot in use, or on a Bryla another active window.
bool Overlaps(PadDesk* pad, const RECT& r, int n) {
  {
    std::lock_guard guard(pad->link.hotspotlock);
    for (const vx::link::Hotspot& h : pad->link.hotspots) {
      // Only hotspots whose kind bits are nonzero count; entries without a kind are ignored.
      if ((h.flags & kHotspotKindMask) != 0 && RectsMeet(r, RECT{h.left, h.top, h.right, h.bottom})) return true;
    }
  }
  if (!vx::link::IsBryla(pad)) return false;
  std::lock_guard guard(pad->link.capturelock);
  for (int i = 0; i < kSignatureWindows; ++i) {
    const vx::link::CaptureSlot& s = pad->link.slots[i];
    // Window n itself is skipped, so replacing a window is not blocked by its own old rectangle.
    if (i != n && s.active && RectsMeet(r, ToRect(s.window))) return true;
  }
  return false;
}

}  // namespace

int APISetSignatureWindow(int padIndex, const RECT* rect, int n) {
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  if (const int status = FindOpenPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  if (Recording(pad)) return PadLogReturns(kName, kStatusCaptureRunning);
  const bool bryla = vx::link::IsBryla(pad);
  // For example, n = 3 is accepted on a Bryla but gives -3 on any other pad.
  if (n < 0 || n >= kSignatureWindows || (n > 0 && !bryla)) return PadLogReturns(kName, kStatusInvalidArgument);

  // On a non-Bryla pad an existing window 0 is not removed first; the writes below simply
  // overwrite it.
  if (!rect || (bryla && WindowActive(pad, n))) {
    SetWindow(pad, n, nullptr);
    if (bryla) {
      DAZIZEMSG m = NewMsg(0xAA, 5);
      PutU32(m, 1, static_cast<uint32_t>(n));
      DAZIZEMSG reply{};
      if (PadCommPutBefehl(pad, &m, &reply, kRemoveWindowWait) != 0) return PadLogReturns(kName, kStatusProtocol);
      if (MsgType(reply) != 0x90) {
        CommandLogHex("TolvarinAPIPad:    APISetSignatureWindow() returns -20 because msg is not 0x90 but",
                      MsgType(reply));
        return kStatusProtocol;
      }
    }
    // With a rectangle the code goes on to set the replacement; the slot stays inactive until all
    // four writes succeed.
    if (!rect) return PadLogReturns(kName, kStatusOk);
  }

  // A Bryla's windows lie in its (scrollable) display memory, the others'
  // on the visible screen.
  const int32_t w = static_cast<int32_t>(bryla ? pad->info.displaywidth : pad->info.displaywidth2);
  const int32_t h = static_cast<int32_t>(bryla ? pad->info.displayheight : pad->info.displayheight2);
  RECT c;
  // std::max keeps the clamp range valid when the display size is 0. With a 320 by 160 display,
  // {-10, 20, 400, 90} becomes {0, 20, 320, 90}: left and top stop one short of the size, right
  // and bottom may reach it, and neither falls below left or top.
  c.left = std::clamp(rect->left, 0, std::max(w - 1, 0));
  c.top = std::clamp(rect->top, 0, std::max(h - 1, 0));
  c.right = std::max(std::clamp(rect->right, 0, w), c.left);
  c.bottom = std::max(std::clamp(rect->bottom, 0, h), c.top);
  if (RectWidth(c) < 3 || RectHeight(c) < 3) return PadLogReturns(kName, kStatusTooSmall);
  if (Overlaps(pad, *rect, n)) return PadLogReturns(kName, kStatusOverlap);

  const int32_t values[4] = {c.left, c.top, c.right, c.bottom};
  for (int i = 0; i < 4; ++i) {
    uint32_t answer = 0;
    const uint32_t v = static_cast<uint32_t>(values[i]);
    // Window n's edges go to four consecutive parameters: 50..53 for window 0, and from 60 + 4n
    // for the others, for example 64..67 for window 1 and 96..99 for window 9.
    if (PadCommWriteLong(pad, static_cast<uint8_t>(WindowParam(n) + i), v, &answer) != 0) {
      return PadLogReturns(kName, kStatusProtocol);
    }
    if (answer != v) {
      CommandLog("TolvarinAPIPad:    APISetSignatureWindow() returns -20 because retval =", answer);
      return kStatusProtocol;
    }
  }
  SetWindow(pad, n, &c);
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
