// Signature capture: start (0x82; the content-signing start of 0xA8 comes
// through handlers_crypto.cpp) answered by 0x92, stop (0x83) by 0x93,
// signature windows (0xAA removes one on a Bryla), erasing a window (0x87)
// and the pen drawing mode (0x8E).
#include <algorithm>

#include "pad.h"
#include "pen_encoder.h"

#include <chrono>

namespace vxsim {

void StartCapture(Pad& pad, PadState& st, bool contentSigning) {
  st.capturing = true;
  st.contentSigning = contentSigning;
  st.sampleCounter = 0;  // time stamps count samples from the start of the capture
  st.counterDue = std::chrono::steady_clock::now();
  st.havePenPos = false;
  CryptoCaptureStarted(st);
  pad.Ack(result::kCaptureStarted);
  pad.ScheduleCapturePen();
}

void StopCapture(Pad& pad, PadState& st) {
  if (st.capturing) CryptoCaptureStopped(st);
  st.capturing = false;
  st.contentSigning = false;
  st.havePenPos = false;
  pad.Ack(result::kCaptureStopped);
}

namespace {

void HandleStartRead(Pad& pad, PadState& st, const Bytes& msg) {
  StartCapture(pad, st, false);
  CryptoRecordCapture(st, msg.size() > 1 ? msg[1] : 0, msg.size() > 2 && msg[2] == 1);
}

void HandleStopRead(Pad& pad, PadState& st, const Bytes&) { StopCapture(pad, st); }

void HandleRemoveWindow(Pad& pad, PadState& st, const Bytes& msg) {
  uint32_t n = GetU32(msg, 1);
  if (msg.size() < 5 || n >= kSignWindows) return pad.Ack(result::kError);
  st.windowActive[n] = false;
  pad.Ack();
}

void HandleEraseWindow(Pad& pad, PadState& st, const Bytes& msg) {
  if (msg.size() < 5) return pad.Ack(result::kError);
  uint16_t colour = static_cast<uint16_t>(GetU32(msg, 1));
  uint32_t n = msg.size() >= 9 ? GetU32(msg, 5) : 0;
  if (n >= kSignWindows || st.displays.empty()) return pad.Ack(result::kError);
  Rect r = SignWindowRect(st, static_cast<int>(n));
  r.left += static_cast<int32_t>(st.scrollX);
  r.right += static_cast<int32_t>(st.scrollX);
  r.top += static_cast<int32_t>(st.scrollY);
  r.bottom += static_cast<int32_t>(st.scrollY);
  st.displays[std::min<size_t>(st.showDisplay, st.displays.size() - 1)].FillRect(r, colour);
  pad.Ack();
  // Erased ink during a capture voids what the window's slot collected.
  if (st.capturing) pad.Reply(Bytes{result::kSlotReset, static_cast<uint8_t>(n)});
}

void HandleDrawMode(Pad& pad, PadState& st, const Bytes& msg) {
  if (msg.size() < 17) return pad.Ack(result::kError);
  int32_t dx = static_cast<int32_t>(GetU32(msg, 1)), dy = static_cast<int32_t>(GetU32(msg, 5));
  uint32_t width = GetU32(msg, 9);
  if (dx < -127 || dx > 127 || dy < -127 || dy > 127 || width < 1 || width > 3) return pad.Ack(result::kError);
  st.inkOffsetX = dx;
  st.inkOffsetY = dy;
  st.inkWidth = width;
  st.inkColour = static_cast<uint16_t>(GetU32(msg, 13));
  pad.Ack();
}

}  // namespace

void RegisterSensorHandlers(HandlerTable& t) {
  t[0x82] = &HandleStartRead;
  t[0x83] = &HandleStopRead;
  t[0x87] = &HandleEraseWindow;
  t[0x8E] = &HandleDrawMode;
  t[0xAA] = &HandleRemoveWindow;
}

}  // namespace vxsim
