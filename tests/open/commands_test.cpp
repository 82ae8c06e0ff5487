// The device and sensor commands that opening and closing use, on simulated
// pads whose wire traffic the tests see.
#include <cstring>

#include "commands/device/device_commands.h"
#include "commands/sensor/sensor_commands.h"
#include "open_fixture.h"

namespace vx::open::test {
namespace {

using commands::APIAdvancedButton;
using commands::APIFactorySettings;
using commands::APISetLED;
using commands::APISetNFCReader;
using commands::APISetSignatureWindow;
using commands::RECT;

class CommandTest : public OpenTest {
 protected:
  // A proxied pad, listed as COM9 and (unless `open` is false) open.
  ProxyPad& Start(const vxsim::PadConfig& cfg, bool open = true) {
    proxy_.reset();
    proxy_ = std::make_unique<ProxyPad>(cfg);
    ::setenv("VXPAD_SERIALCOMM", ("COM9=" + proxy_->path()).c_str(), 1);
    EXPECT_EQ(EnumerateCom({u"COM9"}), 0);
    EXPECT_EQ(Pads().size(), 1u);
    if (open) {
      const core::OpenPadParamsV4 params = Params();
      EXPECT_EQ(core::APIOpenPad(0, &params), 0);
    }
    return *proxy_;
  }
  void TearDown() override {
    OpenTest::TearDown();
    proxy_.reset();
  }
  std::unique_ptr<ProxyPad> proxy_;
};

// LED flags outside the pad's LED mask are refused before anything is sent.
TEST_F(CommandTest, LedFlagsWithinMask) {
  struct Case {
    int model;
    uint32_t flags;
    int result;
  } cases[] = {{2, 2, 0}, {2, 4, -9}, {12, 4, 0}, {12, 8, -9}, {12, 0, 0}};
  for (const Case& c : cases) {
    ProxyPad& pad = Start(Config(c.model, 2, 20));
    const size_t before = pad.Received().size();
    EXPECT_EQ(APISetLED(0, c.flags), c.result) << c.model << " " << c.flags;
    if (c.result == 0) {
      EXPECT_EQ(pad.sim().ReadParamU32(32), c.flags);
    } else {
      EXPECT_EQ(pad.Received().size(), before);
    }
    EXPECT_EQ(core::APIClosePad(0), 0);
  }
  EXPECT_EQ(APISetLED(7, 1), -8);
  EXPECT_EQ(APISetLED(0, 1), -5);
}

// The NFC reader of a closed pad is reached by opening the link for the
// call; pads without a reader report mode 0 and -40.
TEST_F(CommandTest, NfcReader) {
  ProxyPad& pad = Start(Config(22, 1, 40), false);
  int32_t mode = 2;
  EXPECT_EQ(APISetNFCReader(0, &mode), 0);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(pad.sim().ReadParamU32(107), 2u);
  EXPECT_EQ(Pads()[0]->openflag, 0u) << "closed again after the call";
  mode = commands::kNfcModeRead;
  EXPECT_EQ(APISetNFCReader(0, &mode), 0);
  EXPECT_EQ(mode, 2);
  const core::OpenPadParamsV4 params = Params();
  ASSERT_EQ(core::APIOpenPad(0, &params), 0);
  mode = 5;
  EXPECT_EQ(APISetNFCReader(0, &mode), 0);
  EXPECT_EQ(mode, 1) << "only the low two bits are a mode";
  EXPECT_EQ(Pads()[0]->openflag, 1u);
  EXPECT_EQ(APISetNFCReader(0, nullptr), -1);
  EXPECT_EQ(core::APIClosePad(0), 0);

  Start(Config(12, 2, 20));  // Morva: no NFC reader
  mode = 1;
  EXPECT_EQ(APISetNFCReader(0, &mode), -40);
  EXPECT_EQ(mode, 0);
}

TEST_F(CommandTest, FactorySettings) {
  ProxyPad& pad = Start(Config(16, 1, 40));
  uint32_t level = 70000;
  EXPECT_EQ(APIFactorySettings(0, 5, &level, nullptr, 0), 0);
  EXPECT_EQ(level, 65535u);
  EXPECT_EQ(pad.sim().ReadParamU32(63), 65535u);
  level = 0;
  EXPECT_EQ(APIFactorySettings(0, 6, &level, nullptr, 0), 0);
  EXPECT_EQ(level, 65535u);

  // Parameters 101, 102 and 105 travel byte-swapped; a round trip restores them.
  uint32_t four[4] = {0x01020304, 5, 0x0A0B0C0D, 0x11223344};
  EXPECT_EQ(APIFactorySettings(0, 11, four, nullptr, 0), 0);
  EXPECT_EQ(pad.sim().ReadParamU32(101), 0x04030201u);
  EXPECT_EQ(pad.sim().ReadParamU32(103), 5u);
  uint32_t back[4] = {};
  EXPECT_EQ(APIFactorySettings(0, 12, back, nullptr, 0), 0);
  EXPECT_EQ(std::memcmp(back, four, sizeof four), 0);

  // Texts: 1..126 characters, in 48-byte pieces.
  const std::u16string text(126, u'x');
  const size_t before = pad.Received(0xA7).size();
  EXPECT_EQ(APIFactorySettings(0, 14, nullptr, const_cast<char16_t*>(text.c_str()), 0), 0);
  const auto pieces = pad.Received(0xA7);
  ASSERT_EQ(pieces.size() - before, 6u);  // 254 bytes
  EXPECT_EQ(pieces.back().size(), 13u + 254 - 5 * 48);
  EXPECT_EQ(pieces[before][13], 254);
  EXPECT_EQ(pieces[before][14], 3);
  const std::u16string toolong(127, u'x');
  EXPECT_EQ(APIFactorySettings(0, 14, nullptr, const_cast<char16_t*>(toolong.c_str()), 0), -3);
  EXPECT_EQ(APIFactorySettings(0, 15, nullptr, nullptr, 0), -1);

  struct Case {
    int code;
    uint32_t value;
    int result;
  } cases[] = {{0, 0, -3}, {32, 0, -3}, {10, 3, -3}, {10, 2, -3} /* Trell */, {10, 1, 0}, {7, 9, 0}, {13, 0, 0}};
  for (const Case& c : cases) {
    uint32_t v = c.value;
    EXPECT_EQ(APIFactorySettings(0, c.code, &v, nullptr, 0), c.result) << "code " << c.code;
  }
  EXPECT_EQ(pad.sim().ReadParamU32(100), 1u);

  // The service operations open and close the link of a closed pad.
  EXPECT_EQ(core::APIClosePad(0), 0);
  uint32_t sub = 0;
  EXPECT_EQ(APIFactorySettings(0, 5, &level, nullptr, 0), -5);
  EXPECT_EQ(APIFactorySettings(0, 20, &sub, nullptr, 0), 0);
  EXPECT_EQ(Pads()[0]->openflag, 1u);
  uint8_t passthrough[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  sub = 2;
  EXPECT_EQ(APIFactorySettings(0, 20, &sub, passthrough, sizeof passthrough), 0);
  EXPECT_EQ(passthrough[0], 0xF8);
  EXPECT_EQ(passthrough[7], 7);
  sub = 1;
  EXPECT_EQ(APIFactorySettings(0, 20, &sub, nullptr, 0), 0);
  EXPECT_EQ(Pads()[0]->openflag, 0u);

  // A password given to a closed pad is still wiped.
  char password[16] = "secret";
  EXPECT_EQ(APIFactorySettings(0, 18, nullptr, password, sizeof password), -5);
  EXPECT_EQ(password[0], 0);
}

// Every function code reaches the pad and gets its answer: the message each
// one sends (type, and the 0xA7 sub-function) and its result on a
// programmed Trell.
TEST_F(CommandTest, EveryFactoryCodeIsAnswered) {
  ProxyPad& pad = Start(Config(16, 1, 40));
  constexpr uint8_t kNone = 0xFF;
  struct Case {
    int code;
    uint32_t value[6];
    int result;
    uint8_t sent;       // type of the last message sent (0x00 a parameter read, 0x10 a write; kNone: not checked)
    uint32_t service;   // 0xA7 sub-function, when sent is 0xA7
  };
  const Case cases[] = {
      {1, {0xFFFFFFFFu}, -10, kNone, 0},   // programmed already
      {2, {16}, -10, kNone, 0},            // the model number is set
      {3, {0x8 | 0x4000 | 0x40000}, 0, 0x10, 0},
      {4, {2}, 0, 0x10, 0},            // the date code; bit 1: no 0x88
      {4, {1}, 0, 0x88, 0},
      {5, {300}, 0, 0x10, 0},
      {6, {0}, 0, 0x00, 0},
      {7, {3}, 0, 0xA7, 3},
      {8, {10, 20}, 0, 0x10, 0},
      {9, {0, 0}, 0, 0x00, 0},
      {10, {0}, 0, 0x10, 0},
      {11, {1, 2, 3, 4}, 0, 0x10, 0},
      {12, {}, 0, 0x00, 0},
      {13, {}, 0, 0xAC, 0},
      {16, {1}, 0, 0x10, 0},
      {17, {}, 0, 0x00, 0},
      {18, {}, 0, 0x00, 0},                // the password blocks, then the capabilities read again
      {19, {}, 0, 0x00, 0},
      {21, {}, 0, 0x00, 0},
      {23, {}, 0, 0x8A, 0},
      {24, {}, 0, 0xA7, 12},
      {25, {}, 0, 0xA7, 13},
      {26, {5, 6}, 0, 0x10, 0},
      {27, {}, 0, 0x00, 0},
      {28, {9}, 0, 0xA7, 14},
      {29, {}, 0, 0x00, 0},
  };
  for (const Case& c : cases) {
    uint32_t v[6];
    std::memcpy(v, c.value, sizeof v);
    char data[32] = {};  // room for the two password blocks of codes 18 and 19
    const size_t before = pad.Received().size();
    EXPECT_EQ(APIFactorySettings(0, c.code, v, data, sizeof data), c.result) << "code " << c.code;
    const auto sent = pad.Received();
    if (c.sent == kNone) {
      EXPECT_EQ(sent.size(), before) << "code " << c.code << " sends nothing";
      continue;
    }
    ASSERT_GT(sent.size(), before) << "code " << c.code;
    EXPECT_EQ(sent.back()[0], c.sent) << "code " << c.code;
    if (c.sent == 0xA7) {
      EXPECT_EQ(sent.back()[1], c.service) << "code " << c.code;
    }
  }
  EXPECT_EQ(pad.sim().ReadParamU32(63), 300u);
  EXPECT_EQ(pad.sim().ReadParamU32(104), 1u);

  // Code 22: the 8-byte block 106; code 30: the extra store's hash, read
  // and written; code 31: a log text.
  uint8_t block[8] = {1};
  EXPECT_EQ(APIFactorySettings(0, 22, nullptr, block, sizeof block), 0);
  uint32_t write = 0;
  uint8_t hash[16] = {};
  EXPECT_EQ(APIFactorySettings(0, 30, &write, hash, sizeof hash), 0);
  const uint32_t extra = pad.sim().info().totalStores();
  const auto padHash = pad.sim().StoreHash(extra);
  EXPECT_EQ(std::memcmp(hash, padHash.data(), 16), 0);
  write = 1;
  std::memset(hash, 0x5A, sizeof hash);
  EXPECT_EQ(APIFactorySettings(0, 30, &write, hash, sizeof hash), 0);
  EXPECT_EQ(pad.sim().StoreHash(extra)[0], 0x5A);
  pad.sim().AddLogText("first entry");
  uint32_t entry = 0;
  char text[64] = {};
  EXPECT_EQ(APIFactorySettings(0, 31, &entry, text, sizeof text), 0);
  EXPECT_STREQ(text, "first entry");
  // 20: sub-codes 3 and 4 stop and start the slideshow.
  uint32_t sub = 4;
  EXPECT_EQ(APIFactorySettings(0, 20, &sub, nullptr, 0), 0);
  pad.sim().WithState([](vxsim::PadState& st) { EXPECT_TRUE(st.slideshowRunning); });
  sub = 3;
  EXPECT_EQ(APIFactorySettings(0, 20, &sub, nullptr, 0), 0);
  pad.sim().WithState([](vxsim::PadState& st) { EXPECT_FALSE(st.slideshowRunning); });
  EXPECT_EQ(commands::APIRemoteReset(0), 0);
  EXPECT_EQ(pad.Received().back()[0], 0x80);
}

// An unprogrammed pad takes its pad id, serial number and model number once.
TEST_F(CommandTest, FactoryProgrammingOfAnUnprogrammedPad) {
  vxsim::PadConfig cfg = Config(16, 1, 40);
  cfg.padId = 0xFFFFFFFFu;
  cfg.serial = "################";
  ProxyPad& pad = Start(cfg);
  uint32_t id = 0xFFFFFFFFu;  // code 1 wants the unprogrammed id, then takes the new one from the text
  std::u16string serial = u"TRELL-0000000042";
  EXPECT_EQ(APIFactorySettings(0, 1, &id, serial.data(), serial.size() * sizeof(char16_t)), 0);
  EXPECT_EQ(Pads()[0]->padid, id);
  (void)pad;
}

// Signature windows are clipped to the screen and may not be too small or
// meet a hotspot; rectangles that only touch do not meet.
TEST_F(CommandTest, SignatureWindows) {
  ProxyPad& pad = Start(Config(12, 2, 20));  // 640 x 480 visible
  RECT hotspot{100, 10, 200, 100};
  int32_t flags = 1;
  ASSERT_EQ(APIAdvancedButton(0, commands::kButtonSet, 0, &hotspot, &flags), 0);
  struct Case {
    RECT r;
    int window, result;
    RECT stored;
  } cases[] = {
      {{-10, -10, 2, 200}, 0, -21, {}},
      {{10, 10, 100, 100}, 0, 0, {10, 10, 100, 100}},
      {{10, 10, 101, 100}, 0, -14, {}},
      {{600, 400, 700, 500}, 0, 0, {600, 400, 640, 480}},
      {{10, 10, 50, 50}, 1, -3, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(APISetSignatureWindow(0, &c.r, c.window), c.result) << c.r.left << "," << c.r.right;
    if (c.result != 0) continue;
    EXPECT_EQ(pad.sim().ReadParamU32(50), static_cast<uint32_t>(c.stored.left));
    EXPECT_EQ(pad.sim().ReadParamU32(51), static_cast<uint32_t>(c.stored.top));
    EXPECT_EQ(pad.sim().ReadParamU32(52), static_cast<uint32_t>(c.stored.right));
    EXPECT_EQ(pad.sim().ReadParamU32(53), static_cast<uint32_t>(c.stored.bottom));
  }
  EXPECT_EQ(APISetSignatureWindow(0, nullptr, 0), 0);
}

// Bryla pads have ten windows in display-memory coordinates, which may not
// overlap each other.
TEST_F(CommandTest, BrylaWindows) {
  ProxyPad& pad = Start(Config(32, 1, 20));
  RECT a{10, 1500, 300, 1700}, b{200, 1600, 400, 1800}, c{300, 1500, 500, 1700};
  EXPECT_EQ(APISetSignatureWindow(0, &a, 3), 0);
  EXPECT_EQ(APISetSignatureWindow(0, &b, 4), -14);
  EXPECT_EQ(APISetSignatureWindow(0, &c, 4), 0);
  pad.sim().WithState([](vxsim::PadState& st) {
    EXPECT_TRUE(st.windowActive[3]);
    EXPECT_TRUE(st.windowActive[4]);
  });
  EXPECT_EQ(pad.sim().ReadParamU32(60 + 4 * 3 + 1), 1500u);
  EXPECT_EQ(APISetSignatureWindow(0, nullptr, 3), 0);
  pad.sim().WithState([](vxsim::PadState& st) { EXPECT_FALSE(st.windowActive[3]); });
  EXPECT_EQ(APISetSignatureWindow(0, &a, 10), -3);
}

// Pad-handled hotspots switch on the pad's own handling, which sends every
// hotspot in messages of at most six records.
TEST_F(CommandTest, PadSideHotspots) {
  ProxyPad& pad = Start(Config(16, 1, 40));
  for (int i = 0; i < 13; ++i) {
    RECT r{i * 50, 0, i * 50 + 40, 40};
    int32_t flags = i == 12 ? 1 | commands::kHotspotPadHandled : 1;
    ASSERT_EQ(APIAdvancedButton(0, commands::kButtonSet, i, &r, &flags), 0) << i;
  }
  std::vector<std::pair<int, int>> sent;  // sub-function, record count
  for (const auto& m : pad.Received(0xAD)) {
    if (m[1] >= 2 && m[1] <= 5) sent.push_back({m[1], m[2]});
  }
  const std::vector<std::pair<int, int>> expected = {{2, 6}, {4, 6}, {5, 1}};
  EXPECT_EQ(sent, expected);
  const auto all = pad.Received(0xAD);
  EXPECT_EQ(all.front()[1], 10) << "the keypad is cleared first";

  int32_t state = 0;
  ASSERT_EQ(APIAdvancedButton(0, commands::kButtonRemoveAll, 0, nullptr, nullptr), 0);
  const auto after = pad.Received(0xAD);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[after.size() - 2][1], 1);  // remove all
  EXPECT_EQ(after.back()[1], 7);             // pen scrolling off
  EXPECT_EQ(APIAdvancedButton(0, commands::kButtonPenScrollState, 0, nullptr, &state), 0);
  EXPECT_EQ(state, 0);
}

TEST_F(CommandTest, HotspotTableIsFull) {
  Start(Config(22, 1, 40));
  RECT r{0, 0, 10, 10};
  for (int i = 0; i < 100; ++i) {
    int32_t v = 1;
    ASSERT_EQ(APIAdvancedButton(0, commands::kButtonAdd, 0, &r, &v), 0);
    EXPECT_EQ(v, i);
  }
  int32_t v = 1;
  EXPECT_EQ(APIAdvancedButton(0, commands::kButtonAdd, 0, &r, &v), -13);
  int32_t count = 0;
  EXPECT_EQ(APIAdvancedButton(0, commands::kButtonCount, 0, nullptr, &count), 0);
  EXPECT_EQ(count, 100);
  // Hotspots of kind 0 or 3 are refused.
  for (int32_t flags : {0, 3}) {
    EXPECT_EQ(APIAdvancedButton(0, commands::kButtonSet, 5, &r, &flags), -3) << flags;
  }
}

}  // namespace
}  // namespace vx::open::test
