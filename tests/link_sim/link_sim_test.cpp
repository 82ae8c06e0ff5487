// The link against the virtual pad over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include "link/pad_comm.h"
#include "pad.h"
#include "pen_script.h"
#include "platform/utf16.h"
#include "serial_server.h"

namespace vx::link {
namespace {

// Reads four bytes as a little-endian 32-bit value; the top byte is widened before the 24-bit
// shift so a byte of 0x80 or more cannot reach the sign bit of int. For example, bytes 00 05 00 00
// give 1280.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// The process id and a shared atomic counter give each server its own path, so two servers in one
// run, or two test processes, never bind the same name.
std::string LinkPath() {
  static std::atomic<int> n{0};
  return "/tmp/vxlink-" + std::to_string(::getpid()) + "-" + std::to_string(n++);
}

class SimLinkTest : public ::testing::Test {
 protected:
  // The server holds a reference to the simulated pad, so sim_ must exist first and outlive it;
  // the member order keeps server_ destroyed before sim_.
  void StartSim(vxsim::PadConfig cfg) {
    sim_ = std::make_unique<vxsim::Pad>(cfg);
    server_ = std::make_unique<vxsim::SerialServer>(*sim_);
    std::string error;
    ASSERT_TRUE(server_->Start(LinkPath(), &error)) << error;
  }
  void OpenLink(uint32_t baud = 115200) {
    // The model and firmware come from the simulator's config so the link has them before opening;
    // Identify later overwrites them with what the pad reports.
    pad_ = platform::HeapNew<PadDesk>();
    pad_->info.contype = 9;
    pad_->info.modelnumber = static_cast<uint32_t>(sim_->config().model);
    pad_->info.fwmajor = static_cast<uint32_t>(sim_->config().fwMajor);
    pad_->info.fwminor = static_cast<uint32_t>(sim_->config().fwMinor);
    pad_->transport.baudrate = baud;
    const std::u16string p = platform::ToUtf16(server_->path());
    pad_->transport.devicepath.assign(p.begin(), p.end());
    // The link signals these fixture events; TearDown closes and releases pad_ before they are
    // destroyed.
    pad_->open.disconnectevent = &disconnect_;
    pad_->open.newpointsevent = &newpoints_;
    ASSERT_EQ(OpenPadComm(pad_.get(), 0), 0);
  }
  // Reads the identity blocks into the public record, as identification does.
  void Identify() {
    uint8_t info[59] = {}, mfg[59] = {};
    ASSERT_EQ(PadCommReadParameter(pad_.get(), 31, info, sizeof info), 0);
    ASSERT_EQ(PadCommReadParameter(pad_.get(), 3, mfg, sizeof mfg), 0);
    // The leading byte of each block is checked against a minimum before any field at a fixed
    // offset is read from it.
    ASSERT_GE(info[0], 56);
    ASSERT_GE(mfg[0], 40);
    PadInfo& i = pad_->info;
    i.modelnumber = Le32(info + 1);
    i.fwminor = info[9];
    i.fwmajor = info[10];
    // Both display heights come from the first block here, and the second height is then replaced
    // from the second block, so the two assignments must stay in this order.
    i.displaywidth = i.displaywidth2 = Le32(info + 17);
    i.displayheight = i.displayheight2 = Le32(info + 21);
    i.sensorresx = Le32(info + 29);
    i.sensorresy = Le32(info + 33);
    i.pressurelevels = Le32(info + 37);
    i.sensorformat = Le32(info + 41);
    i.capabilities = Le32(mfg + 37);
    i.mappedwidth = Le32(mfg + 13);
    i.mappedheight = Le32(mfg + 17);
    i.displayheight2 = Le32(mfg + 41);
  }
  // pad_ may be null if OpenLink failed; the link is closed before the server stops, so the link
  // does not see the unplug as a disconnect.
  void TearDown() override {
    if (pad_) ClosePadComm(pad_.get());
    pad_.reset();
    if (server_) server_->Stop();
  }

