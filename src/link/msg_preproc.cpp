/*
 * Processes received pad messages on the preprocessing thread. MsgPreprocThread takes each message
 * from recvmsgq and hands a copy to MsgPreprocProcessMessage. Pen and touch data are decoded into
 * points that drive the hotspot state in MsgPreprocDoButton; during a signing session they are
 * also stored in capture slots along with raw records. Scroll and keypad messages update state and
 * notify. Other messages may start, stop or reset capture and then go into the result ring for the
 * exchanges. The thread ends when capture memory cannot be allocated, and a quiet period counts as
 * a pen lift.
 */
#include "link/msg_preproc.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "link/api_log.h"
#include "link/notify.h"
#include "link/pad_model.h"
#include "platform/thread.h"

using namespace vx::link;
namespace platform = vx::platform;

namespace {

constexpr uint8_t kClassMask = NT_TYPMASKE;
constexpr uint32_t kCapEncryptedPen = 0x5;   // bits 0 and 2: pen data is AES-encrypted while signing
// For Trell pads this bit selects computed pressure and a scale of 1024 in the capture header.
constexpr uint32_t kCapPressureScale = 0x800;
// 100 retries at 10 ms give a full result ring about one second.
constexpr int kQueueRetries = 100;
constexpr uint32_t kQueueRetryMs = 10;
// With no received message for this long, the thread reports a pen lift.
constexpr uint32_t kPenUpTimeoutMs = 1500;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Needs both capability bits and an active signing session.
bool EncryptsPenData(const PadDesk* pad) {
  return (pad->info.capabilities & kCapEncryptedPen) == kCapEncryptedPen && pad->link.signsessionflag.load() == 1;
}

// Bytes of the point area: 12 per point, or whole AES blocks when encrypted.
int PointAreaBytes(int count, bool encrypted) {
  // For example, 3 plain points take 36 bytes, while 3 or 4 encrypted points take 48. No case
  // exceeds 48 bytes.
  if (!encrypted) return count * 12;
  if (count <= 0) return 0;
  if (count == 1) return 16;
  if (count == 2) return 32;
  return 48;
}

// Bryla messages name their slot in byte 1; every other family uses slot 0.
int SlotOf(const PadDesk* pad, const DAZIZEMSG& m) { return IsBryla(pad) ? m.msg[1] : 0; }

// Pushes into the result ring; a full ring is retried for a second, then the
// message is dropped.
void QueueResult(PadDesk* pad, const DAZIZEMSG& m) {
  // Retries stop early when the exit event is set. The event is signalled only after a successful
  // push.
  MsgRing& ring = *pad->link.resultmsgq;
  for (int attempt = 0; !ring.Push(m); ++attempt) {
    if (attempt == 0) ApiLogText("TolvarinAPIComm: MsgPreprocThread() waits for main thread");
    if (attempt >= kQueueRetries || pad->link.preprocexitevent.IsSet()) {
      ApiLogText("TolvarinAPIComm: MsgPreprocThread() discards message because queue is full");
      return;
    }
    platform::SleepMs(kQueueRetryMs);
  }
  pad->link.resultmsgevent.Set();
}

// Frees a slot's data and, for an active slot, starts its raw data with the
// capture header. Caller holds the capture lock. False when out of memory.
bool ResetSlot(PadDesk* pad, int index, uint64_t start_time) {
  // The data is cleared before the active check, so an inactive slot ends up empty.
  CaptureSlot& slot = pad->link.slots[index];
  slot.ClearData();
  if (!slot.active) return true;
  uint8_t header[kRawCaptureHeaderSize];
  MsgPreprocBuildCaptureHeader(pad, index, start_time, header);
  return slot.AppendRaw(header, sizeof header);
}

uint64_t UtcSeconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// Families whose firmware counts for itself send the count in bytes 1–4, and nonzero bytes 5–8 set
// the flag; shorter messages change nothing but still notify. Other families count locally: eight
// messages bring the count to 8 and the ninth sets the flag.
void HandleKeypad(PadDesk* pad, const DAZIZEMSG& m) {
  {
    std::lock_guard guard(pad->link.keypadlock);
    const bool counts_itself = (IsVaren(pad) && FwAtLeast(pad, 2, 13)) || (IsMorva(pad) && FwAtLeast(pad, 2, 17)) ||
                               (IsTrell(pad) && FwAtLeast(pad, 1, 32)) || (IsFaxon(pad) && FwAtLeast(pad, 1, 31)) ||
                               IsQuil(pad);
    if (counts_itself) {
      if (m.len >= 9) {
        pad->link.keypadcount = static_cast<int32_t>(Le32(m.msg + 1));
        if (Le32(m.msg + 5) != 0) pad->link.keypadflag = 1;
      }
    } else if (pad->link.keypadcount < 8) {
      pad->link.keypadcount++;
    } else {
      pad->link.keypadflag = 1;
    }
  }
  // Notified after the keypad lock is released.
  Notify(pad, pad->open.keypadevent, pad->open.msgkeypad, 0);
}

void HandleScroll(PadDesk* pad, const DAZIZEMSG& m) {
  // x and y come from bytes 1–4 and 5–8. The notification packs x into the low 16 bits and y above
  // them; x = 100, y = 20 gives 0x00140064.
  const int32_t x = static_cast<int32_t>(Le32(m.msg + 1));
  const int32_t y = static_cast<int32_t>(Le32(m.msg + 5));
  SetScrollPosition(pad, x, y);
  const intptr_t lparam = static_cast<intptr_t>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF));
  Notify(pad, pad->open.scrollevent, pad->open.msgscrollpos, lparam);
}

