/*
 * Converts a pen position in display pixels into the pad's 12-byte wire point and acts on it on
 * the pad side. EncodePenPoint picks class and slot from the signature windows and derives the
 * sensor coordinates and pressure readings. DrawInk paints the stroke into the shown display
 * memory, PadSideTouch turns samples into keypad or scroll reports, and PenMessage packs points
 * into one message. Window rectangles come from the generic parameter map in PadState, and DrawInk
 * and PadSideTouch carry the last pen position there between calls, so samples must arrive in
 * order with strokeStart set on each stroke's first sample.
 */
#include "pen_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vxsim {

namespace {
// Each window takes four consecutive parameters: window 0 starts at 50, window n > 0 at 60 + 4n,
// so window 1 uses 64..67 and window 2 uses 68..71.
uint8_t WindowBase(int n) { return static_cast<uint8_t>(n == 0 ? 50 : 60 + 4 * n); }

// A parameter that was never set reads as 0, so an unset window yields a rect of zeros.
uint32_t ParamU32(const PadState& st, uint8_t id) {
  auto it = st.params.find(id);
  if (it == st.params.end()) return 0;
  return GetU32(it->second, 0);
}

void PutWire16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
}  // namespace

// The four values fill the Rect in parameter order, each read from the first four value bytes.
Rect SignWindowRect(const PadState& st, int n) {
  uint8_t b = WindowBase(n);
  return Rect{static_cast<int32_t>(ParamU32(st, b)), static_cast<int32_t>(ParamU32(st, b + 1)),
              static_cast<int32_t>(ParamU32(st, b + 2)), static_cast<int32_t>(ParamU32(st, b + 3))};
}

// Windows are scanned in index order; an active window whose rect is empty is skipped rather than
// returned.
Rect PenTargetRect(const PadState& st) {
  for (int n = 0; n < kSignWindows; ++n)
    if (st.windowActive[n]) {
      Rect r = SignWindowRect(st, n);
      if (!r.empty()) return r;
    }
  return Rect{0, 0, static_cast<int32_t>(st.info.visWidth), static_cast<int32_t>(st.info.visHeight)};
}

WirePoint EncodePenPoint(const PadState& st, double x, double y, double force, uint32_t counter) {
  const ModelInfo& m = st.info;
  WirePoint w;
  // Sensor units; the sensor covers exactly the visible display (offset 0).
  auto toSensor = [](double d, uint32_t res, uint32_t size) {
    // Rounds half up, then clamps into 0..res-1. With res 4096 and size 800, x = 400 gives 2048
    // and x = 800 gives 4095.
    double s = std::floor(d * res / size + 0.5);
    return static_cast<uint32_t>(std::clamp(s, 0.0, static_cast<double>(res - 1)));
  };
  uint32_t sx = toSensor(x, m.sensorResX, m.visWidth);
  uint32_t sy = toSensor(y, m.sensorResY, m.visHeight);
  if (sx == 0) sx = 1;  // the pressure formula divides by the coordinate
  // Integer division maps the sensor value back the way the host does, so window tests and ink use
  // the host's position rather than the exact x. With 4095, 800 and 4096 this gives 799.
  w.screenX = static_cast<int32_t>(static_cast<uint64_t>(sx) * m.visWidth / m.sensorResX);
  w.screenY = static_cast<int32_t>(static_cast<uint64_t>(sy) * m.visHeight / m.sensorResY);

  bool bryla = m.family == Family::kBryla;
  if (st.capturing) {
    for (int n = 0; n < kSignWindows; ++n) {
      // Only Bryla pads test windows beyond 0; other families look at window 0 alone and always
      // report slot 0.
      if (!st.windowActive[n] || (!bryla && n > 0)) continue;
      if (SignWindowRect(st, n).Contains(w.screenX, w.screenY)) {
        w.inWindow = true;
        w.cls = 0x40;
        w.slot = bryla ? static_cast<uint8_t>(n) : 0;
        break;
      }
    }
    // Points outside every window then also get class 0x40, but inWindow stays false and the slot
    // stays 0.
    if (!w.inWindow && st.signingDataOutsideWindows) w.cls = 0x40;
  }

  // Stored pressure S that the host's pressure window turns back into the
  // force: out = (range - (S - min)) * levels / range, range = max + 1 - min.
  uint32_t range = m.pressureMax + 1 - m.pressureMin;
  // Force is scaled to pressureOut - 1 steps and kept at 1 or more, so a pen-down sample never
  // encodes zero force.
  uint32_t f = static_cast<uint32_t>(std::lround(std::clamp(force, 0.0, 1.0) * (m.pressureOut - 1)));
  f = std::clamp<uint32_t>(f, 1, m.pressureOut - 1);
  // Inverts the host formula with a rounded-up division. With pressureMin 0, pressureMax 1023 and
  // pressureOut 1024, force 0.5 gives f 512 and s = 1024 - 512 = 512, which the host turns back
  // into 512.
  uint32_t s = m.pressureMin + range - static_cast<uint32_t>((static_cast<uint64_t>(f) * range + m.pressureOut - 1) / m.pressureOut);
  uint32_t levels = m.pressureLevels;

  uint16_t z1 = 0, z2 = 0;
  bool invertedGroup = m.family == Family::kFaxon || m.family == Family::kQuil || m.family == Family::kTrell;
  // Faxon, Quil and Trell carry levels - s in z1 and leave z2 at 0.
  if (invertedGroup) {
    z1 = static_cast<uint16_t>(levels - s);
  } else if (w.cls == 0x50) {
    z1 = static_cast<uint16_t>(s);
  } else {
    // Resistive readings: pressure = x * (Z2 - Z1) / Z1.
    uint32_t v = s;
    // Bryla firmware 0.x before 0.15 stores the inverted value.
    if (bryla && (m.fwMajor == 0 && m.fwMinor < 15)) v = levels - s;
    z1 = static_cast<uint16_t>(sx);
    z2 = static_cast<uint16_t>(sx + v);
  }
  // Layout, low byte first: counter in bytes 0..3, sensor x in 4..5, sensor y in 6..7, z1 in 8..9,
  // z2 in 10..11.
  w.bytes[0] = static_cast<uint8_t>(counter);
  w.bytes[1] = static_cast<uint8_t>(counter >> 8);
  w.bytes[2] = static_cast<uint8_t>(counter >> 16);
  w.bytes[3] = static_cast<uint8_t>(counter >> 24);
  PutWire16(w.bytes + 4, static_cast<uint16_t>(sx));
  PutWire16(w.bytes + 6, static_cast<uint16_t>(sy));
  PutWire16(w.bytes + 8, z1);
  PutWire16(w.bytes + 10, z2);
  return w;
}

