/*
 * Runs the pad's button, scroll and keypad commands behind APIAdvancedButton, which checks the
 * code, finds the pad and dispatches to one helper per code. The host keeps the hotspot table, the
 * hotspot mode bits, scroll position and scroll area under hotspotlock, and the keypad count and
 * flag under keypadlock. While pad-side handling (kModePadHotspots) is on, changes to the table
 * are also sent to the pad as 0xAD messages, which the pad acknowledges with 0x90. Keypad entries
 * are fetched inside an AES exchange. Every pad message here is sent after the locks are released.
 */
#include <algorithm>
#include <mutex>
#include <vector>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/crypto/aes_exchange.h"
#include "commands/msg_bytes.h"
#include "commands/sensor/hotspot_record.h"
#include "commands/pad_access.h"
#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"
#include "link/pad_comm.h"
#include "platform/secure_wipe.h"

namespace vx::commands {

namespace {

using vx::link::FwAtLeast;
using vx::link::Hotspot;
using vx::link::kHotspots;

constexpr std::string_view kName = "APIAdvancedButton";
constexpr int kStatusHotspotIndex = -13;
constexpr int kStatusOverlap = -14;
// Pad parameter that the write-option and read-option codes go through with PadCommWriteLong and
// PadCommReadLong.
constexpr uint8_t kParamButtonOption = 47;
// Entry value the pad uses to mean that its keypad store has no more entries.
constexpr uint8_t kNoKeypadEntry = 255;

int Returns(int status) { return PadLogReturns(kName, status); }

// A Bryla keeps fixed hotspots in display-memory coordinates, so they move
// with the scroll position.
bool MovesWithScroll(const PadDesk* pad, uint32_t flags) {
  // Kind 2 is left out, so those hotspots stay in screen coordinates. Example: with scrollpos (0,
  // 100), a rect with top 10 is stored with top 110, and the get code turns it back into 10.
  return vx::link::IsBryla(pad) && (flags & kHotspotKindMask) != 2;
}

// Any link failure, or a reply of any type other than the expected one, becomes kStatusProtocol.
// Nothing else in the reply is checked here.
int ExpectReply(PadDesk* pad, const DAZIZEMSG& m, uint8_t type, DAZIZEMSG* reply) {
  if (PadCommPutBefehl(pad, &m, reply, SensorWait(pad)) != 0) return kStatusProtocol;
  if (MsgType(*reply) != type) {
    CommandLogHex("TolvarinAPIPad:    APIAdvancedButton(), msg[DAZIZEMSG_TYP] =", MsgType(*reply));
    return kStatusProtocol;
  }
  return kStatusOk;
}

// Layout is 0xAD, then the head bytes, then an optional 10-byte record. For example, {4, 1} with a
// record gives 13 bytes, and {6, 1, index} gives 4 bytes.
int SendButtonCommand(PadDesk* pad, std::initializer_list<uint8_t> head, const uint8_t* record = nullptr) {
  DAZIZEMSG m = NewMsg(0xAD, static_cast<int>(1 + head.size() + (record ? 10 : 0)));
  int o = 1;
  for (uint8_t b : head) m.msg[o++] = b;
  if (record) std::copy_n(record, 10, m.msg + o);
  DAZIZEMSG reply{};
  return ExpectReply(pad, m, 0x90, &reply);
}

// The answer is read under the lock but can be out of date by the time the caller acts on it.
bool PadHandles(PadDesk* pad) {
  std::lock_guard guard(pad->link.hotspotlock);
  return (pad->link.hotspotmode & kModePadHotspots) != 0;
}

// Kind 0 marks a free entry, so only hotspots in use count.
bool AnyPadHandledHotspot(PadDesk* pad) {
  std::lock_guard guard(pad->link.hotspotlock);
  for (const Hotspot& h : pad->link.hotspots) {
    if ((h.flags & kHotspotKindMask) != 0 && (h.flags & kHotspotPadHandled)) return true;
  }
  return false;
}

// Ends pad-side hotspot handling: pen scrolling goes off unless it was
// switched on by request.
int StopPadHandling(PadDesk* pad) {
  bool scrolloff = false;
  {
    std::lock_guard guard(pad->link.hotspotlock);
    // Reads the request bit under the lock. The pad message goes out only after the lock is
    // released.
    scrolloff = (pad->link.hotspotmode & kModePenScroll) == 0;
    pad->link.hotspotmode &= ~kModePadHotspots;
  }
  return scrolloff ? SetPenScrollEnable(pad, false) : kStatusOk;
}

// Sub-command 10 clears the pad's keypad store. The host counters are reset only after the pad
// acknowledges, so a failed exchange leaves them unchanged.
int KeypadClear(PadDesk* pad) {
  DAZIZEMSG m = NewMsg(0xAD, 2);
  m.msg[1] = 10;
  DAZIZEMSG reply{};
  if (const int status = ExpectReply(pad, m, 0x90, &reply); status != kStatusOk) return status;
  std::lock_guard guard(pad->link.keypadlock);
  pad->link.keypadcount = 0;
  pad->link.keypadflag = 0;
  return kStatusOk;
}

// Most keypad entries the pad keeps.
int32_t KeypadMax(const PadDesk* pad) {
  using namespace vx::link;
  // A pad without a keypad reports 0. KeypadRead still allows up to 32 requested entries in that
  // case.
  if (!HasKeypad(pad)) return 0;
  const bool big = (IsVaren(pad) && FwAtLeast(pad, 2, 13)) || (IsMorva(pad) && FwAtLeast(pad, 2, 17)) ||
                   (IsTrell(pad) && FwAtLeast(pad, 1, 32)) || (IsFaxon(pad) && FwAtLeast(pad, 1, 31)) ||
                   IsQuil(pad);
  return big ? 32 : 8;
}

// Codes 2 and 3: stores a hotspot at `index` (code 3: the first free entry).
int SetHotspot(PadDesk* pad, int code, int index, const RECT* rect, int32_t* value) {
  if (!rect || !value) return kStatusNullPointer;
  // Only the low five flag bits are kept and stored.
  const uint32_t flags = static_cast<uint32_t>(*value) & 0x1F;
  const uint32_t kind = flags & kHotspotKindMask;
  // Kind 0 is the free-entry marker that the add code searches for, so a stored hotspot must never
  // carry it.
  if (kind == 0 || kind == 3) return kStatusInvalidArgument;
  if (kind == 2 && !HasPenScroll(pad)) return kStatusInvalidArgument;
  if ((flags & (kHotspotPadHandled | kHotspotKeypad)) && !HasKeypad(pad)) return kStatusInvalidArgument;
  if ((flags & 4) && (flags & kHotspotPadHandled)) return kStatusInvalidArgument;

  // Works on a copy so the caller's rect is not changed. For a Bryla it is shifted into
  // display-memory coordinates.
  RECT r = *rect;
  {
    std::lock_guard guard(pad->link.hotspotlock);
    if (MovesWithScroll(pad, flags)) {
      r.left += pad->link.scrollpos[0];
      r.right += pad->link.scrollpos[0];
      r.top += pad->link.scrollpos[1];
      r.bottom += pad->link.scrollpos[1];
    }
  }
  {
    std::lock_guard guard(pad->link.capturelock);
    for (const vx::link::CaptureSlot& s : pad->link.slots) {
      // The overlap test uses the shifted coordinates. On a clash the call returns -14 before the
      // table is touched.
      if (s.active && RectsMeet(r, ToRect(s.window))) return kStatusOverlap;
    }
  }
  vx::link::Hotspot entry;
  entry.left = r.left;
  entry.top = r.top;
  entry.right = r.right;
  entry.bottom = r.bottom;
  entry.flags = flags;
  {
    std::lock_guard guard(pad->link.hotspotlock);
    // The add code takes the first free entry and returns its index through *value, replacing the
    // flags the caller passed in. If the table is full it returns -13.
    if (code == kButtonAdd) {
      index = -1;
      for (int i = 0; i < kHotspots && index < 0; ++i) {
        if ((pad->link.hotspots[i].flags & kHotspotKindMask) == 0) index = i;
      }
      if (index < 0) return kStatusHotspotIndex;
      *value = index;
    } else if (index < 0 || index >= kHotspots) {
      return kStatusHotspotIndex;
    }
    // The entry is stored before any pad message is sent, so a later failure leaves it in the host
    // table.
    pad->link.hotspots[index] = entry;
  }

  if (flags & kHotspotPadHandled) {
    bool start = false;
    {
      std::lock_guard guard(pad->link.hotspotlock);
      // The first pad-handled hotspot turns on pad-side handling and resets the scroll area to the
      // screen visible at the current scroll position.
      if ((pad->link.hotspotmode & kModePadHotspots) == 0) {
        start = true;
        pad->link.hotspotmode |= kModePadHotspots;
        const RECT v = VisibleScreenAtScroll(pad);
        pad->link.scrollarea[0] = v.left;
        pad->link.scrollarea[1] = v.top;
        pad->link.scrollarea[2] = v.right;
        pad->link.scrollarea[3] = v.bottom;
      }
    }
    int32_t keypadcount = 0;
    {
      std::lock_guard guard(pad->link.keypadlock);
      keypadcount = pad->link.keypadcount;
    }
    // A count of -1 makes the keypad read return nothing and the count code report 0. Clearing the
    // pad's store resets the count to 0 first.
    if (keypadcount == -1) {
      if (const int status = KeypadClear(pad); status != kStatusOk) return status;
    }
    // Starting the pad's handling sends every hotspot, this one included.
    if (start) return SetPenScrollEnable(pad, true);
  }
  // When handling was already on, only this entry goes to the pad. Its record is built under the
  // lock and sent after the lock is released.
  if (PadHandles(pad)) {
    HotspotRecord record;
    {
      std::lock_guard guard(pad->link.hotspotlock);
      record = MakeHotspotRecord(pad, index, pad->link.hotspots[index]);
    }
    return SendButtonCommand(pad, {4, 1}, record.bytes);
  }
  return kStatusOk;
}

// The entry is cleared on the host first. If it was the last pad-handled hotspot, pad-side
// handling is stopped as well.
int RemoveHotspot(PadDesk* pad, int index) {
  if (index < 0 || index >= kHotspots) return kStatusInvalidArgument;
  bool padhandled = false;
  {
    std::lock_guard guard(pad->link.hotspotlock);
    padhandled = (pad->link.hotspots[index].flags & kHotspotPadHandled) != 0;
    pad->link.hotspots[index] = Hotspot{};
  }
  if (PadHandles(pad)) {
    if (const int status = SendButtonCommand(pad, {6, 1, static_cast<uint8_t>(index)}); status != kStatusOk) {
      return status;
    }
    if (padhandled && !AnyPadHandledHotspot(pad)) return StopPadHandling(pad);
  }
  return kStatusOk;
}

// Clears every entry. When the pad is handling hotspots, sub-command 1 clears them there, and then
// pad-side handling is stopped.
int RemoveAllHotspots(PadDesk* pad) {
  {
    std::lock_guard guard(pad->link.hotspotlock);
    for (Hotspot& h : pad->link.hotspots) h = Hotspot{};
  }
  if (!PadHandles(pad)) return kStatusOk;
  if (const int status = SendButtonCommand(pad, {1}); status != kStatusOk) return status;
  return StopPadHandling(pad);
}

// A non-zero *value turns pen scrolling on and sends the stored scroll area. Zero turns it off; if
// pad-side handling is also off, nothing is sent, and otherwise the area is reset to the visible
// screen and sent.
int PenScroll(PadDesk* pad, const int32_t* value) {
  if (!value) return kStatusNullPointer;
  if (!HasPenScroll(pad)) return kStatusInvalidArgument;
  RECT area;
  {
    std::lock_guard guard(pad->link.hotspotlock);
    if (*value != 0) {
      pad->link.hotspotmode |= kModePenScroll;
      area = ToRect(pad->link.scrollarea);
    } else {
      pad->link.hotspotmode &= ~kModePenScroll;
      if ((pad->link.hotspotmode & kModePadHotspots) == 0) return kStatusOk;
      area = VisibleScreenAtScroll(pad);
      pad->link.scrollarea[0] = area.left;
      pad->link.scrollarea[1] = area.top;
      pad->link.scrollarea[2] = area.right;
      pad->link.scrollarea[3] = area.bottom;
    }
  }
  return SetScrollArea(pad, area);
}

int ScrollAreaCode(PadDesk* pad, const RECT* rect) {
  if (!HasPenScroll(pad)) return kStatusInvalidArgument;
  // A null rect selects all of display memory.
  const RECT memory{0, 0, static_cast<int32_t>(pad->info.displaywidth), static_cast<int32_t>(pad->info.displayheight)};
  const RECT area = rect ? *rect : memory;
  bool penscroll = false;
  {
    std::lock_guard guard(pad->link.hotspotlock);
    const RECT visible = VisibleScreenAtScroll(pad);
    // The area must lie inside display memory, be at least as large as the visible screen and
    // contain it. Example: on an 800x1200 display showing 800x480 at top 0, the area {0,0,800,400}
    // fails the height test.
    if (!RectInside(area, memory) || RectWidth(area) < RectWidth(visible) ||
        RectHeight(area) < RectHeight(visible) || !RectInside(visible, area)) {
      return kStatusInvalidArgument;
    }
    penscroll = (pad->link.hotspotmode & kModePenScroll) != 0;
    pad->link.scrollarea[0] = area.left;
    pad->link.scrollarea[1] = area.top;
    pad->link.scrollarea[2] = area.right;
    pad->link.scrollarea[3] = area.bottom;
  }
  // While pen scrolling is on, the area is only stored and is not sent to the pad.
  return penscroll ? kStatusOk : SetScrollArea(pad, area);
}

int ScrollTo(PadDesk* pad, const RECT* rect) {
  if (!rect) return kStatusNullPointer;
  if (Recording(pad)) return kStatusCaptureRunning;
  {
    std::lock_guard guard(pad->link.hotspotlock);
    const RECT area = ToRect(pad->link.scrollarea);
    // Only the top-left corner is checked, against the stored scroll area with its right and
    // bottom edges excluded.
    if (rect->left < area.left || rect->left >= area.right || rect->top < area.top || rect->top >= area.bottom) {
      return kStatusInvalidArgument;
    }
  }
  DAZIZEMSG m = NewMsg(0xAD, 10);
  m.msg[1] = 9;
  PutU32(m, 2, static_cast<uint32_t>(rect->left));
  PutU32(m, 6, static_cast<uint32_t>(rect->top));
  DAZIZEMSG reply{};
  if (const int status = ExpectReply(pad, m, 0x9A, &reply); status != kStatusOk) return status;
  // The reply carries the pad's actual x at byte 1 and y at byte 5, so it needs 9 bytes. Those
  // values, not the requested ones, become the scroll position.
  if (reply.len < 9) {
    CommandLog("TolvarinAPIPad:    APIAdvancedButton(), len =", reply.len);
    return kStatusProtocol;
  }
  link::SetScrollPosition(pad, static_cast<int32_t>(GetU32(reply, 1)), static_cast<int32_t>(GetU32(reply, 5)));
  return kStatusOk;
}

// One keypad exchange: 54 fetches up to `wanted` entries in two AES blocks,
// 51 (older firmware) one entry in one block. The entries go to `entries`
// (255: no more).
int FetchKeypadEntries(PadDesk* pad, bool many, int32_t wanted, std::vector<uint8_t>* entries) {
  const uint32_t selector = many ? 54 : 51;
  // The minimum reply length is 13 header bytes plus 32 or 16 encrypted bytes, giving 45 or 29.
  const int minimum = many ? 45 : 29;
  const size_t blocks = many ? 32 : 16;
  DAZIZEMSG m = NewMsg(0xA8, many ? 9 : 5);
  PutU32(m, 1, selector);
  if (many) PutU32(m, 5, static_cast<uint32_t>(wanted));
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, SensorWait(pad)) != 0) return kStatusProtocol;
  if (MsgType(reply) != 0x98) {
    CommandLogHex("TolvarinAPIPad:    APIAdvancedButton(), msg[DAZIZEMSG_TYP] =", MsgType(reply));
    return kStatusProtocol;
  }
  if (reply.msg[1] != selector) {
    CommandLog("TolvarinAPIPad:    APIAdvancedButton(), msg[DAZIZEMSG_TYP + 1] =", reply.msg[1]);
    return kStatusProtocol;
  }
  if (reply.len < minimum) {
    CommandLog("TolvarinAPIPad:    APIAdvancedButton(), len =", reply.len);
    return kStatusProtocol;
  }
  uint8_t* area = reply.msg + 13;
  if (const int s = AesDecryptChained(pad, area, blocks); s != kStatusOk) return s;
  // Fetch 54 returns at most 32 entries per exchange even when more are wanted.
  const size_t count = many ? std::min<size_t>(static_cast<size_t>(wanted), blocks) : 1;
  entries->assign(area, area + count);
  // The reply is wiped once the entries have been copied out.
  vx::platform::SecureWipe(reply.msg, sizeof reply.msg);
  return kStatusOk;
}