// Capture control results: 0x92 starts, 0x93 ends, 0x99 resets one slot.
bool HandleCaptureControl(PadDesk* pad, const DAZIZEMSG& m) {
  // Returns false only when capture memory runs out. A start during an active session is ignored.
  // Otherwise every slot is reset with the same start time, lasttick is cleared so the next point
  // begins a new stroke, and the flag is set last. A stop acts only when a session is on.
  LinkState& link = pad->link;
  const uint8_t type = m.msg[DAZIZEMSG_TYP];
  if (type == NT_ERGEBNIS_START) {
    if (link.signsessionflag.load() == 1) return true;
    const uint64_t now = UtcSeconds();
    {
      std::lock_guard guard(link.capturelock);
      for (int i = 0; i < kCaptureSlots; ++i)
        if (!ResetSlot(pad, i, now)) return false;
    }
    {
      std::lock_guard guard(link.hotspotlock);
      link.lasttick = kPenUpTick;
    }
    link.signsessionflag.exchange(1);
  } else if (type == NT_ERGEBNIS_STOP) {
    if (link.signsessionflag.load() != 0) {
      {
        std::lock_guard guard(link.hotspotlock);
        link.lasttick = kPenUpTick;
      }
      link.signsessionflag.exchange(0);
    }
  } else if (type == NT_ERGEBNIS_SLOTRESET) {
    const int slot = m.msg[1];
    if (slot < kCaptureSlots) {  // larger numbers name no slot
      std::lock_guard guard(link.capturelock);
      if (!ResetSlot(pad, slot, UtcSeconds())) return false;
    }
  }
  return true;
}

// The raw record of a pen message during a signing: the point count and the
// point bytes (still encrypted if the pad encrypts), also fed to the slot's hash.
bool AppendRawPenData(PadDesk* pad, const DAZIZEMSG& m, int count, int slot, bool encrypted) {
  // At most four points are recorded, so the record fits its 52 bytes.
  const int n = count > 4 ? 4 : count;
  uint8_t record[4 + 48];
  Put32(record, static_cast<uint32_t>(n));
  const int bytes = PointAreaBytes(n, encrypted);
  std::memcpy(record + 4, m.msg + 4, static_cast<size_t>(bytes));
  std::lock_guard guard(pad->link.capturelock);
  CaptureSlot& s = pad->link.slots[slot];
  if (!s.raw) return true;  // the slot was not active when the signing started
  if (!s.AppendRaw(record, static_cast<size_t>(4 + bytes))) return false;
  // A hash failure only marks the slot; the raw data is kept.
  if (s.hash && !s.hash->Update(record, static_cast<size_t>(4 + bytes))) s.hasherror = 1;
  return true;
}