void DrawInk(PadState& st, const WirePoint& p, bool strokeStart) {
  if (st.displays.empty()) return;
  // An out-of-range showDisplay draws into the last memory; with no memories nothing is drawn.
  Surface& mem = st.displays[std::min<size_t>(st.showDisplay, st.displays.size() - 1)];
  // Screen position plus scroll plus ink offset gives display-memory coordinates.
  int32_t x1 = p.screenX + static_cast<int32_t>(st.scrollX) + st.inkOffsetX;
  int32_t y1 = p.screenY + static_cast<int32_t>(st.scrollY) + st.inkOffsetY;
  // The first sample of a stroke draws a single dot instead of joining the previous stroke's end.
  int32_t x0 = strokeStart || !st.havePenPos ? x1 : st.lastInkX;
  int32_t y0 = strokeStart || !st.havePenPos ? y1 : st.lastInkY;
  int32_t w = static_cast<int32_t>(std::max<uint32_t>(1, st.inkWidth));
  auto dot = [&](int32_t x, int32_t y) {
    // Square brush whose top-left corner is (w - 1) / 2 pixels up and left of the point, e.g. w 3
    // starts at x - 1.
    int32_t h0 = (w - 1) / 2;
    mem.FillRect(Rect{x - h0, y - h0, x - h0 + w, y - h0 + w}, st.inkColour);
  };
  // Bresenham line with a square brush.
  int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int32_t stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1, err = dx + dy;
  for (;;) {
    dot(x0, y0);
    if (x0 == x1 && y0 == y1) break;
    int32_t e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += stepX; }
    if (e2 <= dx) { err += dx; y0 += stepY; }
  }
  // Stored for the next sample's line segment.
  st.lastInkX = x1;
  st.lastInkY = y1;
  st.havePenPos = true;
}

void ClampScroll(PadState& st, int64_t x, int64_t y) {
  const ModelInfo& m = st.info;
  int64_t minX = 0, minY = 0;
  // Without a usable scroll area, the range is 0..memory size minus visible size on each axis.
  int64_t maxX = static_cast<int64_t>(m.memWidth) - m.visWidth, maxY = static_cast<int64_t>(m.memHeight) - m.visHeight;
  const Rect& a = st.scrollArea;
  // A scroll area smaller than the visible screen on either axis is ignored.
  if (a.width() >= static_cast<int32_t>(m.visWidth) && a.height() >= static_cast<int32_t>(m.visHeight)) {
    minX = std::max<int64_t>(minX, a.left);
    minY = std::max<int64_t>(minY, a.top);
    maxX = std::min<int64_t>(maxX, a.right - static_cast<int64_t>(m.visWidth));
    maxY = std::min<int64_t>(maxY, a.bottom - static_cast<int64_t>(m.visHeight));
  }
  // std::max keeps the range valid when the limits cross: with memWidth equal to visWidth, maxX is
  // 0 and the position stays 0.
  st.scrollX = static_cast<uint32_t>(std::clamp<int64_t>(x, minX, std::max(minX, maxX)));
  st.scrollY = static_cast<uint32_t>(std::clamp<int64_t>(y, minY, std::max(minY, maxY)));
}

