// Opening and closing: open parameters, the pad's replies, the optional steps.
#include <fstream>
#include <sstream>

#include "core/config_record.h"
#include "core/device_watch.h"
#include "platform/device_monitor.h"
#include "link/pad_comm.h"
#include "open_fixture.h"
#include "platform/utf16.h"

namespace vx::open::test {
namespace {

// Open parameters of every version land in the version-4 layout; unknown
// versions and aesmodes are refused before anything is sent.
TEST_F(OpenTest, OpenParameterVersions) {
  AddSim(Config(16, 1, 40), "COM7");
  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  PadDesk* pad = core::GetPadDesk(0);
  ASSERT_NE(pad, nullptr);
  platform::Event a, b, c, d, e;
  int window = 0;

  core::OpenPadParamsV1 v1{1, &a, &b, &c, &window, 11, 12, 13, 14, 15, 16};
  core::OpenPadParamsV2 v2{2, &a, &b, &c, &window, 11, 12, 13, 14, 15, 16, 3};
  core::OpenPadParamsV3 v3{3, &a, &b, &d, &c, &window, 11, 12, 13, 14, 15, 17, 16, 1};
  core::OpenPadParamsV4 v4{4, &a, &b, &d, &e, &c, &window, 11, 12, 13, 14, 15, 18, 17, 16, 2};
  struct Case {
    const void* params;
    platform::Event *scroll, *keypad;
    uint32_t msgkeypad, msgscroll;
    uint32_t aesmode;
  } cases[] = {
      {&v1, nullptr, nullptr, core::kNoMessage, core::kNoMessage, 1},
      {&v2, nullptr, nullptr, core::kNoMessage, core::kNoMessage, 3},
      {&v3, &d, nullptr, core::kNoMessage, 17, 1},
      {&v4, &d, &e, 18, 17, 2},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(core::APIOpenPad(0, k.params), 0);
    const link::OpenParams& o = pad->open;
    EXPECT_EQ(o.version, 4u);
    EXPECT_EQ(o.disconnectevent, &a);
    EXPECT_EQ(o.hotspotevent, &b);
    EXPECT_EQ(o.newpointsevent, &c);
    EXPECT_EQ(o.scrollevent, k.scroll);
    EXPECT_EQ(o.keypadevent, k.keypad);
    EXPECT_EQ(o.window, &window);
    EXPECT_EQ(o.msgdisconnect, 11u);
    EXPECT_EQ(o.msghotspotreleased, 15u);
    EXPECT_EQ(o.msgnewpoints, 16u);
    EXPECT_EQ(o.msgscrollpos, k.msgscroll);
    EXPECT_EQ(o.msgkeypad, k.msgkeypad);
    // Version 1 has no aesmode (1); the others keep theirs on this firmware.
    EXPECT_EQ(o.aesmode, k.aesmode);
    ASSERT_EQ(core::APIClosePad(0), 0);
  }
}

// Closing lets go of the application's handles, whichever way the pad is
// closed: the application's close, SimpleClosePad (as the disconnection
// handler uses it after a hang-up), or SimpleClosePad after the device
// watch closed the link of the removed pad. The pad's device going away
// (again) afterwards signals none of them.
TEST_F(OpenTest, ClosedPadNoLongerSignalsTheOpenersHandles) {
  enum class Way { kApiClose, kHangUpThenSimpleClose, kRemovalThenSimpleClose };
  struct Case {
    const char* name;
    Way way;
    int closed;  // what the close returns
  } cases[] = {
      {"APIClosePad", Way::kApiClose, 0},
      {"hang-up, SimpleClosePad", Way::kHangUpThenSimpleClose, 0},
      {"removal, SimpleClosePad", Way::kRemovalThenSimpleClose, -5},
  };
  AddSim(Config(16, 1, 40), "COM7");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!Server().plugged()) {
      ASSERT_TRUE(Server().Replug());
    }
    ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
    PadDesk* pad = core::GetPadDesk(0);
    ASSERT_NE(pad, nullptr);
    platform::Event disconnect{platform::Event::Mode::kManualReset}, hotspot, scroll, keypad, points;
    int window = 0;
    core::OpenPadParamsV4 params{4, &disconnect, &hotspot, &scroll, &keypad, &points, &window, 11, 12, 13, 14, 15, 18, 17, 16, 1};
    ASSERT_EQ(core::APIOpenPad(0, &params), 0);
    platform::DeviceChange change;
    change.devnode = platform::ToUtf8(std::u16string(pad->transport.devicepath.begin(), pad->transport.devicepath.end()));
    switch (c.way) {
      case Way::kApiClose:
        EXPECT_EQ(core::APIClosePad(0), c.closed);
        break;
      case Way::kHangUpThenSimpleClose:
        Server().Unplug();
        ASSERT_TRUE(disconnect.Wait(3000));
        EXPECT_EQ(core::SimpleClosePad(0), c.closed);
        break;
      case Way::kRemovalThenSimpleClose:
        change.kind = platform::DeviceChange::Kind::Removal;
        EXPECT_EQ(core::HandleDeviceChange(change), 1);
        EXPECT_TRUE(disconnect.IsSet());
        EXPECT_FALSE(link::IsOpen(pad));
        EXPECT_EQ(core::SimpleClosePad(0), c.closed);
        break;
    }
    const link::OpenParams& o = pad->open;
    EXPECT_EQ(o.disconnectevent, nullptr);
    EXPECT_EQ(o.hotspotevent, nullptr);
    EXPECT_EQ(o.scrollevent, nullptr);
    EXPECT_EQ(o.keypadevent, nullptr);
    EXPECT_EQ(o.newpointsevent, nullptr);
    EXPECT_EQ(o.window, nullptr);

