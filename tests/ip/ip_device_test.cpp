// Network pads through the C interface: the Device family and a capture.
#include <chrono>

#include "ip_fixture.h"

namespace iptest {
namespace {

using namespace std::chrono_literals;

struct Model {
  const char* name;
  int model, major, minor;
};

class IpFamilyTest : public IpTest, public ::testing::WithParamInterface<Model> {};

TEST_P(IpFamilyTest, ListIdentifyOpenDrawClose) {
  const Model& m = GetParam();
  const std::u16string entry = AddIpSim(Config(m.model, m.major, m.minor));
  vxsim::Pad& sim = IpSim();

  EXPECT_EQ(VXDeviceSetComPort(entry.c_str()), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  VXWCHAR serial[16];
  int type = 0;
  ASSERT_EQ(VXDeviceGetInfo(serial, &type, 0), 0);
  EXPECT_EQ(type, m.model);
  VXWCHAR version[16];
  ASSERT_EQ(VXDeviceGetVersion(version, 0), 0);
  const std::string v = std::to_string(m.major) + "." + std::to_string(m.minor);
  EXPECT_EQ(std::u16string(version), std::u16string(v.begin(), v.end()));
  EXPECT_EQ(VXDeviceGetConnectionType(0), 3);
  VXWCHAR address[32];
  ASSERT_EQ(VXDeviceGetIPAddress(address, 0), 0);
  EXPECT_EQ(std::u16string(address), entry.substr(3));

  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceSetLed(2), 0);
  EXPECT_EQ(sim.ReadParamU32(32), 2u);
  ASSERT_GT(VXDisplaySetText(10, 10, 0, u"Network"), 0);
  EXPECT_EQ(VXDisplayEraseRect(0, 0, 20, 20), 0);
  EXPECT_EQ(VXDeviceClose(0), 0);
  EXPECT_EQ(sim.ReadParamU32(32), 1u);
  // Closed: it is found and opened again.
  EXPECT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceClose(0), 0);
}

// Bryla below 1.6 reads frame lengths in network byte order: it is only
// found by the identity check's second attempt.
INSTANTIATE_TEST_SUITE_P(Models, IpFamilyTest,
                         ::testing::Values(Model{"Faxon", 23, 1, 40}, Model{"BrylaBigEndian", 33, 1, 5},
                                           Model{"Bryla", 33, 1, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every point of the built-in signature, as event 4 gives it.
std::vector<std::vector<int>> Capture(Events& events, vxsim::Pad& sim) {
  VXControlSetCallback(&Events::Callback, &events);
  EXPECT_EQ(VXSignatureStart(), 0);
  EXPECT_TRUE(sim.WaitPenIdle(30000));
  // The last samples reach the application shortly after the pad sent them.
  size_t last = 0;
  for (int stable = 0, i = 0; stable < 5 && i < 600; ++i) {
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(events.mu);
    stable = events.points.size() == last ? stable + 1 : 0;
    last = events.points.size();
  }
  EXPECT_GT(VXSignatureConfirm(), 0);
  VXControlSetCallback(nullptr, nullptr);
  std::lock_guard lock(events.mu);
  return events.points;
}

vxsim::PadConfig AutosignConfig(int model, int major, int minor) {
  vxsim::PadConfig cfg;
  cfg.model = model;
  cfg.fwMajor = major;
  cfg.fwMinor = minor;
  cfg.autosign = true;
  cfg.penTimeScale = 0;
  return cfg;
}

TEST_F(IpTest, CaptureGivesTheSamePointsAsOverSerial) {
  for (const Model& m : {Model{"Faxon", 23, 1, 40}, Model{"Bryla", 33, 1, 16}}) {
    SCOPED_TRACE(m.name);
    vxsim::Pad& serialSim = AddSim(AutosignConfig(m.model, m.major, m.minor), 7);
    Events overSerial;
    ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
    ASSERT_EQ(VXDeviceGetCount(), 1);
    ASSERT_EQ(VXDeviceOpen(0, 1), 0);
    const auto serialPoints = Capture(overSerial, serialSim);
    VXControlExit();
    // Only the network pad is there for the second search.
    servers_.clear();
    sims_.clear();
    ::setenv("VXPAD_SERIALCOMM", "", 1);

    const std::u16string entry = AddIpSim(AutosignConfig(m.model, m.major, m.minor));
    Events overTcp;
    ASSERT_EQ(VXDeviceSetComPort(entry.c_str()), 1);
    ASSERT_EQ(VXDeviceGetCount(), 1);
    ASSERT_EQ(VXDeviceOpen(0, 1), 0);
    const auto tcpPoints = Capture(overTcp, IpSim(ipSims_.size() - 1));
    VXControlExit();

    EXPECT_GT(serialPoints.size(), 50u);
    EXPECT_EQ(tcpPoints, serialPoints);
  }
}

}  // namespace
}  // namespace iptest
