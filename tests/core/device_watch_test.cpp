/*
 * Tests how the core reacts to device arrivals and removals. HandleDeviceChange finds the pad
 * whose device path, sysfs path, bus and device numbers or port name match. It marks that pad
 * detached, sets its disconnect event and posts its disconnect message, while an arrival only
 * clears the mark. Pads built with CreatePadDesk share one event and a RecordPost callback that
 * collects messages under a lock, and TearDown destroys the global list. Serial tests run a
 * simulated pad behind a SerialServer to check that a removal closes an open link, and that an
 * unplug seen twice closes and reports once.
 */
#include "core/device_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "core/pad_list.h"
#include "core_test_util.h"
#include "link/api_log.h"
#include "link/pad_comm.h"
#include "pad.h"
#include "platform/private_heap.h"
#include "platform/utf16.h"
#include "serial_server.h"

namespace vx::core {
namespace {

using platform::DeviceChange;

// One call to a pad's post function; the last argument is not kept.
struct Posted {
  void* window;
  uint32_t message;
  uintptr_t wparam;
};
// Posted from the read thread and the device watch as well.
std::mutex g_postedlock;
std::vector<Posted> g_posted;

// Set as each pad's post function; the lock is needed because the read thread and the watch may
// post while a test reads.
void RecordPost(void* window, uint32_t message, uintptr_t wparam, intptr_t) {
  std::lock_guard guard(g_postedlock);
  g_posted.push_back({window, message, wparam});
}

size_t PostedCount() {
  std::lock_guard guard(g_postedlock);
  return g_posted.size();
}

// Every file of `dir`, read whole.
std::string ReadFiles(const std::filesystem::path& dir) {
  std::string all;
  // Reads every file rather than one expected name, so the count does not depend on which log file
  // name was used.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    all += ss.str();
  }
  return all;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Searching resumes after each hit, so overlapping matches count once: "aaa" holds "aa" once.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class DeviceWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { g_posted.clear(); }
  void TearDown() override { DestroyPadList(); }

  // All pads share one disconnect event, also used as their window, so a test checks one event and
  // learns which pad fired from the posted wparam, which carries the pad's index.
  PadDesk* Add(int contype, const char16_t* devicepath, const char16_t* portname) {
    PadDeskPtr pad = CreatePadDesk();
    pad->info.contype = contype;
    pad->transport.devicepath = devicepath;
    // Copies two bytes per UTF-16 unit, without the terminator.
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
  // Manual reset, so a set event stays set until a case resets it and IsSet can be read after
  // HandleDeviceChange returns.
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
  // Each case starts with no pad detached, the event clear and no posts, so only the change under
  // test shows. The return is 1 when a pad matched and 0 otherwise.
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
  // Arrival also returns 1 for a matching pad, but only clears its detached mark.
  EXPECT_EQ(HandleDeviceChange(Change(DeviceChange::Kind::Arrival, "/dev/hidraw3")), 1);
  EXPECT_FALSE(link::IsDetached(hid));
  EXPECT_FALSE(disconnect_.IsSet());
  EXPECT_TRUE(g_posted.empty());
}

TEST_F(DeviceWatchTest, SuppressedPadIsMarkedButNotSignalled) {
  PadDesk* pad = Add(-1, u"/dev/hidraw1", u"");
  // With suppressdisconnect set, the pad is still marked detached, but neither the event nor a
  // message is sent.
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
  // The link must be open so the removal below has something to close.
  ASSERT_EQ(OpenPadComm(pad, 0), 0);
  ASSERT_TRUE(link::IsOpen(pad));

  // The server goes away before the removal is handled, as when a cable is pulled.
  server.Unplug();
  EXPECT_EQ(HandleDeviceChange(Change(DeviceChange::Kind::Removal, path.c_str())), 1);
  EXPECT_FALSE(link::IsOpen(pad));
  EXPECT_TRUE(link::IsDetached(pad));
  EXPECT_TRUE(disconnect_.IsSet());
}

// A USB-serial pad's unplug is seen twice, as the read thread's hang-up and
// as the device watch's removal, while the application waits on an
// exchange and may be closing the pad itself. In every order the waiting
// exchange ends with -22 at once (not after its 10 s), the opener is told
// once and the link is closed once.
TEST_F(DeviceWatchTest, UnplugSeenTwiceClosesOnceAndTellsOnce) {
  vxsim::Pad simpad(vxsim::PadConfig{});
  vxsim::SerialServer server(simpad);
  testing::TempDir dir("watchtwice");
  testing::TempDir logdir("watchtwice-log");
  const std::string path = (dir.path() / "pad0").string();
  std::string error;
  ASSERT_TRUE(server.Start(path, &error)) << error;
  PadDesk* pad = Add(7, platform::ToUtf16(path).c_str(), u"COM7");
  pad->info.modelnumber = 12;
  pad->transport.baudrate = 115200;
  // The API log is open so the close lines can be counted after all rounds.
  ASSERT_TRUE(link::OpenApiLog(platform::ToUtf16(logdir.path().string())));

  using Clock = std::chrono::steady_clock;
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      // From the second round on the device is plugged back in, and the arrival clears the
      // detached mark left by the previous round so the pad can be opened again.
      ASSERT_TRUE(server.Replug(&error)) << error;
    }
    EXPECT_EQ(HandleDeviceChange(Change(DeviceChange::Kind::Arrival, path.c_str())), 1);
    disconnect_.Reset();
    {
      std::lock_guard guard(g_postedlock);
      g_posted.clear();
    }
    ASSERT_EQ(OpenPadComm(pad, 0), 0);
    uint32_t model = 0;
    ASSERT_EQ(PadCommReadLong(pad, 31, &model), 0);  // the link works

