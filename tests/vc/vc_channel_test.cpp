// A pad behind the remote-session channel: found as VXCPAD1, opened and
// closed through the relay; the handshake's version and limit cases.
#include "vc_fixture.h"

#include <chrono>
#include <thread>

#include "link/serial_link.h"
#include "link/vc_packet.h"
#include "platform/named_lock.h"

namespace vx::vc::test {
namespace {

TEST_F(VcTest, PadBehindRelayIsListedOpenedAndClosed) {
  Start(Config(16, 1, 40));
  ASSERT_EQ(EnumerateVc(), 0);
  PadDesk* pad = core::GetPadDesk(0);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->info.contype, 1);
  EXPECT_EQ(std::u16string(pad->transport.portname), u"VXCPAD1");
  EXPECT_EQ(pad->info.modelnumber, 16u);
  EXPECT_EQ(pad->transport.vcpeerversion, 0x08000900);
  EXPECT_EQ(pad->transport.vcpacketlimit, 1600u - 12u);
  ASSERT_EQ(Open(0), 0);
  EXPECT_EQ(core::APIClosePad(0), 0);
  ASSERT_EQ(Open(0), 0) << "the port is free again after the close";
  EXPECT_EQ(core::APIClosePad(0), 0);
}

// What the client's version makes the library do: logging from 8.0.9.0 on
// (the client's log lands in the channel log at close), the session packets
// and the open reply from 8.0.1.1 on; a number above 255 gives -2; no reply
// leaves 0. The pad opens in every case.
TEST_F(VcTest, ClientVersions) {
  struct Case {
    const char* text;
    int32_t version;
    bool logged;
  } cases[] = {
      {"8.0.9.0", 0x08000900, true},
      {"8.0.8.255", 0x080008FF, false},
      {"300.1.1.1", -2, false},
      {"none", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Start(Config(16, 1, 40), {"--version", c.text, "--log-text", "client log line\n"}, true);
    core::PadDeskPtr pad = Candidate();
    ASSERT_EQ(::OpenPadComm(pad.get(), 0), 0);
    EXPECT_EQ(pad->transport.vcpeerversion, c.version);
    ::ClosePadComm(pad.get());
    EXPECT_EQ(ChannelLog().find("client log line") != std::string::npos, c.logged) << ChannelLog();
    pad.reset();
    TearDown();
    SetUp();
  }
}

TEST_F(VcTest, PacketLimits) {
  struct Case {
    const char* reported;
    int open;
    uint32_t limit;
  } cases[] = {{"143", -19, 0}, {"144", 0, 132}, {"2100", 0, 2000}, {"2012", 0, 2000}, {"1000", 0, 988}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    ::setenv("VXVC_BUFFER_SIZE", c.reported, 1);
    Start(Config(16, 1, 40));
    core::PadDeskPtr pad = Candidate();
    ASSERT_EQ(::OpenPadComm(pad.get(), 0), c.open);
    if (c.open == 0) {
      EXPECT_EQ(pad->transport.vcpacketlimit, c.limit);
      ::ClosePadComm(pad.get());
    }
    pad.reset();
    TearDown();
    SetUp();
  }
}

// The port's lock is another process's: -1025, and the channel is not touched.
TEST_F(VcTest, PortHeldElsewhereIsBusy) {
  Start(Config(16, 1, 40));
  platform::NamedLock other;
  int error = 0;
  ASSERT_EQ(other.Acquire("TolvarinAPIMutexVXCPAD1", &error), platform::NamedLock::Result::kOwned);
  core::PadDeskPtr pad = Candidate();
  EXPECT_EQ(::OpenPadComm(pad.get(), 0), -1025);
  other.Release();
  EXPECT_EQ(::OpenPadComm(pad.get(), 0), 0);
  ::ClosePadComm(pad.get());
}

TEST_F(VcTest, ClientErrorReportEndsTheOpen) {
  Start(Config(16, 1, 40), {"--open-error", "-4"});
  core::PadDeskPtr pad = Candidate();
  EXPECT_EQ(::OpenPadComm(pad.get(), 0), -4);
  EXPECT_EQ(pad->transport.vchannel, nullptr);
}

// Counters 5, 6, 9: the reader logs the two it never got.
TEST_F(VcTest, MissingCountersAreLogged) {
  const void* info = nullptr;
  ASSERT_EQ(core::APIInit(&info, 2), 0);
  ASSERT_TRUE(link::OpenApiLog(platform::ToUtf16(dir_ + "/log")));
  core::PadDeskPtr pad = Candidate();
  pad->link.recvmsgq = platform::HeapNew<link::MsgRing>();
  int32_t expected = -1;
  for (uint32_t counter : {5u, 6u, 9u, 150u}) {
    uint8_t packet[8] = {static_cast<uint8_t>(counter), 0, 0, 0, 0, 0, 0, 0};
    link::VcProcessPacket(pad.get(), packet, sizeof packet, &expected);
  }
  EXPECT_EQ(expected, 10);
  link::CloseApiLog();
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(dir_ + "/log")) {
    std::ifstream in(e.path());
    std::stringstream s;
    s << in.rdbuf();
    log += s.str();
  }
  EXPECT_NE(log.find("didn't receive packet 7"), std::string::npos) << log;
  EXPECT_NE(log.find("didn't receive packet 8"), std::string::npos) << log;
  EXPECT_EQ(log.find("didn't receive packet 6"), std::string::npos) << log;
  EXPECT_NE(log.find("got invalid counter 150"), std::string::npos) << log;
}

// A length word larger than what arrived would make the reader hand on bytes
// it never got: such a packet is dropped like one over 1000 bytes.
TEST_F(VcTest, LengthBeyondTheReceivedBytesIsDropped) {
  const void* info = nullptr;
  ASSERT_EQ(core::APIInit(&info, 2), 0);
  ASSERT_TRUE(link::OpenApiLog(platform::ToUtf16(dir_ + "/log")));
  core::PadDeskPtr pad = Candidate();
  pad->link.recvmsgq = platform::HeapNew<link::MsgRing>();
  // A whole frame of one message (7E 90 00 CRC 7E) announced as 200 bytes.
  uint8_t frame[16];
  const uint8_t msg[2] = {0x90, 0x00};
  const int n = SerialBuildFrame(frame, msg, 2);
  std::vector<uint8_t> packet = {0, 0, 0, 0, 200, 0, 0, 0};
  packet.insert(packet.end(), frame, frame + n);
  int32_t expected = -1;
  link::VcProcessPacket(pad.get(), packet.data(), static_cast<uint32_t>(packet.size()), &expected);
  EXPECT_EQ(pad->link.recvmsgq->Take(), nullptr);
  // The same packet with its true length goes through.
  packet[4] = static_cast<uint8_t>(n);
  link::VcProcessPacket(pad.get(), packet.data(), static_cast<uint32_t>(packet.size()), &expected);
  const DAZIZEMSG* m = pad->link.recvmsgq->Take();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->len, 2);
  link::CloseApiLog();
}

