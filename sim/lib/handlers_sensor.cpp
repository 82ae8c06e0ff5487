// Signature capture: start (0x82, or 0xA8 with a content-signing start code)
// answered by 0x92, stop (0x83, or 0xA8 with 0x83) answered by 0x93,
// signature windows (0xAA removes one on a Bryla), erasing a window (0x87)
// and the pen drawing mode (0x8E).
#include <algorithm>

#include "pad.h"
#include "pen_encoder.h"

#include <chrono>

namespace vxsim {

namespace {

void StartCapture(Pad& pad, PadState& st, bool contentSigning) {
  st.capturing = true;
  st.contentSigning = contentSigning;
  st.sampleCounter = 0;  // time stamps count samples from the start of the capture
  st.counterDue = std::chrono::steady_clock::now();
  st.havePenPos = false;
  pad.Ack(result::kCaptureStarted);
  pad.ScheduleCapturePen();
}

void StopCapture(Pad& pad, PadState& st) {
  st.capturing = false;
  st.contentSigning = false;
  st.havePenPos = false;
  pad.Ack(result::kCaptureStopped);
}

void HandleStartRead(Pad& pad, PadState& st, const Bytes&) { StartCapture(pad, st, false); }

void HandleStopRead(Pad& pad, PadState& st, const Bytes&) { StopCapture(pad, st); }

// Object writes (object, offset, count, data) echoed with 0x98. Object 15,
// the document hash, is the only one the pad has; others answer object 256.
constexpr uint32_t kObjectHash1 = 15;
constexpr size_t kObjectHeader = 13;
constexpr uint32_t kNoSuchObject = 256;

void HandleObjectWrite(Pad& pad, PadState& st, const Bytes& msg) {
  const uint32_t object = GetU32(msg, 1), offset = GetU32(msg, 5), count = GetU32(msg, 9);
  if (msg.size() < kObjectHeader + count) return pad.Ack(result::kError);
  Bytes reply{result::kRefused};
  if (object != kObjectHash1) {
    PutU32(reply, 1, kNoSuchObject);
  } else {
    if (offset > st.hash1.size() || count > st.hash1.size() - offset) return pad.Ack(result::kError);
    std::copy_n(msg.begin() + kObjectHeader, count, st.hash1.begin() + offset);
    PutU32(reply, 1, object);
  }
  PutU32(reply, 5, offset);
  PutU32(reply, 9, count);
  pad.Reply(reply);
}

// Content-signing session: byte 1 selects start (130, 139, 140, 141) or stop
// (0x83); a longer message is an object write.
void HandleSecureSession(Pad& pad, PadState& st, const Bytes& msg) {
  if (msg.size() < 2) return pad.Ack(result::kError);
  if (msg.size() >= kObjectHeader) return HandleObjectWrite(pad, st, msg);
  switch (msg[1]) {
    case 130: case 139: case 140: case 141:
      return StartCapture(pad, st, true);
    case 0x83:
      return StopCapture(pad, st);
    default:
      return pad.Ack(result::kError);
  }
}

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
  t[0xA8] = &HandleSecureSession;
  t[0xAA] = &HandleRemoveWindow;
}

}  // namespace vxsim