uint32_t TimeInMs(uint32_t t, uint32_t rate) {
  // A pad that never told its sample rate gets its counter taken as ms.
  if (rate == 0) return t;
  // Splitting the value avoids overflowing t * 1000. With rate 200 and t = 450: 50 * 1000 / 200 =
  // 250, plus 2 * 1000, gives 2250 ms.
  return (t % rate) * 1000 / rate + (t / rate) * 1000;
}

// Points outside the slot window, or for an inactive slot, set gapflag and are skipped. Storing a
// point clears gapflag, and listeners are notified only when at least one point was stored.
bool StorePoints(PadDesk* pad, const DAZIZEMSG& m, const PointRecord* pts, int count) {
  const int slot = SlotOf(pad, m);
  if (slot >= kCaptureSlots) return true;  // names no slot: its points are not stored
  LinkState& link = pad->link;
  bool stored = false;
  {
    std::lock_guard guard(link.capturelock);
    CaptureSlot& s = link.slots[slot];
    for (int i = 0; i < count; ++i) {
      const PointRecord& p = pts[i];
      const bool inside = s.active && p.displayx >= s.window[0] && p.displayx < s.window[2] &&
                          p.displayy >= s.window[1] && p.displayy < s.window[3];
      if (!inside) {
        link.gapflag = 1;
        continue;
      }
      uint32_t t = p.time;
      if (link.touchsignmode) {
        // In touch-sign mode, the first point after a gap moves the time offset by 100. With an
        // offset of 0, a point at 500 after a gap becomes 600.
        if (link.gapflag) link.timeoffset += 100;
        t += link.timeoffset;
      }
      StoredPoint sp{p.x, p.y, p.pressure, {p.extra[0], p.extra[1]}, TimeInMs(t, link.samplerate)};
      if (!s.AppendPoint(sp)) return false;
      link.gapflag = 0;
      stored = true;
    }
  }
  if (stored) Notify(pad, pad->open.newpointsevent, pad->open.msgnewpoints, 0);
  return true;
}

// Raw signing data is recorded before decoding, using the still-encrypted bytes. A decode of 0
// points is a pen lift and clears gapflag. With sensor format 2 or higher, a pressure of 0xFFFF
// marks a lift. Points are stored only while a session is on.
bool HandlePenData(PadDesk* pad, const DAZIZEMSG& m) {
  LinkState& link = pad->link;
  const uint8_t cls = m.msg[DAZIZEMSG_TYP] & kClassMask;
  const int count = m.msg[DAZIZEMSG_TYP] & 0x0F;
  const int slot = SlotOf(pad, m);
  if (link.signsessionflag.load() == 1 && cls == NT_SIGNIERDATEN && count > 0 && slot < kCaptureSlots) {
    if (!AppendRawPenData(pad, m, count, slot, EncryptsPenData(pad))) return false;
  }

  PointRecord pts[4];
  const int n = MsgPreprocExtractData(pad, m, pts);
  if (n < 0) return true;

  if (n == 0) {
    MsgPreprocDoButton(pad, kPenUpTick, 0, 0);
    std::lock_guard guard(link.capturelock);
    link.gapflag = 0;
  } else {
    const bool pen_up_marker = pad->info.sensorformat >= 2;
    for (int i = 0; i < n; ++i) {
      if (pen_up_marker && pts[i].pressure == 0xFFFF) MsgPreprocDoButton(pad, kPenUpTick, 0, 0);
      else MsgPreprocDoButton(pad, pts[i].time, pts[i].displayx, pts[i].displayy);
    }
  }
  if (link.signsessionflag.load() == 1 && n > 0) return StorePoints(pad, m, pts, n);
  return true;
}

// Edges are inclusive at left and top and exclusive at right and bottom. Scrolling hotspots never
// hit inside the scroll area, and elsewhere they are tested at the point moved by the scroll
// position.
bool HitTest(const PadDesk* pad, const Hotspot& h, int32_t x, int32_t y) {
  auto in = [&h](int32_t px, int32_t py) { return px >= h.left && px < h.right && py >= h.top && py < h.bottom; };
  if (h.flags & Hotspot::kFixed) return in(x, y);
  const LinkState& l = pad->link;
  const bool in_scroll_area =
      x >= l.scrollarea[0] && x < l.scrollarea[2] && y >= l.scrollarea[1] && y < l.scrollarea[3];
  return !in_scroll_area && in(x + l.scrollpos[0], y + l.scrollpos[1]);
}

}  // namespace

