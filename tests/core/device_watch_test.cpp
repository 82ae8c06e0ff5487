#include "core/device_watch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/pad_list.h"
#include "core_test_util.h"
#include "link/pad_comm.h"
#include "pad.h"
#include "platform/private_heap.h"
#include "platform/utf16.h"
#include "serial_server.h"

namespace vx::core {
namespace {

using platform::DeviceChange;

struct Posted {
  void* window;
  uint32_t message;
  uintptr_t wparam;
};
std::vector<Posted> g_posted;

void RecordPost(void* window, uint32_t message, uintptr_t wparam, intptr_t) {
  g_posted.push_back({window, message, wparam});
}

class DeviceWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { g_posted.clear(); }
  void TearDown() override { DestroyPadList(); }

  PadDesk* Add(int contype, const char16_t* devicepath, const char16_t* portname) {
    PadDeskPtr pad = CreatePadDesk();
    pad->info.contype = contype;
    pad->transport.devicepath = devicepath;
    std::memcpy(pad->transport.portname, portname, std::char_traits<char16_t>::length(portname) * 2);
    pad->open.disconnectevent = &disconnect_;
    pad->open.window = &disconnect_;
    pad->open.msgdisconnect = 0x401;
    pad->open.post = RecordPost;
    return AddPadList(std::move(pad));
  }
  static DeviceChange Change(DeviceChange::Kind kind, const char* devnode, const char* syspath = "",
                             int busnum = -1, int devnum = -1) {
    DeviceChange c;
    c.kind = kind;
    c.devnode = devnode;
    c.syspath = syspath;
    c.busnum = busnum;
    c.devnum = devnum;
    return c;
  }

  platform::ScopedPrivateHeap heap_;
  platform::Event disconnect_{platform::Event::Mode::kManualReset};
};

TEST_F(DeviceWatchTest, RemovalAndArrivalMatchByPathOrPortName) {
  PadDesk* hid = Add(-1, u"/dev/hidraw3", u"");
  PadDesk* winusb = Add(-3, u"0001:0004:00", u"");
  PadDesk* serial = Add(4, u"", u"/dev/ttyUSB0");
  Add(-2, u"", u"192.168.0.9");  // an IP pad never matches a device notification
  const auto kRemoval = DeviceChange::Kind::Removal;
  struct Case {
    DeviceChange change;
    PadDesk* pad;  // the one pad expected to match, or null
  } cases[] = {
      {Change(kRemoval, "/dev/hidraw3"), hid},
      {Change(kRemoval, "/DEV/HIDRAW3"), nullptr},            // Linux paths: case counts
      {Change(kRemoval, "", "/dev/hidraw3"), hid},           // by sysfs path as well
      {Change(kRemoval, "/dev/hidraw30"), nullptr},           // names compare whole
      {Change(kRemoval, "/dev/bus/usb/001/004", "", 1, 4), winusb},
      {Change(kRemoval, "/dev/bus/usb/001/005", "", 1, 5), nullptr},
      {Change(kRemoval, "/dev/ttyUSB0"), serial},
      {Change(kRemoval, "/dev/ttyusb0"), nullptr},
      {Change(kRemoval, "/dev/ttyUSB1"), nullptr},
  };
  for (const Case& k : cases) {
    for (PadDesk* p = PadListHead(); p; p = p->next) link::SetDetached(p, false);
    disconnect_.Reset();
    g_posted.clear();
    EXPECT_EQ(HandleDeviceChange(k.change), k.pad ? 1 : 0) << k.change.devnode;
    for (PadDesk* p = PadListHead(); p; p = p->next) {
      EXPECT_EQ(link::IsDetached(p), p == k.pad) << k.change.devnode << " pad " << p->info.index;
    }
    EXPECT_EQ(disconnect_.IsSet(), k.pad != nullptr) << k.change.devnode;
    ASSERT_EQ(g_posted.size(), k.pad ? 1u : 0u) << k.change.devnode;
    if (k.pad) {
      EXPECT_EQ(g_posted[0].message, 0x401u);
      EXPECT_EQ(g_posted[0].wparam, k.pad->info.index);
    }
  }

  // Arrival clears the mark and signals nothing.
  link::SetDetached(hid, true);
  disconnect_.Reset();
  g_posted.clear();
  EXPECT_EQ(HandleDeviceChange(Change(DeviceChange::Kind::Arrival, "/dev/hidraw3")), 1);
  EXPECT_FALSE(link::IsDetached(hid));
  EXPECT_FALSE(disconnect_.IsSet());
  EXPECT_TRUE(g_posted.empty());
}

TEST_F(DeviceWatchTest, SuppressedPadIsMarkedButNotSignalled) {
  PadDesk* pad = Add(-1, u"/dev/hidraw1", u"");
  pad->open.suppressdisconnect = 1;
  EXPECT_EQ(HandleDeviceChange(Change(DeviceChange::Kind::Removal, "/dev/hidraw1")), 1);
  EXPECT_TRUE(link::IsDetached(pad));
  EXPECT_FALSE(disconnect_.IsSet());
  EXPECT_TRUE(g_posted.empty());
}

TEST_F(DeviceWatchTest, RemovingAnOpenSerialPadClosesItsLink) {
  vxsim::Pad simpad(vxsim::PadConfig{});
  vxsim::SerialServer server(simpad);
  testing::TempDir dir("watch");
  const std::string path = (dir.path() / "pad0").string();
  std::string error;
  ASSERT_TRUE(server.Start(path, &error)) << error;
  PadDesk* pad = Add(7, platform::ToUtf16(path).c_str(), u"COM7");
  pad->info.modelnumber = 12;
  pad->transport.baudrate = 115200;
  ASSERT_EQ(OpenPadComm(pad, 0), 0);
  ASSERT_TRUE(link::IsOpen(pad));

  server.Unplug();
  EXPECT_EQ(HandleDeviceChange(Change(DeviceChange::Kind::Removal, path.c_str())), 1);
  EXPECT_FALSE(link::IsOpen(pad));
  EXPECT_TRUE(link::IsDetached(pad));
  EXPECT_TRUE(disconnect_.IsSet());
}

TEST_F(DeviceWatchTest, ThreadStartsAndStopsOnItsExitEvent) {
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(StartDeviceWatch());
    EXPECT_TRUE(DeviceWatchRunning());
    EXPECT_TRUE(StartDeviceWatch());  // already running
    StopDeviceWatch();
    EXPECT_FALSE(DeviceWatchRunning());
  }
  StopDeviceWatch();  // not running: nothing to do
}

}  // namespace
}  // namespace vx::core