// The relay going away while the pad is open is the pad going away.
TEST_F(VcTest, RelayEndingReportsThePadLost) {
  Start(Config(16, 1, 40));
  ASSERT_EQ(EnumerateVc(), 0);
  ASSERT_EQ(Open(0), 0);
  PadDesk* pad = core::GetPadDesk(0);
  relay_->Terminate();
  for (int i = 0; i < 100 && !link::IsDetached(pad); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(link::IsDetached(pad));
  EXPECT_TRUE(link::IsLinkLost(pad));
  core::APIClosePad(0);
}

TEST(VcVersionText, Parsing) {
  struct Case {
    const char* text;
    int32_t version;
  } cases[] = {{"8.0.9.0", 0x08000900}, {"8.0.8.255", 0x080008FF}, {"300.1.1.1", -2}, {"8.0.1.256", -2},
               {"8.0.1", 0},           {"a.b.c.d", 0},           {"8..1.1", 0},      {"1.2.3.4xyz", 0x01020304}};
  for (const Case& c : cases) {
    const std::string t = c.text;
    EXPECT_EQ(link::ParseVcVersion(reinterpret_cast<const uint8_t*>(t.data()), static_cast<uint32_t>(t.size())),
              c.version)
        << c.text;
  }
}

}  // namespace
}  // namespace vx::vc::test
