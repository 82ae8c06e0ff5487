// The virtual pad over a real pty: identity blocks, parameters, line speed
// and framing errors, seen from a host with its own frame codec.
#include <sys/stat.h>

#include "sim_fixture.h"

using namespace simtest;

namespace {

// Tests a virtual pad served on a real pty from the host side, using the host's own frame codec.
// Each test builds a SimPort, talks through PtyHost, and checks the pad's answer bytes and also
// the pad's state through port.pad or port.server. An answer carries its kind in the high nibble
// of byte 0, the parameter id in byte 1 and the value length in byte 2, with the value starting at
// byte 3. FamilyCase rows give, per model, the memory and visible sizes, the depth and the display
// and store counts that the identity blocks must report.
struct FamilyCase {
  int model;
  uint32_t memW, memH, visW, visH, depth;
  uint32_t displays, fullStores, displayStores;
};

// What each family reports (the table in docs/pad-protocol.md).
const FamilyCase kFamilies[] = {
    {1, 320, 160, 320, 160, 1, 2, 1, 0},      {2, 320, 160, 320, 160, 1, 2, 1, 0},
    {5, 320, 200, 320, 200, 1, 2, 1, 0},      {6, 320, 200, 320, 200, 1, 2, 1, 0},
    {11, 640, 960, 640, 480, 24, 3, 2, 8},    {12, 640, 960, 640, 480, 24, 3, 2, 8},
    {15, 800, 960, 800, 480, 24, 3, 2, 8},    {16, 800, 960, 800, 480, 24, 3, 2, 8},
    {21, 1280, 1600, 1280, 800, 24, 3, 2, 16}, {22, 1280, 1600, 1280, 800, 24, 3, 2, 16},
    {23, 1280, 1600, 1280, 800, 24, 3, 2, 16}, {31, 768, 2732, 768, 1366, 24, 3, 2, 16},
    {32, 768, 2732, 768, 1366, 24, 3, 2, 16}, {33, 768, 2732, 768, 1366, 24, 3, 2, 16},
};

TEST(SimSerial, IdentityBlocksOfEveryModel) {
  for (const FamilyCase& fc : kFamilies) {
    SCOPED_TRACE("model " + std::to_string(fc.model));
    // Firmware 2.20 is passed explicitly so the minor and major bytes checked below have known
    // values.
    SimPort port(Config(fc.model, 2, 20));
    PtyHost& h = *port.host;

    auto info = h.ReadParam(31);
    ASSERT_TRUE(info);
    // High nibble 0x20 marks a parameter answer, and the length byte must cover every offset read
    // below, up to 2 + 49 + 4.
    ASSERT_EQ((*info)[0] & 0xF0, 0x20);
    ASSERT_EQ((*info)[1], 31);
    ASSERT_GE((*info)[2], 56);
    // Value byte n of the block is message byte n + 2.
    const Bytes& ib = *info;
    EXPECT_EQ(U32(ib, 3), static_cast<uint32_t>(fc.model));
    EXPECT_EQ(ib[2 + 9], 20) << "firmware minor";
    EXPECT_EQ(ib[2 + 10], 2) << "firmware major";
    EXPECT_EQ(U32(ib, 2 + 13), port.pad.ReadParamU32(19)) << "pad id";
    EXPECT_EQ(U32(ib, 2 + 17), fc.memW);
    EXPECT_EQ(U32(ib, 2 + 21), fc.memH);
    EXPECT_EQ(U32(ib, 2 + 25), fc.depth);
    // The sensor grid is finer than the screen, so the pad reports more sensor points than visible
    // pixels on each axis.
    EXPECT_GT(U32(ib, 2 + 29), fc.visW) << "sensor x resolution";
    EXPECT_GT(U32(ib, 2 + 33), fc.visH) << "sensor y resolution";
    EXPECT_GE(U32(ib, 2 + 37), 1024u) << "pressure levels";
    // Bit 0 of the LED mask must be set, because ParameterWritesAndReadBack expects model 1 to
    // fall back to LED value 1.
    EXPECT_NE(U32(ib, 2 + 45) & 1, 0u) << "LED mask allows the open colour 1";
    EXPECT_GT(U32(ib, 2 + 49), 0u) << "physical width";

    auto mfg = h.ReadParam(3);
    ASSERT_TRUE(mfg);
    ASSERT_GE((*mfg)[2], 56);
    const Bytes& mb = *mfg;
    EXPECT_EQ(U32(mb, 2 + 13), fc.visW) << "mapped width";
    EXPECT_EQ(U32(mb, 2 + 17), fc.visH) << "mapped height";
    EXPECT_EQ(U32(mb, 2 + 29), fc.displays);
    EXPECT_EQ(U32(mb, 2 + 33), fc.fullStores);
    EXPECT_EQ(U32(mb, 2 + 37) & 0x10, 0u) << "no RSA engine";
    EXPECT_EQ(U32(mb, 2 + 41), fc.visH) << "visible height";
    EXPECT_EQ(U32(mb, 2 + 45), fc.displayStores);
    EXPECT_EQ(U32(mb, 2 + 49), fc.visW) << "visible width";

    auto mfg2 = h.ReadParam(4);
    ASSERT_TRUE(mfg2);
    EXPECT_GE((*mfg2)[2], 8);

    auto serial = h.ReadParam(20);
    ASSERT_TRUE(serial);
    // 32 bytes is 16 UTF-16LE code units, so 'S' followed by a zero byte is the first character.
    ASSERT_EQ((*serial)[2], 32);
    EXPECT_EQ((*serial)[3], 'S') << "UTF-16LE serial text";
    EXPECT_EQ((*serial)[4], 0);
  }
}

TEST(SimSerial, ParameterWritesAndReadBack) {
  struct Case {
    const char* what;
    int model;
    uint8_t id;
    uint32_t write;
    bool accepted;
    uint32_t answer;  // value the write answer and a later read carry
  };
  const Case cases[] = {
      {"plain parameter is stored", 12, 47, 1234, true, 1234},
      {"LED inside the mask", 12, 32, 2, true, 2},
      {"LED outside the mask", 1, 32, 4, false, 1},
      {"supported sample rate", 22, 49, 250, true, 250},
      {"unsupported sample rate keeps the rate", 22, 49, 333, true, 500},
      {"rate query", 22, 49, 0xFFFFFFFF, true, 500},
      {"infoblock is read-only", 12, 31, 5, false, 0},
      {"NFC mode on a pad with NFC", 22, 107, 7, true, 3},
      {"NFC refused without the reader", 12, 107, 1, false, 0},
      {"display selection", 12, 35, 0x0102, true, 0x0102},
      {"display selection out of range", 12, 35, 0x0009, false, 0},
      {"backlight is limited", 12, 39, 1000, true, 255},
  };
  // Each case gets a fresh pad, so a refused or clamped write sees the model's default value and
  // never an earlier case's.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimPort port(Config(c.model));
    Bytes v;
    Put32(v, c.write);
    auto r = port.host->WriteParam(c.id, v);
    ASSERT_TRUE(r);
    ASSERT_EQ((*r)[0] & 0xF0, 0x20);
    EXPECT_EQ((*r)[1], c.id);
    // A refused write is answered with length 0 and never read back. For the LED only, the pad's
    // stored value is checked to confirm it was left unchanged, for example 4 is outside model 1's
    // mask, so 1 stays.
    if (!c.accepted) {
      EXPECT_EQ((*r)[2], 0) << "refused write answers length 0";
      if (c.id == 32) {
        EXPECT_EQ(port.pad.ReadParamU32(32), c.answer);
      }
      continue;
    }
    // An accepted write may still change the value. The answer and a later read both carry what
    // the pad kept, for example backlight 1000 becomes 255, and sample rate 333 leaves the rate at
    // 500.
    ASSERT_GE((*r)[2], 4);
    EXPECT_EQ(U32(*r, 3), c.answer);
    auto back = port.host->ReadParam(c.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(U32(*back, 3), c.answer);
  }
}

TEST(SimSerial, SerialNumberWriteEchoesTheText) {
  SimPort port(Config(22));
  Bytes text;
  // 16 code units (Ä, 13 '#', ß, U+4E2D) become 32 bytes, low byte first, which matches the
  // serial's fixed length.
  for (char16_t c : std::u16string(u"Ä#############ß\u4E2D")) {
    text.push_back(static_cast<uint8_t>(c));
    text.push_back(static_cast<uint8_t>(c >> 8));
  }
  ASSERT_EQ(text.size(), 32u);
  auto w = port.host->WriteParam(20, text);
  ASSERT_TRUE(w);
  ASSERT_EQ((*w)[2], 32);
  EXPECT_EQ(Bytes(w->begin() + 3, w->begin() + 35), text);
  auto r = port.host->ReadParam(20);
  EXPECT_EQ(Bytes(r->begin() + 3, r->begin() + 35), text);
  // 31 bytes is one short of the required 32 and is refused with length 0. value() would throw if
  // the pad did not answer at all.
  EXPECT_EQ(port.host->WriteParam(20, Bytes(31, 0x41)).value()[2], 0) << "short serial refused";
}

TEST(SimSerial, UnknownParameterAndCommand) {
  SimPort port(Config(12));
  auto r = port.host->ReadParam(250);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[1], 250);
  EXPECT_EQ((*r)[2], 0);
  // An unknown command is answered with first byte 0x91 and is not silently ignored.
  auto cmd = port.host->Exchange({0xEE});
  ASSERT_TRUE(cmd);
  EXPECT_EQ((*cmd)[0], 0x91);
}

