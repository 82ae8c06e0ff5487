// Acknowledgements that may be held back, pad error reports and a peer
// reset in the middle of an exchange.
#include <chrono>
#include <thread>

#include "ip_fixture.h"
#include "link/ip_link.h"
#include "link/pad_comm.h"
#include "link/pad_desk.h"
#include "platform/private_heap.h"

namespace iptest {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class IpAckTest : public IpTest {
 protected:
  // A link to a simulated Bryla IP pad as the identity check opens it
  // (index -1) or as a listed pad (index 0).
  PadDesk* Open(int32_t index) {
    AddIpSim(Config(33, 1, 16));
    pad_ = vx::platform::HeapNew<PadDesk>();
    std::char_traits<char16_t>::copy(pad_->transport.portname, u"127.0.0.1", 10);
    pad_->transport.ipport = IpServer().port();
    pad_->info.contype = static_cast<uint32_t>(-2);
    pad_->info.modelnumber = 33;
    pad_->info.fwmajor = 1;
    pad_->info.fwminor = 16;
    pad_->info.index = static_cast<uint32_t>(index);
    EXPECT_EQ(OpenPadComm(pad_.get(), 0), 0);
    return pad_.get();
  }
  void TearDown() override {
    if (pad_) ClosePadComm(pad_.get());
    pad_.reset();
    IpTest::TearDown();
  }

  vx::platform::ScopedPrivateHeap heap_;
  vx::platform::HeapPtr<PadDesk> pad_;
};

// One pen point outside signing.
const vxsim::Bytes kPenRecord = {0x51, 0, 0, 0, 1, 0, 0, 0, 10, 0, 10, 0, 100, 0, 0, 0};
// A keypad report: not pen or position data.
const vxsim::Bytes kOtherRecord = {0x9F};

struct HeldCase {
  const char* name;
  int32_t index;
  bool penFirst;
  int expected;  // WriteIPPad's result
};

class HeldAckTest : public IpAckTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldAckTest, AHeldAcknowledgementCountsOnlyBeforeOtherData) {
  const HeldCase& c = GetParam();
  PadDesk* pad = Open(c.index);
  IpServer().SetAckByte2(0);
  IpServer().SendAfterNextAck(c.penFirst ? kPenRecord : kOtherRecord);
  const uint8_t read[2] = {0x00, 32};  // read the LED parameter
  const auto start = Clock::now();
  EXPECT_EQ(WriteIPPad(pad, read, sizeof read, 0), c.expected);
  const auto took = Clock::now() - start;
  if (c.expected != 0) EXPECT_GE(took, 2000ms);  // AdditionalIPWaitTime + 2000 ms
  else EXPECT_LT(took, 2000ms);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldAckTest,
    ::testing::Values(HeldCase{"CheckedPadPenDataDropsIt", -1, true, -1},
                      HeldCase{"CheckedPadOtherRecordSetsIt", -1, false, 0},
                      HeldCase{"ListedBrylaCountsItAtOnce", 0, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IpAckTest, PadErrorReportsAreOnlyLogged) {
  PadDesk* pad = Open(0);
  for (uint8_t code : {0, 1, 2, 3, 9}) IpServer().ReportError(code);
  uint32_t led = 0;
  EXPECT_EQ(PadCommReadLong(pad, 32, &led), 0);
  EXPECT_EQ(led, 1u);
}

// A connection the pad resets closes the link from its read thread: the
// pad is detached and its exchanges give -22, with nobody closing it.
TEST_F(IpAckTest, AConnectionResetClosesTheLinkByItself) {
  PadDesk* pad = Open(0);
  IpServer().Unplug();
  const auto limit = Clock::now() + 5s;
  while (vx::link::IsOpen(pad) && Clock::now() < limit) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(vx::link::IsOpen(pad));
  EXPECT_TRUE(vx::link::IsDetached(pad));
  uint32_t led = 0;
  EXPECT_EQ(PadCommReadLong(pad, 32, &led), -22);
  EXPECT_EQ(pad->link.recvmsgq, nullptr);
}

TEST_F(IpTest, APeerResetDuringASendLosesThePadOnce) {
  const std::u16string entry = AddIpSim(Config(23, 1, 40));
  Events events;
  ASSERT_EQ(VXDeviceSetComPort(entry.c_str()), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  VXControlSetCallback(&Events::Callback, &events);
  IpServer().ResetOnNextFrame();
  EXPECT_LT(VXDeviceSetLed(2), 0);
  {
    std::unique_lock lock(events.mu);
    ASSERT_TRUE(events.cv.wait_for(lock, 10s, [&] { return events.disconnects > 0; }));
  }
  EXPECT_EQ(VXDeviceSetLed(2), -22);
  std::this_thread::sleep_for(500ms);
  std::lock_guard lock(events.mu);
  EXPECT_EQ(events.disconnects, 1);
}

}  // namespace
}  // namespace iptest