// Code 15: the last key presses, read inside the pad's AES exchange.
int KeypadRead(PadDesk* pad, int32_t* values) {
  if (!values) return kStatusNullPointer;
  // values[0] holds the number of entries wanted on input, and then the array is overwritten with
  // the result.
  const int32_t n = values[0];
  const int32_t max = KeypadMax(pad) > 0 ? KeypadMax(pad) : 32;
  if (n < 1 || n > max) return kStatusInvalidArgument;
  // Pre-filled with -1, so slots that get no entry read -1, including when the pad has no keypad.
  for (int32_t i = 0; i < n; ++i) values[i] = -1;
  if (!HasKeypad(pad)) return kStatusOk;
  {
    std::lock_guard guard(pad->link.keypadlock);
    if (pad->link.keypadcount == -1) return kStatusOk;
  }
  // AesExchangeEnd runs after the loop, whether or not every fetch succeeded.
  if (const int s = AesExchangeBegin(pad); s != kStatusOk) return s;
  const bool many = KeypadMax(pad) == 32;
  int status = kStatusOk;
  int32_t got = 0;
  bool end = false;
  std::vector<uint8_t> entries;
  // Each fetch asks only for the entries still missing. The loop ends at n entries, at the 255
  // marker (which also sets the count to 0), or when a fetch fails.
  while (!end && got < n) {
    status = FetchKeypadEntries(pad, many, n - got, &entries);
    if (status != kStatusOk) break;
    std::lock_guard guard(pad->link.keypadlock);
    for (uint8_t e : entries) {
      if (e == kNoKeypadEntry) {
        pad->link.keypadcount = 0;
        end = true;
        break;
      }
      values[got++] = e;
      // The host count goes down by one per delivered entry and never drops below 0.
      if (pad->link.keypadcount > 0) --pad->link.keypadcount;
      if (got == n) break;
    }
  }
  vx::platform::SecureWipe(entries.data(), entries.size());
  AesExchangeEnd(pad);
  return status;
}

}  // namespace