// Fields are little-endian at fixed offsets, and the 64-bit start time is split into low and high
// words. The pressure range defaults to 0 to levels - 1 with scale levels. A hash algorithm above
// 3 is written as 0, and the hash length is capped by the table; for example, algorithm 1 with 32
// bytes writes 20.
void MsgPreprocBuildCaptureHeader(PadDesk* pad, int slot, uint64_t start_time, uint8_t out[kRawCaptureHeaderSize]) {
  const PadInfo& i = pad->info;
  const LinkState& l = pad->link;
  const CaptureSlot& s = l.slots[slot];
  std::memset(out, 0, kRawCaptureHeaderSize);
  Put32(out + 0, 132);
  Put16(out + 4, 2);
  Put32(out + 6, static_cast<uint32_t>(start_time));
  Put32(out + 10, static_cast<uint32_t>(start_time >> 32));
  Put16(out + 14, i.sensorformat);
  Put16(out + 16, i.sensorresx);
  Put16(out + 18, i.sensorresy);
  Put16(out + 20, i.displaywidth2);
  Put16(out + 22, i.displayheight2);
  Put16(out + 24, i.mapoffsetx);
  Put16(out + 26, i.mapoffsety);
  Put16(out + 28, i.mappedwidth);
  Put16(out + 30, i.mappedheight);
  Put16(out + 32, l.startoption);
  Put32(out + 34, i.pressurelevels & 0xFFFF);
  uint32_t low = 0, high = i.pressurelevels - 1, scale = i.pressurelevels;
  if (IsVaren(pad)) {
    low = 1828, high = 4900, scale = 1024;
  } else if (IsMorva(pad)) {
    low = 2984, high = 5544, scale = 1024;
  } else if (IsTrell(pad) && (i.capabilities & kCapPressureScale)) {
    scale = 1024;
  }
  Put16(out + 38, low);
  Put16(out + 40, high);
  Put16(out + 42, scale);
  for (int k = 0; k < 4; ++k) Put16(out + 44 + 2 * k, static_cast<uint32_t>(s.window[k]));
  Put16(out + 52, l.samplerate);
  const uint16_t alg = l.dochashalg <= 3 ? l.dochashalg : 0;
  static constexpr uint16_t kHashLen[4] = {0, 20, 32, 64};
  Put16(out + 54, alg);
  Put16(out + 56, alg);
  const uint16_t len = l.dochashlen < kHashLen[alg] ? l.dochashlen : kHashLen[alg];
  Put16(out + 58, len);
  std::memcpy(out + 60, l.dochash, len);
  std::memcpy(out + 132, s.descriptor, sizeof s.descriptor);
}

