// The exchanges a host makes when it opens and closes a pad, in order, with
// the answers it relies on.
#include "image_wire.h"
#include "sim_fixture.h"

using namespace simtest;

namespace {

// One exchange of a sequence: the message to send, the first byte its reply must have, and the
// shortest length the reply may have.
struct Step {
  Bytes send;
  uint8_t reply;
  int minLen;
};

// Builds a four-byte parameter write with the value little-endian; for example, WriteLong(32, 1)
// gives 10 20 04 01 00 00 00.
Bytes WriteLong(uint8_t id, uint32_t v) {
  Bytes m{0x10, id, 4};
  Put32(m, v);
  return m;
}

// Steps run strictly in order through Exchange, so pen data between them is skipped. A step with
// no reply ends RunSteps through ASSERT_TRUE, and the remaining steps are not sent.
void RunSteps(PtyHost& h, const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i) + " (0x" + std::to_string(steps[i].send[0]) + ")");
    auto r = h.Exchange(steps[i].send);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[0], steps[i].reply);
    EXPECT_GE(static_cast<int>(r->size()), steps[i].minLen);
  }
}

TEST(SimOpenClose, OpenAndCloseSequences) {
  struct Case {
    int model;
    bool nfc;
  };
  for (const Case& c : {Case{32, true}, Case{12, false}, Case{2, false}, Case{16, false}}) {
    SCOPED_TRACE("model " + std::to_string(c.model));
    SimPort port(Config(c.model));
    PtyHost& h = *port.host;
    std::vector<Step> open = {
        {{0x85}, 0x90, 1},
        {{0x83}, 0x93, 1},
        {WriteLong(32, 1), 0x20, 7},
    };
    // Only models from 31 up, which here means only 32, get ten extra 0xAA messages, numbered 0 to
    // 9, before the 0xA4 step.
    if (c.model >= 31)
      for (uint8_t n = 0; n < 10; ++n) open.push_back({{0xAA, n, 0, 0, 0}, 0x90, 1});
    open.push_back({Header(0xA4, {0}), 0x90, 1});
    open.push_back({{0xAD, 1}, 0x90, 1});
    open.push_back({{0xAD, 7}, 0x9A, 9});
    RunSteps(h, open);

    // Read after the open sequence: a non-zero byte 2 in the reply to parameter 107 must agree
    // with the case's nfc flag.
    auto nfc = h.ReadParam(107);
    ASSERT_TRUE(nfc);
    EXPECT_EQ((*nfc)[2] != 0, c.nfc);

    // The close sequence mirrors the open one in reverse, ending with 0xA4 carrying 1 where
    // opening sent 0.
    std::vector<Step> close = {{{0x85}, 0x90, 1}, {{0xAD, 1}, 0x90, 1}, {Header(0xA4, {1}), 0x90, 1}};
    RunSteps(h, close);
  }
}

TEST(SimOpenClose, PadLogTexts) {
  SimPort port(Config(22));
  port.pad.AddLogText("boot ok");
  port.pad.AddLogText(std::string(70, 'x'));
  const struct {
    uint32_t entry;
    std::string text;
  } cases[] = {{0, "boot ok"}, {1, std::string(60, 'x')}, {2, ""}, {1000, ""}};
  for (const auto& c : cases) {
    auto r = port.host->Exchange(Header(0xA7, {15, c.entry}));
    ASSERT_TRUE(r);
    ASSERT_EQ((*r)[0], 0x9B);
    std::string got;
    // The text runs from byte 1 up to the first zero byte or the end of the reply.
    for (size_t i = 1; i < r->size() && (*r)[i]; ++i) got.push_back(static_cast<char>((*r)[i]));
    EXPECT_EQ(got, c.text) << "entry " << c.entry;
  }
}

TEST(SimOpenClose, PadSideHotspotsAndScrolling) {
  SimPort port(Config(22));  // Faxon: memory 1600 high, screen 800
  PtyHost& h = *port.host;
  // Thirteen hotspots in three messages (2, 4, 5) switch pad-side handling on.
  auto records = [](uint8_t first, uint8_t count) {
    // Each hotspot record is 10 bytes: its index, index times 10, then 0, 5, 0, 0, 8, 0, 8, 0.
    Bytes r;
    for (uint8_t i = first; i < first + count; ++i) {
      Bytes rec{i, static_cast<uint8_t>(i * 10), 0, 5, 0, 0, 8, 0, 8, 0};
      r.insert(r.end(), rec.begin(), rec.end());
    }
    return r;
  };
  // The three messages carry 6, 6 and 1 records, with first indices 0, 6 and 12, so indices 0 to
  // 12 are each sent once.
  for (auto [sub, first, count] : {std::tuple{2, 0, 6}, std::tuple{4, 6, 6}, std::tuple{5, 12, 1}}) {
    Bytes m{0xAD, static_cast<uint8_t>(sub), static_cast<uint8_t>(count)};
    Bytes r = records(static_cast<uint8_t>(first), static_cast<uint8_t>(count));
    m.insert(m.end(), r.begin(), r.end());
    EXPECT_EQ(h.Exchange(m).value()[0], 0x90);
  }
  int used = 0;
  bool scrolling = false;
  // Reads the pad's state directly instead of over the wire, to count the hotspots in use and see
  // the pen-scroll flag.
  port.pad.WithState([&](vxsim::PadState& st) {
    for (const auto& hs : st.hotspots) used += hs.used;
    scrolling = st.penScroll;
  });
  EXPECT_EQ(used, 13);
  EXPECT_TRUE(scrolling);

  Bytes to{0xAD, 9};
  Put32(to, 0);
  Put32(to, 5000);
  auto pos = h.Exchange(to);
  ASSERT_EQ(pos.value()[0], 0x9A);
  EXPECT_EQ(U32(*pos, 5), 800u) << "scrolling stops at memory height - screen height";
  auto off = h.Exchange({0xAD, 7});
  ASSERT_EQ(off.value()[0], 0x9A);
  EXPECT_EQ(U32(*off, 5), 800u);
  EXPECT_EQ(h.Exchange({0xAD, 6, 1, 3}).value()[0], 0x90);
  EXPECT_EQ(h.Exchange({0xAD, 1}).value()[0], 0x90);
  // An unknown 0xAD sub-command is answered with 0x91, not 0x90.
  EXPECT_EQ(h.Exchange({0xAD, 42}).value()[0], 0x91);
}

}  // namespace