int APIAdvancedButton(int padIndex, int code, int index, RECT* rect, int32_t* value) {
  if (CommandLogEnabled()) CommandLog("TolvarinAPIPad:    APIAdvancedButton() begins, functioncode =", code);
  // Codes outside 1 to 19 do nothing and return 0.
  if (code < 1 || code > 19) return Returns(kStatusOk);
  if (code == kButtonCount) {
    if (!value) return Returns(kStatusNullPointer);
    *value = kHotspots;
    return Returns(kStatusOk);
  }
  PadDesk* pad = nullptr;
  // Reading the keypad maximum only needs the descriptor, so it also works on a pad that is not
  // open. Every other code needs an open pad.
  if (const int status = code == kButtonKeypadMax ? FindPad(padIndex, &pad) : FindOpenPad(padIndex, &pad);
      status != kStatusOk) {
    return Returns(status);
  }
  int status = kStatusOk;
  switch (code) {
    case kButtonSet:
    case kButtonAdd:
      status = SetHotspot(pad, code, index, rect, value);
      break;
    case kButtonGet: {
      if (!rect || !value) return Returns(kStatusNullPointer);
      if (index < 0 || index >= kHotspots) return Returns(kStatusInvalidArgument);
      std::lock_guard guard(pad->link.hotspotlock);
      const Hotspot& h = pad->link.hotspots[index];
      *rect = RECT{h.left, h.top, h.right, h.bottom};
      if (MovesWithScroll(pad, h.flags)) {
        rect->left -= pad->link.scrollpos[0];
        rect->right -= pad->link.scrollpos[0];
        rect->top -= pad->link.scrollpos[1];
        rect->bottom -= pad->link.scrollpos[1];
      }
      *value = static_cast<int32_t>(h.flags);
      break;
    }
    case kButtonPressed: {
      if (!value) return Returns(kStatusNullPointer);
      if (index < 0 || index >= kHotspots) return Returns(kStatusInvalidArgument);
      std::lock_guard guard(pad->link.hotspotlock);
      Hotspot& h = pad->link.hotspots[index];
      *value = (h.flags & kHotspotKindMask) != 0 ? h.state : 0;
      h.state = Hotspot::kNone;
      break;
    }
    case kButtonRemove:
      status = RemoveHotspot(pad, index);
      break;
    case kButtonRemoveAll:
      status = RemoveAllHotspots(pad);
      break;
    case kButtonPenScroll:
      status = PenScroll(pad, value);
      break;
    case kButtonPenScrollState: {
      if (!value) return Returns(kStatusNullPointer);
      std::lock_guard guard(pad->link.hotspotlock);
      *value = (pad->link.hotspotmode & kModePenScroll) != 0 ? 1 : 0;
      break;
    }
    case kButtonScrollArea:
      status = ScrollAreaCode(pad, rect);
      break;
    case kButtonScrollTo:
      status = ScrollTo(pad, rect);
      break;
    case kButtonScrollPos: {
      if (!rect) return Returns(kStatusNullPointer);
      std::lock_guard guard(pad->link.hotspotlock);
      // Only left and top are written; right and bottom of the caller's rect are left unchanged.
      rect->left = pad->link.scrollpos[0];
      rect->top = pad->link.scrollpos[1];
      break;
    }
    case kButtonWriteOption: {
      if (!value) return Returns(kStatusNullPointer);
      uint32_t answer = 0;
      if (PadCommWriteLong(pad, kParamButtonOption, static_cast<uint32_t>(*value), &answer) != 0) {
        status = kStatusProtocol;
      } else if (answer != static_cast<uint32_t>(*value)) {
        CommandLog("TolvarinAPIPad:    APIAdvancedButton() returns -20 because retval =", answer);
        return kStatusProtocol;
      }
      break;
    }
    case kButtonReadOption: {
      if (!value) return Returns(kStatusNullPointer);
      uint32_t option = 0;
      if (PadCommReadLong(pad, kParamButtonOption, &option) != 0) return Returns(kStatusProtocol);
      *value = static_cast<int32_t>(option);
      break;
    }
    case kButtonKeypadRead:
      status = KeypadRead(pad, value);
      break;
    case kButtonKeypadCount: {
      if (!value) return Returns(kStatusNullPointer);
      std::lock_guard guard(pad->link.keypadlock);
      *value = HasKeypad(pad) && pad->link.keypadcount != -1 ? pad->link.keypadcount : 0;
      break;
    }
    case kButtonKeypadMax:
      if (!value) return Returns(kStatusNullPointer);
      *value = KeypadMax(pad);
      break;
    case kButtonKeypadFlag: {
      if (!value) return Returns(kStatusNullPointer);
      std::lock_guard guard(pad->link.keypadlock);
      *value = pad->link.keypadflag;
      pad->link.keypadflag = 0;
      break;
    }
    case kButtonKeypadClear:
      status = KeypadClear(pad);
      break;
    default:
      break;
  }
  return Returns(status);
}

}  // namespace vx::commands