// Returns -1 for a message to ignore, otherwise the point count, where 0 means pen up. During a
// session only the data class matching touchsignmode is used; outside one, signing data is
// ignored. Encrypted areas are decrypted in place block by block under capturelock.
int MsgPreprocExtractData(PadDesk* pad, const DAZIZEMSG& m, PointRecord out[4]) {
  const uint8_t cls = m.msg[DAZIZEMSG_TYP] & kClassMask;
  const int count = m.msg[DAZIZEMSG_TYP] & 0x0F;
  if (count > 4) return -1;
  LinkState& link = pad->link;
  const bool session = link.signsessionflag.load() == 1;
  if (session) {
    const bool touch = link.touchsignmode != 0;
    if ((cls == NT_SIGNIERDATEN && touch) || (cls == NT_TOUCHDATEN && !touch)) {
      if (cls == NT_TOUCHDATEN) ApiLogText("TolvarinAPIComm: MsgPreprocExtractData() ignoriert NT_TOUCHDATEN");
      return -1;
    }
  } else if (cls == NT_SIGNIERDATEN) {
    ApiLogText("TolvarinAPIComm: MsgPreprocExtractData() ignoriert NT_SIGNIERDATEN");
    return -1;
  }

  uint8_t area[48];
  const bool encrypted = EncryptsPenData(pad);
  const int bytes = PointAreaBytes(count, encrypted);
  std::memcpy(area, m.msg + 4, static_cast<size_t>(bytes));
  if (encrypted && count > 0) {
    std::lock_guard guard(link.capturelock);
    // Without the pad's key the blocks cannot be read: no usable points.
    if (!pad->crypto.pointcipher) return -1;
    for (int b = 0; b < bytes; b += 16)
      if (!pad->crypto.pointcipher->DecryptBlock(area + b, area + b)) return -1;
  }

  const PadInfo& info = pad->info;
  const uint32_t levels = info.pressurelevels;
  // Pressure that the device reports directly is inverted against levels, so with 1024 levels a
  // raw value of 24 becomes 1000. 0xFFFF is kept as it is.
  const bool device_pressure = IsFaxon(pad) || IsQuil(pad) || (IsTrell(pad) && !(info.capabilities & kCapPressureScale));
  const bool old_bryla = IsBryla(pad) && !FwAtLeast(pad, 0, 15);
  const int32_t width = static_cast<int32_t>(IsBryla(pad) ? info.displaywidth : info.displaywidth2);
  const int32_t height = static_cast<int32_t>(IsBryla(pad) ? info.displayheight : info.displayheight2);

  for (int k = 0; k < count; ++k) {
    const uint8_t* p = area + 12 * k;
    PointRecord& r = out[k];
    r.time = Le32(p);
    r.x = Le16(p + 4);
    r.y = Le16(p + 6);
    const uint16_t z1 = Le16(p + 8);
    const uint16_t z2 = Le16(p + 10);
    if (device_pressure) {
      r.pressure = z1 == 0xFFFF ? z1 : static_cast<uint16_t>(levels - z1);
    } else if (cls == NT_TOUCHDATEN) {
      r.pressure = z1;
    } else if (z1 == 0) {
      r.pressure = 0;
    } else {
      // Computed pressure is coordinate * (z2 - z1) / z1, capped at levels - 1; for example, x =
      // 1000, z1 = 500, z2 = 750 gives 500. Bryla firmware below 0.15 then has it inverted.
      const int64_t coord = IsTrell(pad) ? r.y : r.x;
      uint16_t v = static_cast<uint16_t>(coord * (static_cast<int64_t>(z2) - z1) / z1);
      if (levels > 0 && v > levels - 1) v = static_cast<uint16_t>(levels - 1);
      if (old_bryla) v = static_cast<uint16_t>(levels - v);
      r.pressure = v;
    }
    if (info.sensorformat >= 3) {
      r.extra[0] = p[10];
      r.extra[1] = p[11];
    } else {
      r.extra[0] = r.extra[1] = 0;
    }
    // Without a sensor resolution no display position can be derived, so both are -1.
    if (info.sensorresx == 0 || info.sensorresy == 0) {
      r.displayx = r.displayy = -1;
    } else {
      // For example, offset 10, x 2000, mapped width 640 and resolution 4000 give 10 + 320 = 330.
      // Results are then clamped into the display.
      int64_t dx = static_cast<int32_t>(info.mapoffsetx) + int64_t{r.x} * info.mappedwidth / info.sensorresx;
      int64_t dy = static_cast<int32_t>(info.mapoffsety) + int64_t{r.y} * info.mappedheight / info.sensorresy;
      if (dx < 0) dx = 0;
      if (dy < 0) dy = 0;
      if (dx >= width) dx = width - 1;
      if (dy >= height) dy = height - 1;
      r.displayx = static_cast<int32_t>(dx);
      r.displayy = static_cast<int32_t>(dy);
    }
  }
  return count;
}

