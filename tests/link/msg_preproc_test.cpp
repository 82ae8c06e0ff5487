/*
 * Exercises the pad link's message preprocessor. MsgPreprocProcessMessage sends each incoming
 * message to the result queue, to the scroll, keypad or new-points events with a posted window
 * message, or into capture slots. MsgPreprocExtractData decodes one pen message into up to four
 * PointRecords, and MsgPreprocDoButton moves hotspot states. PreprocTest wires every event and
 * message id into a fixture pad and records posts in the global g_posted. Signing tests call
 * StartSigning first, because class 0x40 pen data is accepted only while signsessionflag is 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "link/msg_preproc.h"
#include "link_fixture.h"
#include "platform/hash.h"

namespace vx::link {
namespace {

using test::PadFixture;
using Sample = PadFixture::Sample;

// One posted window message as RecordPost saw it; the defaulted == lets a whole expected sequence
// be checked with a single EXPECT_EQ.
struct Posted {
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
  bool operator==(const Posted&) const = default;
};
// Global and shared by all tests, so SetUp clears it; HotspotTest also clears it before each step
// so it sees only that step's posts.
std::vector<Posted> g_posted;

// Installed as the pad's post callback; the window argument is ignored because the tests compare
// only message, wparam and lparam.
void RecordPost(void*, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  g_posted.push_back({message, wparam, lparam});
}

// Consecutive ids from 1001, all distinct, so each recorded post shows which event the
// preprocessor reported.
enum Msg : uint32_t { kPressed = 1001, kLeft, kReentered, kReleased, kKeypad, kScroll, kNewPoints };

class PreprocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_posted.clear();
    OpenParams& o = pad()->open;
    // A static gives the window pointer an address that outlives every test; nothing reads through
    // it.
    static int window_token;
    o.window = &window_token;
    o.post = RecordPost;
    o.hotspotevent = &hotspot_;
    o.newpointsevent = &newpoints_;
    o.keypadevent = &keypad_;
    o.scrollevent = &scroll_;
    o.msghotspotpressed = kPressed;
    o.msghotspotleft = kLeft;
    o.msghotspotreentered = kReentered;
    o.msghotspotreleased = kReleased;
    o.msgkeypad = kKeypad;
    o.msgscrollpos = kScroll;
    o.msgnewpoints = kNewPoints;
    // The preprocessor passes this index as wparam in each post, which is why the expectations
    // below carry 3.
    pad()->info.index = 3;
  }
  PadDesk* pad() { return f_.pad(); }
  // ASSERT_TRUE in a void helper returns only from the helper, so a failure here is recorded but
  // the calling test keeps running.
  void Process(const DAZIZEMSG& m) { ASSERT_TRUE(MsgPreprocProcessMessage(pad(), m)); }
  // Gives the slot a 320x240 window before sending 0x92, so later pen points whose display
  // position falls outside it are not stored.
  void StartSigning(int slot = 0) {
    pad()->link.slots[slot].active = 1;
    pad()->link.slots[slot].window[0] = 0;
    pad()->link.slots[slot].window[1] = 0;
    pad()->link.slots[slot].window[2] = 320;
    pad()->link.slots[slot].window[3] = 240;
    Process(MakeMsg({0x92}));
    ASSERT_EQ(pad()->link.signsessionflag.load(), 1);
  }
  // Copies the slot's capture bytes: the 152-byte header written when the slot starts, then one
  // record per pen message.
  std::vector<uint8_t> Raw(int slot) {
    const CaptureSlot& s = pad()->link.slots[slot];
    std::vector<uint8_t> out(s.RawSize());
    s.CopyRaw(out.data(), out.size());
    return out;
  }

  PadFixture f_;
  platform::Event hotspot_, newpoints_, keypad_, scroll_;
};

TEST_F(PreprocTest, ResultsAreQueuedAndPenScrollKeypadAreNot) {
  Process(MakeMsg({0x90}));
  Process(MakeMsg({0x21, 31, 1, 5}));
  Process(PadFixture::Pen(0x50, {{1, 100, 100, 10, 0}}));
  // Two little-endian 32-bit scroll positions, 5 and 7; the post packs them as lparam (7 << 16) |
  // 5 = 458757.
  Process(MakeMsg({0x30, 5, 0, 0, 0, 7, 0, 0, 0}));
  Process(MakeMsg({0x31}));
  DAZIZEMSG empty{};
  Process(empty);  // len 0 is dropped
  const auto results = f_.Results();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].msg[0], 0x90);
  EXPECT_EQ(results[1].msg[0], 0x21);
  EXPECT_EQ(pad()->link.scrollpos[0], 5);
  EXPECT_EQ(pad()->link.scrollpos[1], 7);
  EXPECT_TRUE(scroll_.IsSet());
  EXPECT_TRUE(keypad_.IsSet());
  // Scroll is posted before keypad because the messages were processed in that order, both with
  // pad index 3.
  EXPECT_EQ(g_posted, (std::vector<Posted>{{kScroll, 3, (7 << 16) | 5}, {kKeypad, 3, 0}}));
}

TEST_F(PreprocTest, PressureDecodingFollowsTheModel) {
  struct Case {
    uint32_t model, fwmajor, fwminor, caps;
    uint8_t cls;
    Sample s;
    uint16_t expected;
  } cases[] = {
      // Faxon, Quil, Trell without 0x800: levels - value, 0xFFFF kept.
      {21, 1, 0, 0, 0x50, {1, 10, 10, 24, 0}, 1000},
      {6, 1, 0, 0, 0x50, {1, 10, 10, 0xFFFF, 0}, 0xFFFF},
      {16, 1, 0, 0, 0x50, {1, 10, 10, 1, 0}, 1023},
      // Resistive sensors: touch data keeps the reading.
      {12, 2, 20, 0, 0x50, {1, 10, 10, 77, 99}, 77},
      // During signing: coordinate * (Z2 - Z1) / Z1, capped at levels - 1.
      {12, 2, 20, 0, 0x40, {1, 100, 50, 100, 150}, 50},
      {12, 2, 20, 0, 0x40, {1, 100, 50, 10, 1000}, 1023},
      {12, 2, 20, 0, 0x40, {1, 100, 50, 0, 1000}, 0},
      {16, 1, 0, 0x800, 0x40, {1, 100, 50, 100, 150}, 25},  // Trell uses y
      {32, 0, 14, 0, 0x40, {1, 100, 50, 100, 150}, 1024 - 50},  // old Bryla inverted
      {32, 0, 15, 0, 0x40, {1, 100, 50, 100, 150}, 50},
  };
  for (const Case& c : cases) {
    PadInfo& i = pad()->info;
    i.modelnumber = c.model;
    i.fwmajor = c.fwmajor;
    i.fwminor = c.fwminor;
    i.capabilities = c.caps;
    // Class 0x40 is accepted only during signing and 0x50 only outside it without touch-sign mode,
    // so the flag follows the class.
    pad()->link.signsessionflag = c.cls == 0x40 ? 1 : 0;
    PointRecord r[4];
    ASSERT_EQ(MsgPreprocExtractData(pad(), PadFixture::Pen(c.cls, {c.s}), r), 1) << c.model;
    // Traced with samples {counter, x, y, z1, z2}: model 21 gives 1024 - 24 = 1000; signing gives
    // 100 * (150 - 100) / 100 = 50, Trell uses y for 50 * 50 / 100 = 25, and 100 * 990 / 10 = 9900
    // is capped at 1023.
    EXPECT_EQ(r[0].pressure, c.expected) << "model " << c.model << " fw " << c.fwmajor << "." << c.fwminor;
  }
}

TEST_F(PreprocTest, DisplayPositionIsMappedAndClamped) {
  PadInfo& i = pad()->info;
  // The offset field is unsigned, so -20 is stored as its two's-complement pattern and the mapping
  // applies it as a subtraction.
  i.mapoffsetx = static_cast<uint32_t>(-20);
  i.mapoffsety = 10;
  struct Case {
    uint16_t x, y;
    int32_t dx, dy;
  } cases[] = {
      {1000, 1000, 80, 110},   // 100 - 20, 100 + 10
      {100, 100, 0, 20},       // negative becomes 0
      {6399, 4799, 619, 479},  // 639 - 20; 479 + 10 beyond the height becomes height - 1
      {65535, 65535, 639, 479},
  };
  for (const Case& c : cases) {
    PointRecord r[4];
    ASSERT_EQ(MsgPreprocExtractData(pad(), PadFixture::Pen(0x50, {{1, c.x, c.y, 0, 0}}), r), 1);
    EXPECT_EQ(std::make_pair(r[0].displayx, r[0].displayy), std::make_pair(c.dx, c.dy)) << c.x << "," << c.y;
  }
  // With a sensor x resolution of 0, both display coordinates come back as -1.
  i.sensorresx = 0;
  PointRecord r[4];
  ASSERT_EQ(MsgPreprocExtractData(pad(), PadFixture::Pen(0x50, {{1, 5, 5, 0, 0}}), r), 1);
  EXPECT_EQ(std::make_pair(r[0].displayx, r[0].displayy), std::make_pair(-1, -1));
  // Bryla pads clamp at displaywidth/displayheight.
  i.sensorresx = 6400;
  i.mapoffsetx = 0;
  i.modelnumber = 31;
  i.displaywidth = 100;
  // Sensor x 5000 maps to 500, which model 31 clamps to displaywidth - 1 = 99.
  ASSERT_EQ(MsgPreprocExtractData(pad(), PadFixture::Pen(0x50, {{1, 5000, 5, 0, 0}}), r), 1);
  EXPECT_EQ(r[0].displayx, 99);
}

TEST_F(PreprocTest, ExtraBytesAndRejectionRules) {
  PointRecord r[4];
  pad()->info.sensorformat = 3;
  // Sensor format 3 copies the sample's extra field little-endian, so 0xBBAA becomes 0xAA then
  // 0xBB; format 2 leaves both zero.
  ASSERT_EQ(MsgPreprocExtractData(pad(), PadFixture::Pen(0x50, {{1, 5, 5, 0, 0xBBAA}}), r), 1);
  EXPECT_EQ(r[0].extra[0], 0xAA);
  EXPECT_EQ(r[0].extra[1], 0xBB);
  pad()->info.sensorformat = 2;
  ASSERT_EQ(MsgPreprocExtractData(pad(), PadFixture::Pen(0x50, {{1, 5, 5, 0, 0xBBAA}}), r), 1);
  EXPECT_EQ(r[0].extra[0], 0);

  struct Case {
    int session, touchsign;
    uint8_t cls;
    bool accepted;
  } cases[] = {
      {0, 0, 0x40, false}, {0, 0, 0x50, true},  {1, 0, 0x40, true},
      {1, 0, 0x50, false}, {1, 1, 0x40, false}, {1, 1, 0x50, true},
  };
  // Acceptance table: outside a session only 0x50 passes; in a session only 0x40, unless
  // touch-sign mode is on, which accepts only 0x50.
  for (const Case& c : cases) {
    pad()->link.signsessionflag = c.session;
    pad()->link.touchsignmode = c.touchsign;
    EXPECT_EQ(MsgPreprocExtractData(pad(), PadFixture::Pen(c.cls, {{1, 5, 5, 0, 0}}), r) == 1, c.accepted)
        << c.session << c.touchsign << int(c.cls);
  }
  // Any count from 5 to 15 makes extraction fail with -1 and no records.
  for (int count = 5; count <= 15; ++count)
    EXPECT_EQ(MsgPreprocExtractData(pad(), PadFixture::Pen(0x50, {}, 0, count), r), -1) << count;
}

TEST_F(PreprocTest, CountsAbove4GiveNoPointsButARawRecordOf4) {
  StartSigning();
  const size_t header = Raw(0).size();
  ASSERT_EQ(header, 152u);
  std::vector<Sample> four = {{1, 10, 10, 1, 2}, {2, 11, 11, 1, 2}, {3, 12, 12, 1, 2}, {4, 13, 13, 1, 2}};
  for (int count = 5; count <= 15; ++count) {
    // The message holds four 12-byte samples but claims a larger count.
    DAZIZEMSG m = PadFixture::Pen(0x40, four, 0, count);
    Process(m);
    const auto raw = Raw(0);
    // Each message appends a 52-byte record, 4 header bytes plus 48 sample bytes, so after count k
    // there are k - 4 records.
    ASSERT_EQ(raw.size(), header + (count - 4) * 52u);
    EXPECT_EQ(raw[raw.size() - 52], 4);  // the count, as 4
    // The 48 sample bytes are copied verbatim from offset 4 of the message.
    EXPECT_EQ(std::memcmp(raw.data() + raw.size() - 48, m.msg + 4, 48), 0);
  }
  EXPECT_EQ(pad()->link.slots[0].pointcount, 0u);
  // lasttick is still kPenUpTick, so no hotspot was evaluated for these messages.
  EXPECT_EQ(pad()->link.lasttick, kPenUpTick);  // no hotspot processing either
  EXPECT_FALSE(newpoints_.IsSet());
}

TEST_F(PreprocTest, SigningStoresPointsInsideTheWindowWithMillisecondTimes) {
  StartSigning();
  // The session start itself is a result for the command side.
  ASSERT_EQ(f_.Results().size(), 1u);
  // 500 samples/s: counter 1000 = 2000 ms, 1001 = 2002 ms.
  Process(PadFixture::Pen(0x40, {{1000, 100, 100, 10, 20}, {1001, 5000, 100, 10, 20}, {1002, 110, 120, 10, 20}}));
  const CaptureSlot& s = pad()->link.slots[0];
  // Display x 5000 / 10 = 500 lies outside the 320-wide window, so the second sample is dropped.
  ASSERT_EQ(s.pointcount, 2u);  // x 5000 maps to display 500, outside the window
  EXPECT_EQ(s.PointAt(0).time, 2000u);
  EXPECT_EQ(s.PointAt(0).x, 100);
  EXPECT_EQ(s.PointAt(1).time, 2004u);
  EXPECT_EQ(s.PointAt(1).y, 120);
  EXPECT_TRUE(newpoints_.IsSet());
  EXPECT_EQ(g_posted.back(), (Posted{kNewPoints, 3, 0}));

  // Points are stored across block boundaries.
  for (uint32_t k = 0; k < 15000; ++k) Process(PadFixture::Pen(0x40, {{2000 + k, 100, 100, 10, 20}}));
  ASSERT_EQ(s.pointcount, 15002u);
  // The last counter is 2000 + 14999 = 16999, so its time is 33998 ms.
  EXPECT_EQ(s.PointAt(15001).time, (2000u + 14999u) * 2);

  // 0x93 ends the session; the pen message after it adds no point.
  Process(MakeMsg({0x93}));
  EXPECT_EQ(pad()->link.signsessionflag.load(), 0);
  Process(PadFixture::Pen(0x40, {{99999, 100, 100, 10, 20}}));
  EXPECT_EQ(s.pointcount, 15002u);
}

TEST_F(PreprocTest, TouchSignModeAdds100AfterEachGap) {
  pad()->link.touchsignmode = 1;
  pad()->link.samplerate = 1000;
  StartSigning();
  // The middle sample falls outside the window and opens a gap. At 1000 samples/s each counter is
  // 1 ms, so counter 12 becomes 12 + 100 = 112.
  Process(PadFixture::Pen(0x50, {{10, 100, 100, 0, 0}, {11, 5000, 100, 0, 0}, {12, 100, 100, 0, 0}}));
  Process(PadFixture::Pen(0x50, {{13, 100, 100, 0, 0}}));
  const CaptureSlot& s = pad()->link.slots[0];
  ASSERT_EQ(s.pointcount, 3u);
  EXPECT_EQ(s.PointAt(0).time, 10u);
  EXPECT_EQ(s.PointAt(1).time, 112u);
  // The 100 ms offset stays in force after the gap: counter 13 becomes 113.
  EXPECT_EQ(s.PointAt(2).time, 113u);
}

TEST_F(PreprocTest, CaptureHeaderAndSlotReset) {
  PadInfo& i = pad()->info;
  i.modelnumber = 12;
  i.sensorformat = 2;
  pad()->link.startoption = 0x0102;
  pad()->link.dochashalg = 2;
  pad()->link.dochashlen = 32;
  for (int k = 0; k < 32; ++k) pad()->link.dochash[k] = static_cast<uint8_t>(k + 1);
  std::memset(pad()->link.slots[1].descriptor, 0xD5, 20);
  StartSigning(1);
  const auto raw = Raw(1);
  ASSERT_EQ(raw.size(), 152u);
  // Little-endian readers over the raw header bytes.
  auto u16 = [&](int o) { return raw[o] | (raw[o + 1] << 8); };
  auto u32 = [&](int o) { return static_cast<uint32_t>(u16(o) | (u16(o + 2) << 16)); };
  // 132 is where the 20 descriptor bytes start, and 132 + 20 = 152 is the header size.
  EXPECT_EQ(u32(0), 132u);
  EXPECT_EQ(u16(4), 2);
  EXPECT_GT(u32(6), 1700000000u);  // seconds since 1970
  EXPECT_EQ(u16(14), 2);
  EXPECT_EQ(u16(16), 6400);
  EXPECT_EQ(u16(20), 640);
  EXPECT_EQ(u16(32), 0x0102);
  EXPECT_EQ(u32(34), 1024u);
  EXPECT_EQ(std::make_tuple(u16(38), u16(40), u16(42)), std::make_tuple(2984, 5544, 1024));  // Morva
  EXPECT_EQ(std::make_tuple(u16(44), u16(46), u16(48), u16(50)), std::make_tuple(0, 0, 320, 240));
  EXPECT_EQ(u16(52), 500);
  EXPECT_EQ(std::make_tuple(u16(54), u16(56), u16(58)), std::make_tuple(2, 2, 32));
  EXPECT_EQ(raw[60], 1);
  // The hash bytes 1..32 occupy offsets 60..91; offset 92 follows them and is 0.
  EXPECT_EQ(raw[91], 32);
  EXPECT_EQ(raw[92], 0);
  EXPECT_EQ(raw[132], 0xD5);
  EXPECT_EQ(raw[151], 0xD5);
  // Slot 0 was never activated, so it has no raw bytes.
  EXPECT_TRUE(Raw(0).empty());  // inactive slot: no raw data

  // 0x99 resets one slot (an activated slot gets its header); slot numbers
  // of 10 and more name none.
  pad()->link.slots[0] = {};
  pad()->link.slots[0].active = 1;
  pad()->link.slots[0].window[2] = 640;
  pad()->link.slots[0].window[3] = 480;
  Process(MakeMsg({0x99, 0}));
  EXPECT_EQ(Raw(0).size(), 152u);
  Process(PadFixture::Pen(0x40, {{1, 100, 100, 1, 2}}));
  // One one-sample record adds 4 + 12 = 16 bytes.
  ASSERT_EQ(Raw(0).size(), 152u + 16u);
  Process(MakeMsg({0x99, 12}));
  EXPECT_EQ(Raw(0).size(), 152u + 16u);
  // Resetting an activated slot drops its records and point count and rewrites only the header.
  Process(MakeMsg({0x99, 0}));
  EXPECT_EQ(Raw(0).size(), 152u);
  EXPECT_EQ(pad()->link.slots[0].pointcount, 0u);
  // A second 0x92 during the signing changes nothing.
  Process(PadFixture::Pen(0x40, {{2, 100, 100, 1, 2}}));
  Process(MakeMsg({0x92}));
  EXPECT_EQ(Raw(0).size(), 152u + 16u);
}

TEST_F(PreprocTest, BrylaPenDataGoesToTheSlotItNames) {
  pad()->info.modelnumber = 32;
  pad()->info.fwmajor = 1;
  pad()->link.slots[4].active = 1;
  pad()->link.slots[4].window[2] = 640;
  pad()->link.slots[4].window[3] = 480;
  // Model 32 with firmware 1 takes the target slot from the pen message, so slot 4 receives the
  // point.
  Process(MakeMsg({0x92}));
  Process(PadFixture::Pen(0x40, {{1, 100, 100, 1, 2}}, 4));
  // Slot 11 does not exist, so this message adds nothing.
  Process(PadFixture::Pen(0x40, {{2, 100, 100, 1, 2}}, 11));  // no such slot
  EXPECT_EQ(pad()->link.slots[4].pointcount, 1u);
  EXPECT_EQ(Raw(4).size(), 152u + 16u);
}

TEST_F(PreprocTest, RawRecordsFeedTheSlotHash) {
  pad()->link.slots[0].hash = platform::Hash::Create(platform::HashAlgorithm::kSha256);
  StartSigning();
  Process(PadFixture::Pen(0x40, {{1, 100, 100, 1, 2}, {2, 100, 101, 1, 2}}));
  Process(PadFixture::Pen(0x40, {{3, 100, 102, 1, 2}}));
  const auto raw = Raw(0);
  auto expected = platform::Hash::Create(platform::HashAlgorithm::kSha256);
  // Only the records after the 152-byte header are hashed, in arrival order.
  expected->Update(raw.data() + 152, raw.size() - 152);
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(pad()->link.slots[0].hash->Value(&a));
  ASSERT_TRUE(expected->Value(&b));
  EXPECT_EQ(a, b);
  // A two-sample record (4 + 24) then a one-sample record (4 + 12).
  EXPECT_EQ(raw.size(), 152u + (4 + 24) + (4 + 12));
}

// Decrypts by XOR with 0x5A so the test can produce "encrypted" blocks.
class XorCipher : public PointCipher {
 public:
  // The test encrypts with the same XOR, so this returns the plain blocks.
  bool DecryptBlock(const uint8_t in[16], uint8_t out[16]) override {
    for (int i = 0; i < 16; ++i) out[i] = in[i] ^ 0x5A;
    return true;
  }
};

TEST_F(PreprocTest, EncryptedPenDataNeedsTheCipher) {
  // With these capabilities the pen data is treated as encrypted blocks.
  pad()->info.capabilities = 0x5;
  StartSigning();
  DAZIZEMSG plain = PadFixture::Pen(0x40, {{1, 100, 100, 1, 2}, {2, 110, 110, 1, 2}});
  DAZIZEMSG enc = plain;
  // Two 12-byte samples are 24 bytes, padded into two 16-byte blocks of 32 bytes, which are all
  // XORed.
  for (int k = 4; k < 4 + 32; ++k) enc.msg[k] ^= 0x5A;
  enc.len = 4 + 32;
  Process(enc);
  // Without a cipher the points cannot be decoded, yet the raw record still keeps the 4 + 32
  // bytes.
  EXPECT_EQ(pad()->link.slots[0].pointcount, 0u);  // no key: the points cannot be used
  EXPECT_EQ(Raw(0).size(), 152u + 4 + 32);          // the raw record keeps the blocks
  // Once a cipher is installed, the same message decrypts and both points are stored.
  InstallPointCipher(pad(), std::make_unique<XorCipher>());
  Process(enc);
  ASSERT_EQ(pad()->link.slots[0].pointcount, 2u);
  EXPECT_EQ(pad()->link.slots[0].PointAt(1).x, 110);
}

// Hotspot 0 at (10,10)-(20,20), reporting events.
class HotspotTest : public PreprocTest {
 protected:
  // The base SetUp runs first so the pad's events and ids are wired before the hotspot is set.
  void SetUp() override {
    PreprocTest::SetUp();
    Hotspot& h = pad()->link.hotspots[0];
    h.left = h.top = 10;
    h.right = h.bottom = 20;
    h.flags = Hotspot::kFixed | Hotspot::kReportEvents;
  }
  const Hotspot& h() { return pad()->link.hotspots[0]; }
};

TEST_F(HotspotTest, StrokesPressLeaveReenterAndRelease) {
  struct Step {
    uint32_t tick;
    int x, y;
    int state;
    std::vector<uint32_t> messages;
  } steps[] = {
      {100, 15, 15, Hotspot::kInside, {kPressed}},
      {101, 15, 16, Hotspot::kInside, {}},       // lasttick + 1 continues the stroke
      {102, 30, 30, Hotspot::kLeft, {kLeft}},
      {103, 12, 12, Hotspot::kReentered, {kReentered}},
      {105, 12, 12, Hotspot::kInside, {kReleased, kPressed}},  // + 2 starts a new stroke
      {105, 13, 13, Hotspot::kInside, {}},                     // same tick continues
      {kPenUpTick, 0, 0, Hotspot::kReleased, {kReleased}},
      {200, 30, 30, Hotspot::kReleased, {}},     // a stroke outside does not touch it
      {201, 15, 15, Hotspot::kReleased, {}},     // entering later in that stroke does not press
  };
  for (const Step& s : steps) {
    // Cleared each step so each step's list holds only that step's posts.
    g_posted.clear();
    MsgPreprocDoButton(pad(), s.tick, s.x, s.y);
    std::vector<uint32_t> got;
    for (const Posted& p : g_posted) {
      got.push_back(p.message);
      // lparam carries the index of the hotspot, which is 0 here.
      EXPECT_EQ(p.lparam, 0);  // index of the hotspot
    }
    EXPECT_EQ(h().state, s.state) << "tick " << s.tick;
    EXPECT_EQ(got, s.messages) << "tick " << s.tick;
  }
  // Pen up (kPenUpTick) does not overwrite lasttick, so it stays at the last real tick, 201.
  EXPECT_EQ(pad()->link.lasttick, 201u);  // pen up leaves it alone
}

TEST_F(HotspotTest, PenMessagesDriveTheHotspots) {
  // Display = sensor / 10 on the fixture pad.
  Process(PadFixture::Pen(0x50, {{7, 150, 150, 0, 0}}));
  EXPECT_EQ(h().state, Hotspot::kInside);
  EXPECT_TRUE(hotspot_.IsSet());
  // A pen message with count 0 is pen up and releases the hotspot.
  Process(PadFixture::Pen(0x50, {}));  // count 0: pen up
  EXPECT_EQ(h().state, Hotspot::kReleased);
  // With sensor format 2 a pressure of 0xFFFF is pen up.
  pad()->info.sensorformat = 2;
  // Sensor format 2 with pressure 0 still counts as a pen-down point at display 15,15.
  Process(PadFixture::Pen(0x50, {{20, 150, 150, 0, 0}}));
  EXPECT_EQ(h().state, Hotspot::kInside);
  pad()->info.modelnumber = 21;  // device pressure: 0xFFFF stays 0xFFFF
  // Model 21 keeps 0xFFFF as the decoded pressure, and under format 2 that means pen up.
  Process(PadFixture::Pen(0x50, {{21, 150, 150, 0xFFFF, 0}}));
  EXPECT_EQ(h().state, Hotspot::kReleased);
}

TEST_F(HotspotTest, ScrollingHotspotsMoveWithTheScrollPosition) {
  Hotspot& s = pad()->link.hotspots[1];
  s.left = s.top = 110;
  s.right = s.bottom = 120;
  s.flags = Hotspot::kScrolling | Hotspot::kReportEvents;
  pad()->link.scrollpos[0] = pad()->link.scrollpos[1] = 100;
  // Scrolling hotspots are shifted by the scroll position: 15 + 100 = 115 lies inside 110..120.
  MsgPreprocDoButton(pad(), 1, 15, 15);  // 15 + 100 lies in hotspot 1 (and 15 in hotspot 0)
  EXPECT_EQ(s.state, Hotspot::kInside);
  MsgPreprocDoButton(pad(), kPenUpTick, 0, 0);
  // Inside the scroll area scrolling hotspots are not hit.
  const int32_t area[4] = {0, 0, 50, 50};
  // The scroll area 0..50 covers 15,15, so the scrolling hotspot is skipped there while fixed
  // hotspot 0 is still hit.
  std::memcpy(pad()->link.scrollarea, area, sizeof area);
  s.state = Hotspot::kNone;
  MsgPreprocDoButton(pad(), 10, 15, 15);
  EXPECT_EQ(s.state, Hotspot::kNone);
  EXPECT_EQ(h().state, Hotspot::kInside);
}

TEST_F(PreprocTest, KeypadCountsPerFirmware) {
  struct Case {
    uint32_t model, fwmajor, fwminor;
    int reports;
    int32_t count_field;
    int32_t overflow_field;
    int32_t count;
    int32_t flag;
  } cases[] = {
      {12, 2, 17, 1, 5, 0, 5, 0},  // the pad counts: taken from the report
      {12, 2, 17, 1, 5, 1, 5, 1},
      {6, 0, 1, 1, 9, 0, 9, 0},    // Quil, any firmware
      {12, 2, 16, 3, 5, 0, 2, 0},  // older firmware: counted here from -1
      {32, 1, 0, 12, 0, 0, 8, 1},  // Bryla counts here and stops at 8
  };
  for (const Case& c : cases) {
    pad()->info.modelnumber = c.model;
    pad()->info.fwmajor = c.fwmajor;
    pad()->info.fwminor = c.fwminor;
    // Each case starts from count -1 with the flag cleared.
    pad()->link.keypadcount = -1;
    pad()->link.keypadflag = 0;
    for (int r = 0; r < c.reports; ++r) {
      DAZIZEMSG m{};
      m.len = 9;
      m.msg[0] = NT_TASTENFELD;
      // Count and overflow fields are copied in host byte order to offsets 1 and 5 of a 9-byte
      // message.
      std::memcpy(m.msg + 1, &c.count_field, 4);
      std::memcpy(m.msg + 5, &c.overflow_field, 4);
      Process(m);
    }
    // Older firmware counts reports from -1: three give 2. Model 32 counts twelve reports, stops
    // at 8 and sets the flag.
    EXPECT_EQ(pad()->link.keypadcount, c.count) << c.model << " " << c.fwmajor << "." << c.fwminor;
    EXPECT_EQ(pad()->link.keypadflag, c.flag) << c.model;
  }
}

}  // namespace
}  // namespace vx::link