void NoteScroll(PadState& st) {
  auto& trail = st.scrollTrail;
  const std::array<uint32_t, 2> now{st.scrollX, st.scrollY};
  // Equal consecutive positions are recorded once.
  if (!trail.empty() && trail.back() == now) return;
  // When full, the oldest entry is dropped before the new one is appended.
  if (trail.size() >= PadState::kScrollTrail) trail.erase(trail.begin());
  trail.push_back(now);
}

void PadSideTouch(PadState& st, const WirePoint& p, bool strokeStart, std::vector<Bytes>& out) {
  // Does nothing unless pen scrolling is on or parameter 47 is non-zero.
  if (!st.penScroll && ParamU32(st, 47) == 0) return;
  if (strokeStart) {
    // A new stroke always ends the previous drag.
    st.dragging = false;
    // Strokes starting in a signature window or the overlay neither hit hotspots nor drag.
    if (p.inWindow) return;
    if (st.overlay && st.overlayRect.Contains(p.screenX, p.screenY)) return;
    // Hotspots are tested in index order; only the first that contains the point counts.
    for (size_t i = 0; i < st.hotspots.size(); ++i) {
      const PadHotspot& h = st.hotspots[i];
      if (!h.used) continue;
      // Scrolling hotspots are compared in memory coordinates, fixed ones in screen coordinates.
      int32_t x = p.screenX + (h.scroll ? static_cast<int32_t>(st.scrollX) : 0);
      int32_t y = p.screenY + (h.scroll ? static_cast<int32_t>(st.scrollY) : 0);
      if (!h.rect.Contains(x, y)) continue;
      if (h.extra & 0x30) {
        // A key handled by the pad: the entry is the hotspot's index.
        if (st.keypadEntries.size() < 32) st.keypadEntries.push_back(static_cast<uint8_t>(i));
        Bytes m(9, 0);
        m[0] = 0x31;
        PutU32(m, 1, static_cast<uint32_t>(st.keypadEntries.size()));
        // Bytes 1..4 carry the entry count, bytes 5..8 a flag set once 32 entries are held.
        PutU32(m, 5, st.keypadEntries.size() >= 32 ? 1 : 0);
        out.push_back(std::move(m));
      }
      return;  // touches on hotspots never scroll
    }
    st.dragging = true;
    st.dragX = p.screenX;
    st.dragY = p.screenY;
    return;
  }
  // Later samples act only when the stroke started outside hotspots, windows and overlay.
  if (!st.dragging) return;
  uint32_t oldX = st.scrollX, oldY = st.scrollY;
  // The content follows the pen: dragging up scrolls down.
  ClampScroll(st, static_cast<int64_t>(st.scrollX) - (p.screenX - st.dragX),
              static_cast<int64_t>(st.scrollY) - (p.screenY - st.dragY));
  // Moving the anchor makes each sample scroll by its movement since the previous sample.
  st.dragX = p.screenX;
  st.dragY = p.screenY;
  NoteScroll(st);
  // A report goes out only when clamping left a real change.
  if (st.scrollX != oldX || st.scrollY != oldY) {
    Bytes m(9, 0);
    m[0] = 0x30;
    PutU32(m, 1, st.scrollX);
    PutU32(m, 5, st.scrollY);
    out.push_back(std::move(m));
  }
}

Bytes PenMessage(uint8_t cls, uint8_t slot, const WirePoint* points, size_t count, bool bryla) {
  Bytes msg(4 + 12 * count, 0);
  // The point count is ORed into the class byte, so 0x40 with 3 points gives 0x43 in a 40-byte
  // message; the count must stay below 16.
  msg[0] = static_cast<uint8_t>(cls | count);
  // Only Bryla messages carry the slot; bytes 2 and 3 stay 0.
  msg[1] = bryla ? slot : 0;
  for (size_t i = 0; i < count; ++i) std::copy(points[i].bytes, points[i].bytes + 12, msg.begin() + 4 + 12 * i);
  return msg;
}

}  // namespace vxsim