// A point whose tick equals lasttick or lasttick + 1 continues the stroke; any other tick starts a
// new one. With lasttick 100, tick 101 continues and tick 103 begins a new stroke. A pen lift
// releases every hotspot that is fixed or scrolling. changes holds two entries per hotspot because
// one call can report both a release and a press.
void MsgPreprocDoButton(PadDesk* pad, uint32_t tick, int32_t x, int32_t y) {
  LinkState& l = pad->link;
  const OpenParams& o = pad->open;
  // Changes are collected first and signalled after the lock is released.
  struct Change {
    int index;
    uint32_t message;
  };
  Change changes[kHotspots * 2];
  int nchanges = 0;
  {
    std::lock_guard guard(l.hotspotlock);
    auto report = [&](int i, const Hotspot& h, uint32_t message) {
      if (h.flags & Hotspot::kReportEvents) changes[nchanges++] = {i, message};
    };
    auto release = [&](int i, Hotspot& h) {
      if (h.touched && h.inside) {
        h.state = Hotspot::kReleased;
        report(i, h, o.msghotspotreleased);
      }
      h.inside = 0;
      h.touched = 0;
    };
    const bool pen_up = tick == kPenUpTick;
    const bool new_stroke = !pen_up && tick != l.lasttick && tick != l.lasttick + 1;
    for (int i = 0; i < kHotspots; ++i) {
      Hotspot& h = l.hotspots[i];
      if (!(h.flags & (Hotspot::kFixed | Hotspot::kScrolling))) continue;
      if (pen_up) {
        release(i, h);
        continue;
      }
      const bool hit = HitTest(pad, h, x, y);
      if (new_stroke) {
        if (h.touched) release(i, h);
        if (hit) {
          h.state = Hotspot::kInside;
          report(i, h, o.msghotspotpressed);
          h.inside = 1;
          h.touched = 1;
        }
      } else if (h.touched) {
        if (h.inside && !hit) {
          h.state = Hotspot::kLeft;
          report(i, h, o.msghotspotleft);
          h.inside = 0;
        } else if (!h.inside && hit) {
          h.state = Hotspot::kReentered;
          report(i, h, o.msghotspotreentered);
          h.inside = 1;
        } else if (hit) {
          h.state = Hotspot::kInside;
        }
      }
    }
    // A lift leaves lasttick as it was.
    if (!pen_up) l.lasttick = tick;
  }
  for (int c = 0; c < nchanges; ++c) Notify(pad, o.hotspotevent, changes[c].message, changes[c].index);
}

// Returns false only when capture memory runs out. Pen, scroll and keypad messages are handled
// here and never reach the result ring; empty messages are dropped.
bool MsgPreprocProcessMessage(PadDesk* pad, const DAZIZEMSG& m) {
  if (m.len < 1) return true;
  const uint8_t type = m.msg[DAZIZEMSG_TYP];
  const uint8_t cls = type & kClassMask;
  if (cls == NT_SIGNIERDATEN || cls == NT_TOUCHDATEN) return HandlePenData(pad, m);
  if (type == NT_SCROLLPOS) {
    HandleScroll(pad, m);
    return true;
  }
  if (type == NT_TASTENFELD) {
    HandleKeypad(pad, m);
    return true;
  }
  if (!HandleCaptureControl(pad, m)) return false;
  QueueResult(pad, m);
  return true;
}

// Wait index 0 is the exit event, index 1 a received message, and a timeout counts as a pen lift.
// Any other wait result ends the thread.
void MsgPreprocThread(PadDesk* pad) {
  LinkState& l = pad->link;
  for (;;) {
    const int w = platform::WaitForAny({&l.preprocexitevent, &l.recvmsgevent}, kPenUpTimeoutMs);
    if (w == 0) return;
    if (w == platform::kWaitTimeout) {
      MsgPreprocDoButton(pad, kPenUpTick, 0, 0);
      continue;
    }
    if (w != 1) return;
    // Reset before looking at the ring: an entry the reader stores after the
    // ring was seen empty comes with a Set() that follows this Reset(), so the
    // next wait wakes for it. Resetting after finding the ring empty could
    // swallow that Set().
    l.recvmsgevent.Reset();
    while (const DAZIZEMSG* m = l.recvmsgq->Take()) {
      // Processing works on a copy, so it does not depend on the ring entry staying unchanged.
      const DAZIZEMSG copy = *m;
      if (!MsgPreprocProcessMessage(pad, copy)) {
        ApiLogText("TolvarinAPIComm: MsgPreprocThread() ends because capture memory could not be allocated");
        return;
      }
      // Checked after each message, so a close does not wait for a long backlog to be processed.
      if (l.preprocexitevent.IsSet()) return;
    }
  }
}
