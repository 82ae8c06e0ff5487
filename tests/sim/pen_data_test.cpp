// Pen data as the host receives it: message classes, capture slots, the
// sample counter and pressures decoded the way the host decodes them.
#include <cmath>

#include "sim_fixture.h"

using namespace simtest;

namespace {

// A 100 ms horizontal stroke at force 0.5, then the pen is lifted.
vxsim::PenScript Stroke(double y) {
  vxsim::PenScript s;
  std::string err;
  // EXPECT_TRUE rather than ASSERT_TRUE keeps the function able to return the script. The third
  // line, 1 ms after the stroke ends, has force 0 and lifts the pen at the same place.
  EXPECT_TRUE(vxsim::ParsePenScript("# t x y force\n0 100 " + std::to_string(y) + " 0.5\n100 300 " +
                                        std::to_string(y) + " 0.5\n101 300 " + std::to_string(y) + " 0\n",
                                    s, &err))
      << err;
  return s;
}

// One decoded point from a 12-byte slot: the counter at offset 0, then x, y, z1 and z2 as
// little-endian 16-bit words.
struct Point {
  uint32_t t;
  uint16_t x, y, z1, z2;
};

// classes and slots have one entry per message, including the pen-up message, while points holds
// every point of every message in arrival order.
struct Capture {
  std::vector<Point> points;
  std::vector<uint8_t> classes;
  std::vector<uint8_t> slots;
  bool sawPenUp = false;
};

// Reads pen messages until the pen-up message (count 0).
Capture ReadStroke(PtyHost& h) {
  Capture c;
  for (;;) {
    auto m = h.Recv(3000);
    if (!m) {
      ADD_FAILURE() << "pen data stopped before the pen was lifted";
      return c;
    }
    uint8_t cls = (*m)[0] & 0xF0, n = (*m)[0] & 0x0F;
    // Replies and other messages that are not pen data are skipped without being recorded.
    if (cls != 0x40 && cls != 0x50) continue;
    EXPECT_LE(n, 4);
    // The low nibble counts points: a 4-byte header, then 12 bytes per point, with at most four
    // points per message.
    EXPECT_EQ(m->size(), 4u + 12u * n);
    c.classes.push_back(cls);
    c.slots.push_back((*m)[1]);
    if (n == 0) {
      c.sawPenUp = true;
      return c;
    }
    for (int i = 0; i < n; ++i) {
      size_t o = 4 + 12 * i;
      c.points.push_back({U32(*m, o), U16(*m, o + 4), U16(*m, o + 6), U16(*m, o + 8), U16(*m, o + 10)});
    }
  }
}

// The host's decoding of the pressure field into its output scale.
double HostPressure(int model, uint8_t cls, const Point& p, uint32_t levels) {
  // Rounds the model down to a multiple of five; for example, 6 gives 5, 16 gives 15, 22 gives 20
  // and 32 gives 30.
  int fam = model / 10 * 10 + (model % 10 >= 5 ? 5 : 0);  // 0 Varen, 5 Quil, 10 Morva, 15 Trell, 20 Faxon, 30 Bryla
  uint32_t stored;
  // These families send the pressure inverted, so levels minus z1 recovers the stored value.
  if (fam == 5 || fam == 15 || fam == 20) {
    stored = levels - p.z1;
  } else if (cls == 0x50) {
    stored = p.z1;
  } else {
    // For class 0x40 in the other families, pressure is derived from x and the two z readings,
    // masked to 16 bits and capped at levels-1. A zero z1 gives 0.
    stored = p.z1 ? std::min<uint32_t>(static_cast<uint32_t>(p.x) * (p.z2 - p.z1) / p.z1 & 0xFFFF, levels - 1) : 0;
  }
  double min = 0, max = levels - 1, out = levels;
  if (fam == 0) min = 1828, max = 4900, out = 1024;
  if (fam == 10) min = 2984, max = 5544, out = 1024;
  double range = max + 1 - min;
  double s = std::clamp<double>(stored, min, max);
  // Clamps, inverts and scales the value. For family 0 the range is 3073, so 1828 maps to 1024 and
  // 4900 maps to floor(1024/3073), which is 0. In other families, min 0 and out equal to levels
  // make the result levels minus stored.
  return std::floor((range - (s - min)) * out / range);
}

TEST(SimPen, StrokeAt500HzInEveryPlace) {
  struct Case {
    const char* what;
    int model;
    bool capture;
    int window;  // signature window holding the stroke
    uint8_t cls, slot;
  };
  const Case cases[] = {
      {"Faxon inside the window while capturing", 22, true, 0, 0x40, 0},
      {"Faxon without capture", 22, false, 0, 0x50, 0},
      {"Morva resistive readings", 12, true, 0, 0x40, 0},
      {"Morva touch data", 12, false, 0, 0x50, 0},
      {"Quil", 6, true, 0, 0x40, 0},
      {"Bryla window 3 gives slot 3", 32, true, 3, 0x40, 3},
      {"Bryla outside every active window", 32, true, -1, 0x50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vxsim::PadConfig cfg = Config(c.model);
    cfg.penTimeScale = 0.05;
    SimPort port(cfg);
    PtyHost& h = *port.host;
    Bytes rate;
    Put32(rate, 500);
    // Parameter 49 sets the sample rate; the reply echoes the accepted value at byte 3.
    auto r = h.WriteParam(49, rate);
    ASSERT_TRUE(r);
    ASSERT_EQ(U32(*r, 3), 500u) << "500 Hz supported";
    if (c.model >= 31) {
      // Window 0 off, window 3 around the stroke (or nowhere near it).
      ASSERT_EQ(h.Exchange({0xAA, 0, 0, 0, 0}).value()[0], 0x90);
      // Window 3 uses parameters 72 to 75. With top 50 the values 50, 50, 400, 150 span the stroke
      // at x 100 to 300, y 100; with top 600 they lie below it.
      uint8_t base = 60 + 4 * 3;
      int32_t top = c.window == 3 ? 50 : 600;
      int32_t vals[] = {50, top, 400, top + 100};
      for (int i = 0; i < 4; ++i) {
        Bytes v;
        Put32(v, static_cast<uint32_t>(vals[i]));
        ASSERT_EQ(U32(*h.WriteParam(static_cast<uint8_t>(base + i), v), 3), static_cast<uint32_t>(vals[i]));
      }
    }
    if (c.capture) {
      // 0x82 starts capture, and the pad confirms with 0x92.
      ASSERT_EQ(h.Exchange({0x82, 0, 0, 0, 0}).value()[0], 0x92);
    }

    port.pad.PlayPen(Stroke(100));
    Capture got = ReadStroke(h);
    ASSERT_TRUE(got.sawPenUp);
    ASSERT_EQ(got.points.size(), 50u) << "100 ms at 500 Hz";
    for (uint8_t cls : got.classes) EXPECT_EQ(cls, c.cls);
    for (uint8_t s : got.slots) EXPECT_EQ(s, c.slot);
    for (size_t i = 1; i < got.points.size(); ++i) {
      EXPECT_EQ(got.points[i].t, got.points[i - 1].t + 1) << "one sample per counter step";
      EXPECT_GT(got.points[i].x, got.points[i - 1].x);
      EXPECT_EQ(got.points[i].y, got.points[0].y);
    }
    uint32_t levels = port.pad.info().pressureLevels;
    uint32_t outLevels = port.pad.info().pressureOut;
    for (const Point& p : got.points)
      EXPECT_NEAR(HostPressure(c.model, c.cls, p, levels), 0.5 * (outLevels - 1), 1.5);
    // Waits for playback to finish before the port goes out of scope and the next case starts.
    EXPECT_TRUE(port.pad.WaitPenIdle(2000));
  }
}

TEST(SimPen, CaptureStartPlaysTheBuiltinSignature) {
  vxsim::PadConfig cfg = Config(21);
  cfg.autosign = true;
  cfg.penTimeScale = 0;
  SimPort port(cfg);
  PtyHost& h = *port.host;
  ASSERT_EQ(h.Exchange({0x82, 0, 0, 0, 0}).value()[0], 0x92);
  size_t strokes = 0, points = 0;
  uint32_t lastT = 0;
  bool first = true;
  while (strokes < 5) {
    Capture c = ReadStroke(h);
    // ReadStroke has already reported the failure; stopping here leaves the stroke count short, so
    // the check below fails too.
    if (!c.sawPenUp) break;
    ++strokes;
    points += c.points.size();
    for (const Point& p : c.points) {
      if (!first) {
        // The counter rises across strokes as well as within them: the pen lifts do not reset it.
        EXPECT_GT(p.t, lastT);
      }
      lastT = p.t;
      first = false;
    }
  }
  EXPECT_EQ(strokes, 5u);
  // About three seconds of writing at 500 Hz.
  EXPECT_GT(points, 1000u);
  EXPECT_LT(points, 2000u);
  EXPECT_TRUE(port.pad.WaitPenIdle(2000));
  EXPECT_EQ(h.Exchange({0x83}).value()[0], 0x93);
}

TEST(SimPen, ScriptErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"0 1 2 0.5\n5 1 2\n", "line 2"},
      {"10 1 2 0.5\n5 1 2 0.5\n", "backwards"},
      {"0 1 2 1.5\n", "0..1"},
      {"0 1 2 0.5\nrelative\n", "relative"},
      {"jump 1 2 3\n", "unknown"},
  };
  for (const Case& c : cases) {
    vxsim::PenScript s;
    std::string err;
    EXPECT_FALSE(vxsim::ParsePenScript(c.text, s, &err)) << c.text;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
  }
}

}  // namespace