    int waited = 0;
    Clock::duration waitedFor{};
    std::thread exchange([&] {
      DAZIZEMSG reply{};
      const auto start = Clock::now();
      // Started first and given 20 ms below, so it is already waiting on a reply when the unplug
      // lands; the 10000 timeout should never be reached.
      waited = PadCommPutBefehl(pad, nullptr, &reply, 10000);  // no answer is coming
      waitedFor = Clock::now() - start;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The three sides start in an order and with delays that change per round.
    const bool appCloses = round % 2 == 0;
    // Round 0 gives delays of 0, 1 and 2 ms for hang-up, removal and close, round 2 gives 2, 0 and
    // 1, and round 4 gives 1, 2 and 0, so the application's close comes first. Only even rounds
    // close from the application. Across 12 rounds each delay pattern runs both with and without
    // that close.
    const int delay[3] = {round % 3, (round + 1) % 3, (round + 2) % 3};
    std::thread hangup([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay[0]));
      server.Unplug();
    });
    std::thread removal([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay[1]));
      HandleDeviceChange(Change(DeviceChange::Kind::Removal, path.c_str()));
    });
    std::thread close([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay[2]));
      if (appCloses) ClosePadComm(pad);
    });
    hangup.join();
    removal.join();
    close.join();
    exchange.join();

    // Getting -22 within 3 s, well under the 10 s timeout, shows the unplug ended the waiting
    // exchange rather than the timeout.
    EXPECT_EQ(waited, -22);
    EXPECT_LT(waitedFor, std::chrono::milliseconds(3000));
    EXPECT_FALSE(link::IsOpen(pad));
    EXPECT_TRUE(link::IsDetached(pad));
    EXPECT_TRUE(disconnect_.IsSet());
    // One post only, though both the hang-up and the removal saw the unplug.
    EXPECT_EQ(PostedCount(), 1u);
    EXPECT_EQ(PadCommReadLong(pad, 31, &model), -22);
    ClosePadComm(pad);  // once more: nothing left to do
  }
  link::CloseApiLog();
  // One close line per round shows the link was closed exactly once each time, whichever side got
  // there first.
  EXPECT_EQ(Occurrences(ReadFiles(logdir.path()), "ClosePadComm() closes the link of pad"),
            static_cast<size_t>(kRounds));
}

TEST_F(DeviceWatchTest, ThreadStartsAndStopsOnItsExitEvent) {
  for (int round = 0; round < 3; ++round) {
    // Three rounds show the watch starts again after a stop; a second start while running still
    // reports success.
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