  // Declared first so it is destroyed last, after pad_, which HeapNew allocated from it.
  platform::ScopedPrivateHeap heap_;
  std::unique_ptr<vxsim::Pad> sim_;
  std::unique_ptr<vxsim::SerialServer> server_;
  platform::HeapPtr<PadDesk> pad_;
  platform::Event disconnect_, newpoints_;
};

TEST_F(SimLinkTest, IdentityParametersAndCommands) {
  vxsim::PadConfig cfg;
  cfg.model = 22;
  cfg.fwMajor = 1;
  cfg.fwMinor = 40;
  StartSim(cfg);
  OpenLink();
  Identify();
  EXPECT_EQ(pad_->info.modelnumber, 22u);
  EXPECT_EQ(pad_->info.fwmajor, 1u);
  EXPECT_EQ(pad_->info.fwminor, 40u);
  EXPECT_EQ(pad_->info.sensorresx, 5120u);
  EXPECT_EQ(pad_->info.mappedwidth, 1280u);

  // The first byte of the answer is 32, so the 33-byte buffer holds one length byte and 32 bytes.
  uint8_t serial[33] = {};
  ASSERT_EQ(PadCommReadParameter(pad_.get(), 20, serial, sizeof serial), 0);
  EXPECT_EQ(serial[0], 32);

  // Sample rate: a supported value is taken, others keep the current one.
  uint32_t rate = 0;
  ASSERT_EQ(PadCommWriteLong(pad_.get(), 49, 250, &rate), 0);
  EXPECT_EQ(rate, 250u);
  // 333 is refused, yet the call still returns 0, and the out value shows the 250 already in
  // effect.
  ASSERT_EQ(PadCommWriteLong(pad_.get(), 49, 333, &rate), 0);
  EXPECT_EQ(rate, 250u);
  ASSERT_EQ(PadCommReadLong(pad_.get(), 49, &rate), 0);
  EXPECT_EQ(rate, 250u);
  EXPECT_EQ(sim_->SampleRate(), 250u);

  // A parameter the pad refuses (the LED outside its mask).
  uint32_t led = 0;
  // A refusal comes back as -1 rather than as an unchanged out value.
  EXPECT_EQ(PadCommWriteLong(pad_.get(), 32, 0x80, &led), -1);

  DAZIZEMSG r{};
  const DAZIZEMSG stop = MakeMsg({0x83});
  ASSERT_EQ(PadCommPutBefehl(pad_.get(), &stop, &r, CommandTimeout(pad_.get())), 0);
  // Here, and for 0x82 below, the answer's first byte is the command's plus 0x10.
  EXPECT_EQ(r.msg[0], 0x93);
  const DAZIZEMSG echo = MakeMsg({0xF8, 0x11, 0x22});
  ASSERT_EQ(PadCommPutF8Befehl(pad_.get(), &echo, &r, CommandTimeout(pad_.get())), 0);
  EXPECT_EQ(r.len, 3);
  EXPECT_EQ(r.msg[2], 0x22);
}

TEST_F(SimLinkTest, NoAnswerAtAnotherBaudRate) {
  vxsim::PadConfig cfg;
  cfg.baud = 115200;
  StartSim(cfg);
  OpenLink(2000000);
  uint8_t info[59] = {};
  // At 2000000 the simulated pad at 115200 does not answer, so the read fails; closing and
  // reopening the same PadDesk at the matching rate makes the identical read succeed.
  EXPECT_EQ(PadCommReadParameter(pad_.get(), 31, info, sizeof info), -1);
  ClosePadComm(pad_.get());
  pad_->transport.baudrate = 115200;
  ASSERT_EQ(OpenPadComm(pad_.get(), 0), 0);
  EXPECT_EQ(PadCommReadParameter(pad_.get(), 31, info, sizeof info), 0);
}

// A 60-second signature at 500 samples per second, played as fast as the
// line carries it: every sample arrives in slot 0, in order, with its time.
TEST_F(SimLinkTest, SixtySecondsOfPenDataAt500HzLoseNoPoint) {
  vxsim::PadConfig cfg;
  cfg.model = 12;
  cfg.sampleRate = 500;
  cfg.penTimeScale = 0;
  StartSim(cfg);
  OpenLink();
  Identify();
  // At 500 samples per second each sample counter step is 2, which the time check below relies on.
  pad_->link.samplerate = 500;
  CaptureSlot& slot = pad_->link.slots[0];
  slot.active = 1;
  // Window entries 2 and 3 take the display size read by Identify, so Identify must run before
  // this.
  slot.window[2] = static_cast<int32_t>(pad_->info.displaywidth2);
  slot.window[3] = static_cast<int32_t>(pad_->info.displayheight2);

  vxsim::PenScript script;
  script.relative = true;
  // Sixty-one waypoints one second apart; x repeats every 10 points and y every 7, so the pen
  // keeps moving.
  for (int s = 0; s <= 60; ++s) {
    const double x = 0.1 + 0.8 * ((s % 10) / 10.0);
    script.points.push_back({s * 1000.0, x, 0.2 + 0.6 * ((s % 7) / 7.0), 0.6});
  }
  size_t expected = 0;
  // Only pen-down samples become points; 60 s at 500 per second is 30000, the floor checked next.
  for (const auto& smp : vxsim::Resample(script, 500)) expected += smp.down ? 1 : 0;
  ASSERT_GE(expected, 30000u);

  DAZIZEMSG r{};
  const DAZIZEMSG start = MakeMsg({0x82, 0, 0, 0, 0});
  ASSERT_EQ(PadCommPutBefehl(pad_.get(), &start, &r, CommandTimeout(pad_.get())), 0);
  ASSERT_EQ(r.msg[0], 0x92);
  sim_->PlayPen(script);
  ASSERT_TRUE(sim_->WaitPenIdle(120000));

  uint32_t count = 0;
  // After the simulator is idle the link may still be decoding; this polls for up to 1000 times 10
  // ms, reading the count under capturelock because the reader thread updates it.
  for (int i = 0; i < 1000; ++i) {
    {
      std::lock_guard g(pad_->link.capturelock);
      count = slot.pointcount;
    }
    if (count >= expected) break;
    platform::SleepMs(10);
  }
  // The lock is held through the remaining checks so the reader cannot add points while they run.
  std::lock_guard g(pad_->link.capturelock);
  ASSERT_EQ(slot.pointcount, expected);
  for (uint32_t k = 0; k < slot.pointcount; ++k) {
    const StoredPoint& p = slot.PointAt(k);
    ASSERT_EQ(p.time, 2 * k) << k;  // sample counter k at 500/s
    ASSERT_LT(p.x, pad_->info.sensorresx);
  }
  // Raw data: the header and one record per pen message.
  EXPECT_GT(slot.RawSize(), 152u + expected * 12);
  EXPECT_TRUE(newpoints_.IsSet());
}

TEST_F(SimLinkTest, UnpluggingThePadReportsTheDisconnect) {
  StartSim(vxsim::PadConfig{});
  OpenLink();
  // The wait gives the link up to 3000 to notice the line going away before IsDetached is checked.
  server_->Unplug();
  EXPECT_TRUE(disconnect_.Wait(3000));
  EXPECT_TRUE(IsDetached(pad_.get()));
}

}  // namespace
}  // namespace vx::link
