// The pad behind the channel through the C interface: the Device family and
// a whole capture, which must give the points the same pad gives on its
// serial port.
#include <chrono>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "vc_fixture.h"

namespace vx::vc::test {
namespace {

using namespace std::chrono_literals;

struct Points {
  std::mutex mu;
  std::vector<std::vector<int>> points;  // event 4 payloads
  static void Callback(int id, void* data, int size, void* context) {
    auto* self = static_cast<Points*>(context);
    std::lock_guard lock(self->mu);
    const int* v = static_cast<const int*>(data);
    if (id == 4) self->points.emplace_back(v, v + size / static_cast<int>(sizeof(int)));
  }
};

std::vector<std::vector<int>> Capture(vxsim::Pad& sim) {
  Points events;
  VXControlSetCallback(&Points::Callback, &events);
  EXPECT_EQ(VXSignatureStart(), 0);
  EXPECT_TRUE(sim.WaitPenIdle(30000));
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

vxsim::PadConfig Autosign(int model, int major, int minor) {
  vxsim::PadConfig cfg;
  cfg.model = model;
  cfg.fwMajor = major;
  cfg.fwMinor = minor;
  cfg.autosign = true;
  cfg.penTimeScale = 0;
  return cfg;
}

TEST_F(VcTest, DeviceFamilyAndCaptureThroughTheChannel) {
  StartRelay(Autosign(23, 1, 40));
  vxsim::Pad& sim = *sims_.back();

  // The same pad on its own port first.
  ASSERT_EQ(VXDeviceSetComPort(u"9"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  const auto serialPoints = Capture(sim);
  EXPECT_EQ(VXDeviceClose(0), 0);
  VXControlExit();

  // COM1 of the client: its channel VXCPAD1 is searched first.
  ASSERT_EQ(VXDeviceSetComPort(u"1"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  VXWCHAR serial[16];
  int type = 0;
  ASSERT_EQ(VXDeviceGetInfo(serial, &type, 0), 0);
  EXPECT_EQ(type, 23);
  EXPECT_EQ(VXDeviceGetConnectionType(0), 2);
  EXPECT_EQ(VXDeviceGetComPort(0), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceSetLed(2), 0);
  EXPECT_EQ(sim.ReadParamU32(32), 2u);
  const auto channelPoints = Capture(sim);
  EXPECT_EQ(VXDeviceClose(0), 0);
  // Closed: found and opened again.
  EXPECT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceClose(0), 0);

  EXPECT_GT(serialPoints.size(), 50u);
  EXPECT_EQ(channelPoints, serialPoints);
}

// ForceVC puts the channels before the listed COM ports: the pad behind the
// relay is found instead of the one on COM7; without it COM7 alone is searched.
TEST_F(VcTest, ForceVCSearchesTheChannelsFirst) {
  StartRelay(Config(16, 1, 40));
  AddSim(Config(21, 1, 40), "COM7");
  for (bool force : {true, false}) {
    SCOPED_TRACE(force);
    {
      std::ofstream reg(dir_ + "/hkcu.reg");
      reg << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Tolvarin\\VXPad]\n"
          << "\"ForceVC\"=dword:0000000" << (force ? 1 : 0) << "\n";
    }
    ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
    ASSERT_EQ(VXDeviceGetCount(), 1);
    VXWCHAR serial[16];
    int type = 0;
    ASSERT_EQ(VXDeviceGetInfo(serial, &type, 0), 0);
    EXPECT_EQ(type, force ? 16 : 21);
    EXPECT_EQ(VXDeviceGetComPort(0), force ? 1 : 7);
    VXControlExit();
  }
}

}  // namespace
}  // namespace vx::vc::test
