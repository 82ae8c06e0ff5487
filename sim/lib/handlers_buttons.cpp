// Pad-side hotspots, pen scrolling and the keypad: command 0xAD and its
// sub-functions (byte 1).
#include <algorithm>

#include "pad.h"
#include "pen_encoder.h"

namespace vxsim {

namespace {

// Sub-function codes of command 0xAD, read from byte 1 of the message.
enum : uint8_t {
  kClearAll = 1,
  kListFirst = 2,
  kListOnly = 3,
  kListMore = 4,
  kListLast = 5,
  kRemoveOne = 6,
  kScrollOff = 7,
  kScrollArea = 8,
  kScrollTo = 9,
  kClearKeypad = 10,
};

// Nine bytes: the scroll-position result code, then scrollX at offset 1 and scrollY at offset 5,
// each written as 32 bits.
void ReplyScrollPos(Pad& pad, const PadState& st) {
  Bytes m(9, 0);
  m[0] = result::kScrollPos;
  PutU32(m, 1, st.scrollX);
  PutU32(m, 5, st.scrollY);
  pad.Reply(std::move(m));
}

// Hotspot records: byte 2 = count, then 10 bytes each.
bool ReadRecords(PadState& st, const Bytes& msg) {
  // A message may hold at most six records, and it must be long enough for all of them: six
  // records need 3 + 60 = 63 bytes. A bad index returns false, but records applied before it stay
  // in place.
  if (msg.size() < 3) return false;
  size_t n = msg[2];
  if (n > 6 || msg.size() < 3 + 10 * n) return false;
  for (size_t i = 0; i < n; ++i) {
    size_t o = 3 + 10 * i;
    // In byte 0, the low seven bits pick the hotspot and the top bit marks it as a scroll hotspot.
    uint8_t idx = msg[o] & 0x7F;
    if (idx >= kHotspots) return false;
    PadHotspot& h = st.hotspots[idx];
    h.used = true;
    h.scroll = (msg[o] & 0x80) != 0;
    int32_t left = GetU16(msg, o + 1);
    // top has 20 bits: 16 from bytes 3 and 4, plus the low nibble of byte 5 as bits 16 to 19. Bits
    // 4 and 5 of byte 5 are kept in extra, and the width and height at 6 and 8 become the right
    // and bottom edges.
    int32_t top = static_cast<int32_t>(GetU16(msg, o + 3) | ((msg[o + 5] & 0x0F) << 16));
    h.extra = msg[o + 5] & 0x30;
    h.rect = Rect{left, top, left + GetU16(msg, o + 6), top + GetU16(msg, o + 8)};
  }
  return true;
}

void HandleAdvancedButton(Pad& pad, PadState& st, const Bytes& msg) {
  if (msg.size() < 2) return pad.Ack(result::kError);
  switch (msg[1]) {
    case kClearAll:
      for (auto& h : st.hotspots) h = PadHotspot{};
      st.penScroll = false;
      return pad.Ack();
    // First and Only replace the whole list, while More and Last add to it. Only and Last end a
    // list and switch pen scrolling on.
    case kListFirst:
    case kListOnly:
      for (auto& h : st.hotspots) h = PadHotspot{};
      [[fallthrough]];
    case kListMore:
    case kListLast:
      if (!ReadRecords(st, msg)) return pad.Ack(result::kError);
      if (msg[1] == kListOnly || msg[1] == kListLast) st.penScroll = true;
      return pad.Ack();
    case kRemoveOne:
      if (msg.size() < 4 || msg[3] >= kHotspots) return pad.Ack(result::kError);
      st.hotspots[msg[3]] = PadHotspot{};
      return pad.Ack();
    case kScrollOff:
      st.penScroll = false;
      return ReplyScrollPos(pad, st);
    case kScrollArea: {
      // Four 32-bit values at offsets 2, 6, 10 and 14 give left, top, width and height, so 18
      // bytes are needed.
      if (msg.size() < 18) return pad.Ack(result::kError);
      int32_t l = static_cast<int32_t>(GetU32(msg, 2)), t = static_cast<int32_t>(GetU32(msg, 6));
      st.scrollArea = Rect{l, t, l + static_cast<int32_t>(GetU32(msg, 10)), t + static_cast<int32_t>(GetU32(msg, 14))};
      return pad.Ack();
    }
    case kScrollTo:
      // Like kScrollOff, this answers with the scroll position rather than an acknowledgement.
      if (msg.size() < 10) return pad.Ack(result::kError);
      ClampScroll(st, static_cast<int32_t>(GetU32(msg, 2)), static_cast<int32_t>(GetU32(msg, 6)));
      NoteScroll(st);
      return ReplyScrollPos(pad, st);
    case kClearKeypad:
      st.keypadEntries.clear();
      return pad.Ack();
    default:
      return pad.Ack(result::kError);
  }
}

}  // namespace

// Every 0xAD message reaches HandleAdvancedButton, which picks the sub-function from byte 1.
void RegisterButtonHandlers(HandlerTable& t) { t[0xAD] = &HandleAdvancedButton; }

}  // namespace vxsim
