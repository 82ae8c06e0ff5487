// The bytes the signing commands send, read at the pad's end of the line,
// for the forms the virtual pad accepts alike.
#include <cstring>

#include "sign_fixture.h"

namespace vx::commands::test {
namespace {

// Every case runs against the scripted pad, whose default answers are: parameters kept and echoed,
// starts answered 0x92, stops 0x93, and object writes echoed as 0x98.
class FormsTest : public ScriptedPadTest {};

// One pad and one start request. The first three numbers go to StartScripted, the next two to the
// pad's info, and algorithm, options and contentSigning to StartSignSession.
struct StartCase {
  const char* what;
  uint32_t model, major, minor;
  uint32_t sensorformat, capabilities;
  uint32_t algorithm, options;
  bool contentSigning;
  Msg start;         // the start command
  bool hash1;        // the document hash is written to the pad first
  uint32_t rateValue;  // slot descriptor's rate value (the pad's parameter 41 is 3)
};

// Which start form each pad gets, whether it is told the document hash and
// where the descriptor's rate value comes from; the stop form that follows.
TEST_F(FormsTest, StartAndStopForms) {
  const StartCase cases[] = {
      {"Faxon extended points", 22, 1, 50, 2, 0, 0, 0, false, {0x82, 0, 0, 1, 0}, true, 3},
      {"Faxon 1.24 without encryption: short points", 22, 1, 24, 2, 0, 0, 0, false, {0x82, 0, 0, 0, 0}, true, 3},
      {"Faxon 1.24 encrypted by option", 22, 1, 24, 2, 0, 0, 1, false, {0x82, 0, 1, 1, 0}, true, 3},
      {"Trell 1.23 encrypted by feature, SHA-512", 16, 1, 23, 2, 0x400, 3, 0, false, {0x82, 3, 1, 1, 0}, true, 3},
      {"Trell format 1", 15, 1, 30, 1, 0, 1, 0, false, {0x82, 1, 0, 0, 0}, true, 3},
      {"Trell 0.11: no document hash", 15, 0, 11, 2, 0, 0, 1, false, {0x82, 0, 1, 1, 0}, false, 3},
      {"Varen 1.24 cannot encrypt", 1, 1, 24, 1, 0, 0, 1, false, {0x82, 0, 0, 0, 0}, true, 3},
      {"Varen 1.25 can", 1, 1, 25, 1, 0, 0, 1, false, {0x82, 0, 1, 0, 0}, true, 3},
      {"Varen 2.01 cannot", 2, 2, 1, 1, 0, 0, 1, false, {0x82, 0, 0, 0, 0}, true, 3},
      {"Varen 2.02 can", 2, 2, 2, 1, 0, 0, 1, false, {0x82, 0, 1, 0, 0}, true, 3},
      {"Varen 1.15: old rate value, no document hash", 1, 1, 15, 1, 0, 2, 0, false, {0x82, 2, 0, 0, 0}, false, 2},
      {"Morva 1.24: old rate value", 12, 1, 24, 1, 0, 0, 0, false, {0x82, 0, 0, 0, 0}, false, 2},
      {"Morva 1.33 cannot encrypt", 11, 1, 33, 2, 0, 0, 1, false, {0x82, 0, 0, 1, 0}, true, 3},
      {"Morva 1.34 can", 11, 1, 34, 2, 0, 0, 1, false, {0x82, 0, 1, 1, 0}, true, 3},
      {"Bryla never encrypts", 32, 1, 12, 2, 0x400, 0, 1, false, {0x82, 0, 0, 1, 0}, true, 3},
      {"Quil encrypts by feature", 6, 1, 10, 2, 0x400, 0, 0, false, {0x82, 0, 1, 1, 0}, true, 3},
      {"content signing, extended, encrypted", 22, 1, 50, 2, 0x400, 0, 0, true, {0xA8, 141, 0, 0, 0}, false, 3},
      {"content signing, extended", 22, 1, 50, 2, 0, 0, 0, true, {0xA8, 140, 0, 0, 0}, false, 3},
      {"content signing, Faxon 1.29 encrypted", 22, 1, 29, 2, 0x400, 0, 0, true, {0xA8, 139, 0, 0, 0}, false, 3},
      {"content signing, Trell 1.25", 16, 1, 25, 2, 0, 0, 0, true, {0xA8, 130, 0, 0, 0}, false, 3},
      {"content signing, Trell 1.26 encrypted", 16, 1, 26, 2, 0x400, 0, 0, true, {0xA8, 141, 0, 0, 0}, false, 3},
  };
  uint8_t hash[64];
  // The hash bytes run 1 to 64, so no data byte is zero. Any zero in the block written to the pad
  // must therefore be padding past the algorithm's length.
  for (int i = 0; i < 64; ++i) hash[i] = static_cast<uint8_t>(i + 1);
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartScripted(c.model, c.major, c.minor);
    pad_->info.sensorformat = c.sensorformat;
    pad_->info.capabilities = c.capabilities;
    pad_->info.padid = 4242;
    // Parameter 41 set to 3 is where the newer forms take the descriptor's rate value. Cases
    // expecting 2 show the old rate value instead. Parameter 49 at 250 comes back as
    // link.samplerate.
    SetParam(41, 3);
    SetParam(49, 250);
    // Slot 0 must be active with a window before a session can start.
    MarkWindow(0, 0, 0, 100, 100);
    ASSERT_EQ(StartSignSession(pad_, hash, c.algorithm, c.contentSigning, 0, c.options), 0);

    const std::vector<Msg> all = peer_->Received();
    Msg start;
    std::vector<Msg> objects;
    for (const Msg& m : all) {
      // A 5-byte 0xA8 is the content-signing start, and a longer 0xA8 is an object write. The stop
      // is not sent yet, so its 0xA8 form cannot be mistaken for a start here. If several starts
      // arrive, the last one is kept.
      if (m[0] == 0x82 || (m[0] == 0xA8 && m.size() == 5)) start = m;
      if (m[0] == 0xA8 && m.size() > 5) objects.push_back(m);
    }
    EXPECT_EQ(start, c.start);
    if (c.hash1) {
      // 64 bytes in chunks of 48: object 15, offset, count, data.
      ASSERT_EQ(objects.size(), 2u);
      // This is the hash length the algorithm uses: 0 gives 0 bytes, 1 gives 20, 2 gives 32, and
      // anything else gives 64. With algorithm 0 the whole 64-byte block is expected to be zeros.
      const uint32_t given = c.algorithm == 0 ? 0 : c.algorithm == 1 ? 20 : c.algorithm == 2 ? 32 : 64;
      std::vector<uint8_t> block;
      for (const Msg& m : objects) {
        // Object writes carry the object id at byte 1, the offset at 5 and the count at 9, with
        // data from 13. Each offset must equal the bytes gathered so far, so the chunks are 48
        // bytes at offset 0, then 16 at offset 48.
        EXPECT_EQ(U32(m, 1), 15u);
        EXPECT_EQ(U32(m, 5), block.size());
        EXPECT_EQ(m.size(), 13 + U32(m, 9));
        block.insert(block.end(), m.begin() + 13, m.end());
      }
      ASSERT_EQ(block.size(), 64u);
      for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(block[i], i < given ? hash[i] : 0) << i;
      EXPECT_EQ(U32(objects[0], 9), 48u);
    } else {
      EXPECT_TRUE(objects.empty());
    }
    // The slot descriptor holds little-endian words: pad id at 0, rate value at 4, the encryption
    // bit 0x400 inside the word at 8, then firmware major at 12 and minor at 16.
    const uint8_t* d = pad_->link.slots[0].descriptor;
    EXPECT_EQ(Le32(d), 4242u);
    EXPECT_EQ(Le32(d + 4), c.rateValue);
    // For example, the start {0x82, 0, 1, 1, 0} expects the 0x400 bit set, and {0xA8, 140, 0, 0,
    // 0} expects it clear.
    EXPECT_EQ(Le32(d + 8) & 0x400, c.start[0] == 0x82 ? c.start[2] * 0x400u : (c.start[1] & 1) * 0x400u);
    EXPECT_EQ(Le32(d + 12), c.major);
    EXPECT_EQ(Le32(d + 16), c.minor);
    EXPECT_EQ(pad_->link.samplerate, 250u);
    EXPECT_EQ(pad_->link.signsessionflag.load(), 1);

    // The message count is taken before the stop, so the stop is found by position even if later
    // messages follow it.
    const size_t sent = peer_->Received().size();
    ASSERT_EQ(StopSignSession(pad_, c.contentSigning), 0);
    // The stop is the first message; the slot-hash check may follow it.
    ASSERT_GT(peer_->Received().size(), sent);
    const Msg stop = peer_->Received()[sent];
    EXPECT_EQ(stop, c.contentSigning ? Msg({0xA8, 0x83, 0, 0, 0}) : Msg({0x83}));
    EXPECT_EQ(pad_->link.signsessionflag.load(), 0);
    // The pad list is destroyed and the peer dropped so the next case lists a fresh pad on a new
    // pseudo-terminal.
    ClosePad();
    peer_.reset();
  }
}

// Answers the start path does not accept: each ends it with its status,
// and no slot keeps a hash object.
TEST_F(FormsTest, StartFailures) {
  struct Case {
    const char* what;
    // Returning nullopt hands the message to the default script, so only the message the case
    // names gets a changed answer.
    std::function<std::optional<std::vector<Msg>>(const Msg&)> answer;
    int status;
    std::string logLine;
  };
  const Case cases[] = {
      {"the pad has no hash object",
       [](const Msg& m) -> std::optional<std::vector<Msg>> {
         // The reply keeps the 0x98 type, but its object field reads 256 rather than the 15 that
         // was written. This is reported as kStatusNoKey, with no log line checked.
         if (m[0] == 0xA8 && m.size() > 5) return std::vector<Msg>{{0x98, 0, 1, 0, 0, 0, 0, 0, 0, 48, 0, 0, 0}};
         return std::nullopt;
       },
       kStatusNoKey, ""},
      {"object write answered otherwise",
       [](const Msg& m) -> std::optional<std::vector<Msg>> {
         if (m[0] == 0xA8 && m.size() > 5) return std::vector<Msg>{{0x91}};
         return std::nullopt;
       },
       kStatusProtocol,
       "TolvarinAPICrypto: RSAWriteNumber() returns DAZIZE_APIERROR_PROTOCOL because msg[DAZIZEMSG_TYP] = 0x91"},
      {"start refused",
       [](const Msg& m) -> std::optional<std::vector<Msg>> {
         if (m[0] == 0x82) return std::vector<Msg>{{0x91}};
         return std::nullopt;
       },
       kStatusProtocol, "TolvarinAPIPad:    StartSignSession() returns -20 because msg is not 0x92 but 0x91"},
      {"no answer to the start",
       [](const Msg& m) -> std::optional<std::vector<Msg>> {
         // An empty list means the pad sends nothing back to the start.
         if (m[0] == 0x82) return std::vector<Msg>{};
         return std::nullopt;
       },
       kStatusProtocol, "TolvarinAPIPad:    StartSignSession() returns -20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    StartScripted(22, 1, 50);
    SetOverride(c.answer);
    MarkWindow(0, 0, 0, 100, 100);
    // The path goes through APIStartRead with a SHA-1 hash type, but the hash pointer is null.
    // Every case here fails before recording begins.
    EXPECT_EQ(APIStartRead(index_, nullptr, kSignHashSha1, 0, 0), c.status);
    if (!c.logLine.empty()) {
      EXPECT_TRUE(log.Has(c.logLine));
    }
    EXPECT_EQ(pad_->link.signsessionflag.load(), 0);
    // A failed start must leave no hash attached to any slot, not just to slot 0.
    for (const vx::link::CaptureSlot& s : pad_->link.slots) EXPECT_EQ(s.hash, nullptr);
    ClosePad();
    peer_.reset();
  }
}

TEST_F(FormsTest, StopRefused) {
  LogCapture log;
  StartScripted(12, 2, 20);
  MarkWindow(0, 0, 0, 100, 100);
  // This start uses the default answers, so it succeeds and recording is on before the stop is
  // refused.
  ASSERT_EQ(APIStartRead(index_, nullptr, 0, 0, 0), 0);
  SetOverride([](const Msg& m) -> std::optional<std::vector<Msg>> {
    if (m[0] == 0x83) return std::vector<Msg>{{0x90}};
    return std::nullopt;
  });
  EXPECT_EQ(APIStopRead(index_), kStatusProtocol);
  EXPECT_TRUE(log.Has("TolvarinAPIPad:    StopSignSession() returns -20 because msg is not 0x93 but 0x90"));
  // A stop that is not answered 0x93 leaves the session flag at 1.
  EXPECT_EQ(pad_->link.signsessionflag.load(), 1) << "still recording";
}

struct DrawModeCase {
  const char* what;
  uint32_t model, major, minor;
  int32_t dx, dy, width;
  int status;
  std::string logLine;
  std::vector<Msg> sent;  // messages the pad receives
};

// This builds a parameter write: type 0x10, the id, length 4, then the value little-endian. The
// scripted pad echoes it back as type 0x20.
Msg WriteLong(uint8_t id, uint32_t v) { return {0x10, id, 4, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

TEST_F(FormsTest, SignatureDrawMode) {
  // The colour reaches the pad as a 16-bit value. In the command it appears as the bytes 0x00
  // 0xF8; in the parameter form it is written as parameter 62.
  const uint32_t colour = 0x0000FF;  // red: RGB565 0xF800
  // The 0x8E command carries dx, dy and width as little-endian words, then the colour word. For
  // example, dx -5 becomes FB FF FF FF. The older forms write dx, dy and width to parameters 54,
  // 55 and 60. Offsets 128 and -128 are refused, as are widths 0 and 4. Refused calls send
  // nothing.
  const DrawModeCase cases[] = {
      {"command", 22, 1, 50, -5, 127, 3, 0, "",
       {{0x8E, 0xFB, 0xFF, 0xFF, 0xFF, 127, 0, 0, 0, 3, 0, 0, 0, 0x00, 0xF8, 0, 0}}},
      {"Varen 1.5: parameters", 1, 1, 5, 2, -1, 1, 0, "", {WriteLong(54, 2), WriteLong(55, 0xFFFFFFFF), WriteLong(60, 1)}},
      {"Varen 1.6: command", 1, 1, 6, 0, 0, 1, 0, "", {{0x8E, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x00, 0xF8, 0, 0}}},
      {"Morva 1.3: parameters with colour", 11, 1, 3, 1, 1, 2, 0, "",
       {WriteLong(54, 1), WriteLong(55, 1), WriteLong(60, 2), WriteLong(62, 0xF800)}},
      {"x offset 128", 22, 1, 50, 128, 0, 1, kStatusInvalidArgument,
       "TolvarinAPIPad:    APISetSignatureDrawMode() returns -3 because xoffset = 128", {}},
      {"y offset -128", 22, 1, 50, 0, -128, 1, kStatusInvalidArgument,
       "TolvarinAPIPad:    APISetSignatureDrawMode() returns -3 because yoffset = -128", {}},
      {"width 4", 22, 1, 50, 0, 0, 4, kStatusInvalidArgument,
       "TolvarinAPIPad:    APISetSignatureDrawMode() returns -3 because width = 4", {}},
      {"width 0", 22, 1, 50, 0, 0, 0, kStatusInvalidArgument,
       "TolvarinAPIPad:    APISetSignatureDrawMode() returns -3 because width = 0", {}},
  };
  for (const DrawModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    StartScripted(c.model, c.major, c.minor);
    EXPECT_EQ(APISetSignatureDrawMode(index_, c.dx, c.dy, c.width, colour), c.status);
    if (!c.logLine.empty()) {
      EXPECT_TRUE(log.Has(c.logLine));
    }
    EXPECT_EQ(peer_->Received(), c.sent);
    ClosePad();
    peer_.reset();
  }

  // A parameter answered with another value fails the old form.
  LogCapture log;
  StartScripted(1, 1, 5);
  SetOverride([](const Msg& m) -> std::optional<std::vector<Msg>> {
    // The write of parameter 55 is answered with the value 9 instead of an echo of what was sent.
    if (m[0] == 0x10 && m[1] == 55) return std::vector<Msg>{{0x20, 55, 4, 9, 0, 0, 0}};
    return std::nullopt;
  });
  // dy is 3, so the echoed 9 does not match and the old form fails with a protocol status.
  EXPECT_EQ(APISetSignatureDrawMode(index_, 0, 3, 1, 0), kStatusProtocol);
  EXPECT_TRUE(log.Has("TolvarinAPIPad:    APISetSignatureDrawMode() returns -20 because retval = 9"));
}

struct EraseCase {
  const char* what;
  uint32_t model, major, minor;
  int window;
  int32_t scrollx, scrolly;
  int status;
  Msg sent;  // the erase message
};

// Erasing a window: the window command, or on firmware that erases where the
// window was set, the display area at the scroll position.
TEST_F(FormsTest, EraseSignatureWindow) {
  const uint32_t white = 0xFFFFFF;
  // 0x87 erases with the colour's two bytes. The window-naming form appends the window number as a
  // word. The 0xA6 display-area form sends left, top plus the vertical scroll, width and height of
  // the window marked at (10, 20, 60, 60). For example, scroll 300 gives top 320 (0x40 0x01),
  // width 50 and height 40.
  const EraseCase cases[] = {
      {"window command", 12, 2, 20, 0, 0, 100, 0, {0x87, 0xFF, 0xFF, 0, 0}},
      {"Bryla names the window", 32, 1, 12, 4, 0, 0, 0, {0x87, 0xFF, 0xFF, 0, 0, 4, 0, 0, 0}},
      {"Morva 2.9 scrolled: display area", 12, 2, 9, 0, 0, 100, 0,
       {0xA6, 0xFF, 0xFF, 0, 0, 10, 0, 0, 0, 120, 0, 0, 0, 50, 0, 0, 0, 40, 0, 0, 0}},
      {"Morva 2.9 unscrolled", 12, 2, 9, 0, 0, 0, 0, {0x87, 0xFF, 0xFF, 0, 0}},
      {"Trell 1.14 scrolled", 16, 1, 14, 0, 0, 1, 0,
       {0xA6, 0xFF, 0xFF, 0, 0, 10, 0, 0, 0, 21, 0, 0, 0, 50, 0, 0, 0, 40, 0, 0, 0}},
      {"Trell 1.15 scrolled", 16, 1, 15, 0, 0, 1, 0, {0x87, 0xFF, 0xFF, 0, 0}},
      {"Faxon 1.12 scrolled", 22, 1, 12, 0, 0, 300, 0,
       {0xA6, 0xFF, 0xFF, 0, 0, 10, 0, 0, 0, 0x40, 1, 0, 0, 50, 0, 0, 0, 40, 0, 0, 0}},
      {"window 1 on a Morva", 12, 2, 20, 1, 0, 0, kStatusInvalidArgument, {}},
      {"window 10 on a Bryla", 32, 1, 12, 10, 0, 0, kStatusInvalidArgument, {}},
      {"inactive window", 32, 1, 12, 5, 0, 0, kStatusNoWindow, {}},
  };
  for (const EraseCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartScripted(c.model, c.major, c.minor);
    pad_->info.displaywidth = pad_->info.displaywidth2 = 800;
    pad_->info.displayheight = 960;
    pad_->info.displayheight2 = 480;
    // For window 5 only slot 0 is marked, so slot 5 stays inactive and gets kStatusNoWindow. For
    // window 10 slot 0 is marked, because 10 itself is never used as a slot index. Every other
    // case marks the window it erases.
    MarkWindow(c.window == 5 ? 0 : (c.window < 10 ? c.window : 0), 10, 20, 60, 60);
    pad_->link.scrollpos[0] = c.scrollx;
    pad_->link.scrollpos[1] = c.scrolly;
    EXPECT_EQ(APIEraseSignatureWindow(index_, white, c.window), c.status);
    const std::vector<Msg> got = peer_->Received();
    // Refused erases must send nothing at all; a successful erase sends exactly one message.
    if (c.sent.empty()) {
      EXPECT_TRUE(got.empty());
    } else {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0], c.sent);
    }
    ClosePad();
    peer_.reset();
  }
}

}  // namespace
}  // namespace vx::commands::test
