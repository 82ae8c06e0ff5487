// Signature capture on the pad: the pen played at capture start, the ink it
// leaves on the screen, slot resets, pen drawing mode, pen scrolling and
// pad-handled keys.
#include <fstream>

#include "image_wire.h"
#include "sim_fixture.h"

using namespace simtest;

namespace {

// W is the background the ink check skips and Red the ink colour handed to the drawing mode; both
// are 16-bit screen pixel values.
constexpr uint16_t W = 0xFFFF, Red = 0xF800;

// Builds a 0x10 write of a four-byte value to parameter `id`: opcode, id and the length 4, then
// the value appended by Put32. The reply echoes the value from offset 3.
Bytes WriteLong(uint8_t id, uint32_t v) {
  Bytes m{0x10, id, 4};
  Put32(m, v);
  return m;
}

// Writes left, top, right and bottom to parameters 50 to 53 in that order and checks each echo. An
// ASSERT here returns only from this helper, so the calling test keeps running after a failure.
void SetWindow0(PtyHost& h, uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
  uint32_t v[] = {l, t, r, b};
  for (uint8_t i = 0; i < 4; ++i) ASSERT_EQ(U32(h.Exchange(WriteLong(50 + i, v[i])).value(), 3), v[i]);
}

// Collects every message until the pen has been idle for a while.
std::vector<Bytes> Drain(PtyHost& h, int quietMs = 300) {
  // Stops at the first Recv that gets nothing within quietMs, so a pause longer than quietMs
  // inside the stream ends the collection early.
  std::vector<Bytes> all;
  while (auto m = h.Recv(quietMs)) all.push_back(*m);
  return all;
}

TEST(SimCapture, ScriptedSignatureInksOnlyItsWindow) {
  TempDir dir;
  std::string script = dir.File("sig.txt");
  {
    std::ofstream f(script);
    // Three rows have pressure 0 and separate two pressed stretches, 0 to 300 and 401 to 600.
    // These are the two strokes counted below.
    f << "relative\n0 0.1 0.2 0.5\n300 0.9 0.8 0.9\n301 0.9 0.8 0\n400 0.2 0.8 0\n401 0.2 0.8 0.4\n600 0.8 0.2 0.4\n"
         "601 0.8 0.2 0\n";
  }
  vxsim::PadConfig cfg = Config(12);
  cfg.penScriptPath = script;
  cfg.penTimeScale = 0;
  SimPort port(cfg);
  PtyHost& h = *port.host;
  // The window spans 100..500 by 100..300 on the 640 x 480 screen; the point and ink checks below
  // depend on these bounds.
  SetWindow0(h, 100, 100, 500, 300);
  Bytes mode{0x8E};
  // The four values are dx, dy, width and colour, as in DrawModeLimits: no offset, width 3, red
  // ink.
  for (uint32_t v : {0u, 0u, 3u, uint32_t(Red)}) Put32(mode, v);
  ASSERT_EQ(h.Exchange(mode).value()[0], 0x90);
  ASSERT_EQ(h.Exchange({0x82, 0, 0, 0, 0}).value()[0], 0x92);
  ASSERT_TRUE(port.pad.WaitPenIdle(5000));
  std::vector<Bytes> msgs = Drain(h);

  int strokes = 0, points = 0;
  for (const Bytes& m : msgs) {
    ASSERT_EQ(m[0] & 0xF0, 0x40) << "the script lies inside the window";
    // The low nibble is the sample count. A message with zero samples is counted as the end of a
    // stroke, and samples are 12 bytes each from offset 4.
    int n = m[0] & 0x0F;
    if (n == 0) ++strokes;
    for (int i = 0; i < n; ++i) {
      // Sensor 3200 x 2400 covers the 640 x 480 screen.
      double x = U16(m, 4 + 12 * i + 4) * 640.0 / 3200, y = U16(m, 4 + 12 * i + 6) * 480.0 / 2400;
      // Worked scale: a raw x of 1000 gives 1000 * 640 / 3200 = 200 screen pixels.
      EXPECT_TRUE(x >= 100 && x < 500 && y >= 100 && y < 300) << x << "," << y;
      ++points;
    }
  }
  EXPECT_EQ(strokes, 2);
  vxsim::PenScript parsed;
  std::string err;
  ASSERT_TRUE(vxsim::LoadPenScript(script, parsed, &err)) << err;
  int want = 0;
  // The expected count is the pen-down samples of the same script resampled at 250, so every
  // resampled down sample must arrive as exactly one point.
  for (const auto& smp : vxsim::Resample(parsed, 250)) want += smp.down;  // Morva's default rate
  EXPECT_EQ(points, want);
  EXPECT_GT(want, 100);

  vxsim::Surface screen = port.pad.Screen();
  int ink = 0, outside = 0;
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      uint16_t c = screen.Get(x, y);
      if (c == W) continue;
      EXPECT_EQ(c, Red);
      ++ink;
      // A margin of two pixels around the window is allowed, so a 3-pixel-wide stroke drawn at a
      // point on the window's edge still counts as inside.
      if (x < 98 || x > 501 || y < 98 || y > 301) ++outside;
    }
  EXPECT_GT(ink, 600) << "two strokes of width 3";
  EXPECT_EQ(outside, 0);