TEST(SimSerial, AnswersOnlyAtItsLineSpeed) {
  struct Case {
    uint32_t padBaud, hostBaud;
    bool answers;
  };
  const Case cases[] = {
      {115200, 115200, true}, {2000000, 2000000, true}, {2000000, 115200, false}, {115200, 9600, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.padBaud) + " pad, host at " + std::to_string(c.hostBaud));
    vxsim::PadConfig cfg = Config(32);
    cfg.baud = c.padBaud;
    SimPort port(cfg, c.hostBaud);
    // A shorter wait when no answer is expected keeps the failing cases quick.
    auto r = port.host->Exchange({0x00, 31}, c.answers ? 1000 : 300);
    EXPECT_EQ(r.has_value(), c.answers);
    if (!c.answers) {
      // The server counts the single frame it could not read at its own speed.
      EXPECT_EQ(port.server.framesIgnoredForBaud(), 1u);
      // The host switches to the right speed: the pad answers from then on.
      port.host->SetBaud(c.padBaud);
      EXPECT_TRUE(port.host->Exchange({0x00, 31}));
    }
  }
}

TEST(SimSerial, DropsDamagedFramesAndKeepsGoing) {
  SimPort port(Config(12));
  PtyHost& h = *port.host;
  struct Case {
    const char* what;
    Bytes raw;
  };
  // 70 filler bytes between two flags make a 72-byte frame.
  Bytes overlong{0x7E};
  overlong.insert(overlong.end(), 70, 0x10);
  overlong.push_back(0x7E);
  const Case cases[] = {
      {"bad CRC", Frame({0x00, 31}, true)},
      {"sync bytes", {0x7D, 0x7E}},
      {"two bytes between flags", {0x7E, 0x00, 0x1F, 0x7E}},
      {"frame ending in an escape", {0x7E, 0x00, 0x1F, 0x7D, 0x7E}},
      {"overlong frame", overlong},
      {"empty frames", {0x7E, 0x7E, 0x7E}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.WriteRaw(c.raw);
    // A damaged frame must get no answer within 150 ms, and the good frame that follows must still
    // be answered, so the pad has resynchronised.
    EXPECT_FALSE(h.Recv(150)) << "no answer to a damaged frame";
    auto r = h.ReadParam(31);
    ASSERT_TRUE(r) << "the next good frame is answered";
    EXPECT_EQ((*r)[1], 31);
  }
  // At least 4 of the six damaged inputs must have been counted as dropped frames.
  EXPECT_GE(port.server.framesDropped(), 4u);
}

TEST(SimSerial, StuffedBytesSurviveBothDirections) {
  SimPort port(Config(12));
  // 0x7E and 0x7D in the value must be escaped by the host and by the pad.
  Bytes v{0x7E, 0x7D, 0x5E, 0x7E};
  auto w = port.host->WriteParam(47, v);
  ASSERT_TRUE(w);
  ASSERT_EQ((*w)[2], 4);
  EXPECT_EQ(Bytes(w->begin() + 3, w->begin() + 7), v);
  // The four value bytes 7E 7D 5E 7E, read little-endian, give 0x7E5E7D7E, which proves the pad
  // stored the unescaped bytes.
  EXPECT_EQ(port.pad.ReadParamU32(47), 0x7E5E7D7Eu);
}

TEST(SimSerial, HostMayCloseAndReopenThePort) {
  TempDir dir;
  vxsim::Pad pad(Config(16));
  vxsim::SerialServer server(pad);
  ASSERT_TRUE(server.Start(dir.File("p")));
  // Each round's PtyHost closes its end when it goes out of scope, so the server must serve a host
  // that reopens the same link.
  for (int i = 0; i < 3; ++i) {
    PtyHost h(dir.File("p"));
    ASSERT_TRUE(h.ok());
    EXPECT_TRUE(h.ReadParam(31)) << "round " << i;
  }
}

TEST(SimSerial, UnplugRemovesThePortAndReplugRestoresIt) {
  TempDir dir;
  vxsim::Pad pad(Config(22));
  vxsim::SerialServer server(pad);
  ASSERT_TRUE(server.Start(dir.File("p")));
  PtyHost h(dir.File("p"));
  ASSERT_TRUE(h.ReadParam(31));
  server.Unplug();
  struct stat st{};
  // lstat checks the link itself, so a dangling link would still count as present.
  EXPECT_NE(lstat(dir.File("p").c_str(), &st), 0) << "link removed";
  EXPECT_FALSE(h.Exchange({0x00, 31}, 200));
  ASSERT_TRUE(server.Replug());
  PtyHost h2(dir.File("p"));
  ASSERT_TRUE(h2.ok());
  EXPECT_TRUE(h2.ReadParam(31));
}

}  // namespace
