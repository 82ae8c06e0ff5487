// Finding pads on COM ports and IP addresses.
#include <signal.h>

#include "open_fixture.h"
#include "platform/serial_comm.h"

namespace vx::open::test {
namespace {

struct FamilyCase {
  const char* name;
  int model, major, minor;
  uint32_t memw, memh, visw, vish;
  bool mfg2;       // the firmware has the second manufacturing block
  bool idlestore;  // closing draws store 0 (no slideshow switch 0xA4)
};

const FamilyCase kFamilies[] = {
    {"Varen", 2, 2, 20, 320, 160, 320, 160, true, true},
    {"QuilOld", 6, 0, 3, 320, 200, 320, 200, true, true},
    {"Quil", 6, 0, 5, 320, 200, 320, 200, true, false},
    {"Morva1", 12, 1, 30, 640, 480, 640, 480, false, false},
    {"Morva2", 12, 2, 20, 640, 960, 640, 480, true, false},
    {"Trell", 16, 1, 40, 800, 960, 800, 480, true, false},
    {"Faxon", 22, 1, 40, 1280, 1600, 1280, 800, true, false},
    {"Bryla", 32, 1, 20, 768, 2732, 768, 1366, false, false},
};

class FamilyTest : public OpenTest, public ::testing::WithParamInterface<FamilyCase> {};

// Enumeration fills the public record from the pad's identity blocks, and
// opening and closing run their whole sequences against the pad.
TEST_P(FamilyTest, EnumeratesOpensAndCloses) {
  const FamilyCase& f = GetParam();
  vxsim::Pad& sim = AddSim(Config(f.model, f.major, f.minor), "COM7");
  uint32_t padid = 0, caps = 0, levels = 0;
  std::string serial;
  sim.WithState([&](vxsim::PadState& st) {
    padid = st.padId;
    serial = st.serial;
    st.led = 2;  // open must bring the idle colour back
    st.windowActive.fill(true);
    st.stores[0].image.Fill(0x0000);  // a black idle image
  });
  caps = sim.info().mfgCaps;
  levels = sim.info().pressureLevels2;

  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  auto pads = Pads();
  ASSERT_EQ(pads.size(), 1u);
  const PadInfo& p = *pads[0];
  EXPECT_EQ(p.version, 3u);
  EXPECT_EQ(p.index, 0u);
  EXPECT_EQ(p.contype, 7);
  EXPECT_EQ(p.openflag, 0u);
  EXPECT_EQ(p.modelnumber, static_cast<uint32_t>(f.model));
  EXPECT_EQ(p.fwmajor, static_cast<uint32_t>(f.major));
  EXPECT_EQ(p.fwminor, static_cast<uint32_t>(f.minor));
  EXPECT_EQ(p.padid, padid);
  EXPECT_EQ(Text(p.serial, 16), std::u16string(serial.begin(), serial.end()));
  EXPECT_EQ(p.displaywidth, f.memw);
  EXPECT_EQ(p.displayheight, f.memh);
  EXPECT_EQ(p.displaywidth2, f.visw);
  EXPECT_EQ(p.displayheight2, f.vish);
  EXPECT_EQ(p.capabilities, caps);
  EXPECT_EQ(p.pressurelevels2, levels);
  EXPECT_EQ(p.mfg2major, f.mfg2 ? 1u : 0u);
  EXPECT_EQ(p.mfg2minor, f.mfg2 ? 5u : 0u);

  const core::OpenPadParamsV4 params = Params();
  ASSERT_EQ(core::APIOpenPad(0, &params), 0);
  EXPECT_EQ(p.openflag, 1u);
  sim.WithState([&](vxsim::PadState& st) {
    EXPECT_EQ(st.led, 1u);
    EXPECT_FALSE(st.slideshowRunning);
    if (f.model == 32) {
      for (bool active : st.windowActive) EXPECT_FALSE(active);
    }
  });
  EXPECT_EQ(core::APIOpenPad(0, &params), -6) << "already open";

  ASSERT_EQ(core::APIClosePad(0), 0);
  EXPECT_EQ(p.openflag, 0u);
  sim.WithState([&](vxsim::PadState& st) { EXPECT_EQ(st.slideshowRunning, !f.idlestore); });
  EXPECT_EQ(sim.DisplayMemory(0).Get(5, 5), f.idlestore ? 0x0000 : 0xFFFF);
  EXPECT_EQ(core::APIClosePad(0), -5);
  EXPECT_EQ(core::APIClosePad(5), -8);

  // The pad can be opened again after closing.
  ASSERT_EQ(core::APIOpenPad(0, &params), 0);
  EXPECT_EQ(core::APIClosePad(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyTest, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

// Which ports a list selects: names are compared whole, an empty list means
// every port, no list no COM enumeration at all.
TEST_F(OpenTest, PortListsSelectPortsByWholeName) {
  AddSim(Config(12, 2, 20), "COM30");
  AddSim(Config(22, 1, 40), "COM4");
  struct Case {
    std::vector<std::u16string> list;
    size_t pads;
  } cases[] = {
      {{u"COM3"}, 0}, {{u"COM30"}, 1}, {{u"COM4", u"COM30"}, 2}, {{}, 2}, {{u"com30"}, 0}, {{u"COM5"}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EnumerateCom(c.list), 0);
    EXPECT_EQ(Pads().size(), c.pads) << "list of " << c.list.size();
  }
  ASSERT_EQ(EnumerateCom({}), 0);
  auto pads = Pads();
  ASSERT_EQ(pads.size(), 2u);
  // Newest first: COM4 was found second and has index 1.
  EXPECT_EQ(pads[0]->contype, 4);
  EXPECT_EQ(pads[0]->index, 1u);
  EXPECT_EQ(pads[1]->contype, 30);
  EXPECT_EQ(pads[1]->index, 0u);

  EXPECT_EQ(core::APIEnumerateEx(0, nullptr, nullptr, 0), 0);
  EXPECT_TRUE(Pads().empty());
}

// A listed pad that is open keeps the list: -6, or 0 untouched when the
// command layer has a second user in the process.
TEST_F(OpenTest, EnumerationWhileAPadIsOpen) {
  AddSim(Config(16, 1, 40), "COM7");
  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  const core::OpenPadParamsV4 params = Params();
  ASSERT_EQ(core::APIOpenPad(0, &params), 0);
  PadInfo* before = Pads().at(0);
  EXPECT_EQ(EnumerateCom({}), -6);
  const void* info = nullptr;
  ASSERT_EQ(core::APIInit(&info, 1), 0);
  EXPECT_EQ(EnumerateCom({}), 0);
  ASSERT_EQ(Pads().size(), 1u);
  EXPECT_EQ(Pads()[0], before);
  EXPECT_EQ(before->openflag, 1u);
  core::APIExit();
  EXPECT_EQ(core::APIClosePad(0), 0);
}

// A pad that answers only at 2000000 baud is found after 115200 fails; a
// rate given by the caller is the only one tried.
TEST_F(OpenTest, SecondBaudRate) {
  AddSim(Config(32, 1, 20, 2000000), "COM7");
  ASSERT_EQ(EnumerateCom({u"COM7"}, 115200), 0);
  EXPECT_TRUE(Pads().empty());
  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  ASSERT_EQ(Pads().size(), 1u);
  EXPECT_EQ(Pads()[0]->modelnumber, 32u);
  const core::OpenPadParamsV4 params = Params();
  EXPECT_EQ(core::APIOpenPad(0, &params), 0);
  EXPECT_EQ(core::APIClosePad(0), 0);
}

// After the cable is pulled, the next enumeration no longer lists the pad,
// and an open of the stale descriptor fails cleanly.
TEST_F(OpenTest, UnpluggedPadIsNotListedAgain) {
  AddSim(Config(12, 2, 20), "COM7");
  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  ASSERT_EQ(Pads().size(), 1u);
  Server().Unplug();
  const core::OpenPadParamsV4 params = Params();
  EXPECT_NE(core::APIOpenPad(0, &params), 0);
  EXPECT_EQ(Pads().at(0)->openflag, 0u);
  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  EXPECT_TRUE(Pads().empty());
  ASSERT_TRUE(Server().Replug());
  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  EXPECT_EQ(Pads().size(), 1u);
}

// IP lists: the first entry decides whether IP pads are looked for at all,
// an entry without ":" ends the pass with -3, and (with no IP transport in
// this build) a resolvable address is checked and refused cleanly.
TEST_F(OpenTest, IpListParsing) {
  struct Case {
    std::vector<std::u16string> list;
    int result;
  } cases[] = {
      {{u"127.0.0.1:1234"}, 0},
      {{u"IP=127.0.0.1"}, -3},
      {{u"IP=127.0.0.1:1234", u"IP=localhost"}, -3},
      {{u"IP=127.0.0.1:1234"}, 0},
      {{u"IP=no-such-host.invalid:1234"}, -3},
  };
  for (const Case& c : cases) {
    std::vector<const char16_t*> list;
    for (const auto& e : c.list) list.push_back(e.c_str());
    list.push_back(nullptr);
    EXPECT_EQ(core::EnumeratePadClassIP(list.data(), 0), c.result) << c.list.size();
    EXPECT_EQ(core::APIEnumerateEx(0, nullptr, list.data(), 0), 0);
    EXPECT_TRUE(Pads().empty());
  }
}

TEST(SerialCommVariable, Parsing) {
  const auto ports = platform::ParseSerialCommVariable(" COM7 = /tmp/a ;bad;COM8=/dev/x;COM7=/tmp/b;=/x;COM9=");
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].name, "COM7");
  EXPECT_EQ(ports[0].device, "/tmp/a");
  EXPECT_EQ(ports[1].name, "COM8");
  EXPECT_EQ(ports[1].device, "/dev/x");
}

}  // namespace
}  // namespace vx::open::test