  // Erasing the window during the capture clears the ink and resets its slot.
  Bytes erase{0x87};
  Put32(erase, W);
  h.Send(erase);
  EXPECT_EQ(h.Recv().value(), Bytes{0x90});
  EXPECT_EQ(h.Recv().value(), (Bytes{0x99, 0}));
  EXPECT_EQ(port.pad.Screen().Get(300, 200), W);
  // The capture is still running after the erase, so stopping it must still give 0x93.
  EXPECT_EQ(h.Exchange({0x83}).value()[0], 0x93);
  EXPECT_FALSE(port.pad.Capturing());
}

TEST(SimCapture, DrawModeLimits) {
  SimPort port(Config(22));
  struct Case {
    int32_t dx, dy;
    uint32_t width;
    uint8_t reply;
  };
  // dx and dy are accepted from -127 to 127, while 128 and -128 are refused. Widths 1 to 3 pass,
  // and 0 and 4 are refused. Negative offsets travel as their two's-complement uint32_t.
  const Case cases[] = {{0, 0, 1, 0x90}, {-127, 127, 3, 0x90}, {128, 0, 1, 0x91}, {0, -128, 1, 0x91},
                        {0, 0, 0, 0x91},  {0, 0, 4, 0x91}};
  for (const Case& c : cases) {
    Bytes m{0x8E};
    for (uint32_t v : {uint32_t(c.dx), uint32_t(c.dy), c.width, 0u}) Put32(m, v);
    EXPECT_EQ(port.host->Exchange(m).value()[0], c.reply) << c.dx << " " << c.dy << " " << c.width;
  }
}

TEST(SimCapture, PenScrollingAndPadHandledKeys) {
  vxsim::PadConfig cfg = Config(22);  // Faxon: memory 1280 x 1600, screen 1280 x 800
  cfg.penTimeScale = 0;
  SimPort port(cfg);
  PtyHost& h = *port.host;
  // One key (byte 5 = 0x10) at (0, 0, 100, 100); pad-side handling on.
  Bytes list{0xAD, 3, 1, 7, 0, 0, 0, 0, 0x10, 100, 0, 100, 0};
  ASSERT_EQ(h.Exchange(list).value()[0], 0x90);

  vxsim::PenScript drag, tap;
  std::string err;
  // The drag moves the pen 200 pixels up from y 600 to y 400, so the scroll offset reported at
  // byte 5 should rise steadily to about 200.
  ASSERT_TRUE(vxsim::ParsePenScript("0 600 600 0.5\n200 600 400 0.5\n201 600 400 0\n", drag, &err)) << err;
  ASSERT_TRUE(vxsim::ParsePenScript("0 50 50 0.5\n20 52 50 0.5\n21 52 50 0\n", tap, &err)) << err;

  port.pad.PlayPen(drag);
  ASSERT_TRUE(port.pad.WaitPenIdle(3000));
  uint32_t lastY = 0;
  int reports = 0;
  for (const Bytes& m : Drain(h)) {
    if (m[0] != 0x30) continue;
    ++reports;
    EXPECT_GE(U32(m, 5), lastY) << "dragging up scrolls down";
    lastY = U32(m, 5);
  }
  EXPECT_GT(reports, 10);
  EXPECT_NEAR(lastY, 200.0, 5.0) << "the content followed the pen";

  // The tap at (50, 50) lies inside the single key at (0, 0, 100, 100), so it must give exactly
  // one key report and no scrolling.
  port.pad.PlayPen(tap);
  ASSERT_TRUE(port.pad.WaitPenIdle(3000));
  int keys = 0;
  for (const Bytes& m : Drain(h)) {
    EXPECT_NE(m[0], 0x30) << "a key press does not scroll";
    if (m[0] != 0x31) continue;
    ++keys;
    ASSERT_GE(m.size(), 9u);
    EXPECT_EQ(U32(m, 1), 1u) << "one entry";
    EXPECT_EQ(U32(m, 5), 0u) << "no overflow";
  }
  EXPECT_EQ(keys, 1);
  // Message 0xAD with 10 empties the list. `entries` starts at 1 so that the check fails if
  // WithState never runs the lambda.
  EXPECT_EQ(h.Exchange({0xAD, 10}).value()[0], 0x90);
  size_t entries = 1;
  port.pad.WithState([&](vxsim::PadState& st) { entries = st.keypadEntries.size(); });
  EXPECT_EQ(entries, 0u);
}

}  // namespace