    // The device comes back and goes (again): nobody is told.
    disconnect.Reset();
    change.kind = platform::DeviceChange::Kind::Arrival;
    EXPECT_EQ(core::HandleDeviceChange(change), 1);
    change.kind = platform::DeviceChange::Kind::Removal;
    EXPECT_EQ(core::HandleDeviceChange(change), 1);
    EXPECT_FALSE(disconnect.IsSet());
  }
}

TEST_F(OpenTest, RefusedOpenParameters) {
  vxsim::Pad& sim = AddSim(Config(16, 1, 40), "COM7");
  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  uint64_t before = 0;
  sim.WithState([&](vxsim::PadState& st) { before = st.commandsHandled; });

  core::OpenPadParamsV4 v5 = Params();
  v5.version = 5;
  core::OpenPadParamsV2 v2aes0{2, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0};
  core::OpenPadParamsV4 v4aes4 = Params(4);
  struct Case {
    const void* params;
    int result;
  } cases[] = {{&v5, -2}, {&v2aes0, -3}, {&v4aes4, -3}, {nullptr, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(core::APIOpenPad(0, c.params), c.result);
    EXPECT_EQ(Pads().at(0)->openflag, 0u);
  }
  const core::OpenPadParamsV4 ok = Params();
  EXPECT_EQ(core::APIOpenPad(3, &ok), -8);
  uint64_t after = 0;
  sim.WithState([&](vxsim::PadState& st) { after = st.commandsHandled; });
  EXPECT_EQ(after, before) << "nothing may reach the pad";
}

// A pad whose reply to the stop command 0x83 is a plain 0x90 is not taken
// for a pad in a known state: -20, and its link is closed again.
TEST_F(OpenTest, StopAnsweredWithPlainAck) {
  std::atomic<bool> wrong{true};
  ProxyPad pad(Config(16, 1, 40), [&](const ProxyPad::Msg& in, std::vector<ProxyPad::Msg>& replies) {
    for (auto& r : replies) {
      if (wrong && in[0] == 0x83 && r[0] == 0x93) r[0] = 0x90;
    }
  });
  MapPort("COM9", pad.path());
  ASSERT_EQ(EnumerateCom({u"COM9"}), 0);
  ASSERT_EQ(Pads().size(), 1u);
  const core::OpenPadParamsV4 params = Params();
  EXPECT_EQ(core::APIOpenPad(0, &params), -20);
  EXPECT_EQ(Pads()[0]->openflag, 0u);
  // The port was let go: the same pad opens once it answers properly.
  wrong = false;
  EXPECT_EQ(core::APIOpenPad(0, &params), 0);
  EXPECT_EQ(core::APIClosePad(0), 0);
}

// The configured sensor threshold becomes the pressure level of Morva pads
// only; the default (-1) leaves every pad's level alone.
TEST_F(OpenTest, SensorThreshold) {
  struct Case {
    int model, major, minor;
    int32_t threshold;
    uint32_t level;  // parameter 63 after open (the pad starts with 100)
  } cases[] = {
      {12, 2, 20, 250, 250}, {12, 1, 30, 100, 100}, {12, 2, 20, -1, 100}, {6, 0, 5, 250, 100}, {16, 1, 40, 250, 100},
  };
  int com = 10;
  for (const Case& c : cases) {
    core::ApiConfig* current = nullptr;
    ASSERT_EQ(core::APIGetConfig(&current, 6), 0);
    core::ApiConfig cfg = *current;
    cfg.sensorthreshold = c.threshold;
    ASSERT_EQ(core::APISetConfig(&cfg), 0);

    const std::string name = "COM" + std::to_string(com++);
    vxsim::Pad& sim = AddSim(Config(c.model, c.major, c.minor), name);
    ASSERT_EQ(EnumerateCom({platform::ToUtf16(name)}), 0);
    const core::OpenPadParamsV4 params = Params();
    ASSERT_EQ(core::APIOpenPad(0, &params), 0);
    EXPECT_EQ(sim.ReadParamU32(63), c.level) << "model " << c.model << " threshold " << c.threshold;
    EXPECT_EQ(core::APIClosePad(0), 0);
  }
}

// With the command layer's log open, the pad's own log texts are copied into
// it, without the log lines of the exchanges that fetch them.
TEST_F(OpenTest, PadLogTextsAreCopied) {
  vxsim::Pad& sim = AddSim(Config(22, 1, 40), "COM7");
  sim.AddLogText("power on self test passed");
  sim.AddLogText("sensor calibrated");
  core::ApiConfig* current = nullptr;
  ASSERT_EQ(core::APIGetConfig(&current, 6), 0);
  core::ApiConfig cfg = *current;
  cfg.logflags = core::kLogFlagApi;
  const std::u16string logdir = platform::ToUtf16(dir_);
  std::fill(std::begin(cfg.logdir), std::end(cfg.logdir), u'\0');
  std::copy(logdir.begin(), logdir.end(), cfg.logdir);
  ASSERT_EQ(core::APISetConfig(&cfg), 0);

  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  const core::OpenPadParamsV4 params = Params();
  ASSERT_EQ(core::APIOpenPad(0, &params), 0);
  ASSERT_EQ(core::APIClosePad(0), 0);
  cfg.logflags = 0;
  ASSERT_EQ(core::APISetConfig(&cfg), 0);

  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    if (entry.path().extension() == ".log") {
      std::ifstream in(entry.path());
      std::stringstream ss;
      ss << in.rdbuf();
      log += ss.str();
    }
  }
  const size_t first = log.find("Pad:              power on self test passed");
  const size_t second = log.find("Pad:              sensor calibrated");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(log.find("APIFactorySettings() begins"), std::string::npos);
}

}  // namespace
}  // namespace vx::open::test
