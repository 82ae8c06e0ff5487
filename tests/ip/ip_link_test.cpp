// The IP link on its own: connecting, frame limits and byte order.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "ip_fixture.h"
#include "link/ip_link.h"
#include "link/pad_comm.h"
#include "link/pad_desk.h"
#include "platform/private_heap.h"

namespace iptest {
namespace {

using Clock = std::chrono::steady_clock;

// A descriptor of an IP pad at 127.0.0.1:port, as enumeration leaves it.
class IpLinkTest : public IpTest {
 protected:
  // Sets only what the IP link needs to connect and choose its frame rules: address, port, model
  // and firmware. Nothing connects until OpenPadComm.
  PadDesk* Desk(uint16_t port, uint32_t model, uint32_t major, uint32_t minor) {
    pad_ = vx::platform::HeapNew<PadDesk>();
    std::char_traits<char16_t>::copy(pad_->transport.portname, u"127.0.0.1", 10);
    pad_->transport.ipport = port;
    // contype is unsigned, so -2 is stored through a cast.
    pad_->info.contype = static_cast<uint32_t>(-2);
    pad_->info.modelnumber = model;
    pad_->info.fwmajor = major;
    pad_->info.fwminor = minor;
    pad_->info.index = 0;
    return pad_.get();
  }
  // The link is closed before the descriptor is freed; IpTest then exits the library and drops its
  // servers and pads.
  void TearDown() override {
    if (pad_) ClosePadComm(pad_.get());
    pad_.reset();
    IpTest::TearDown();
  }

  // Declared before pad_, so the heap is set up first and destroyed after the descriptor is
  // released.
  vx::platform::ScopedPrivateHeap heap_;
  vx::platform::HeapPtr<PadDesk> pad_;
};

// A port nothing listens on.
uint16_t ClosedPort() {
  // Binding to port 0 lets the system choose a free loopback port. That port is read back and the
  // socket closed, so nothing listens there and a connect is refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

TEST_F(IpLinkTest, AConnectToAClosedPortFailsWithinTheLimit) {
  PadDesk* pad = Desk(ClosedPort(), 33, 1, 6);
  const auto start = Clock::now();
  // -20 is the link's result when no connection can be made.
  EXPECT_EQ(OpenPadComm(pad, 0), -20);
  // Two attempts of at most 500 ms and the pause between them, with room
  // for a loaded machine.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000));
  EXPECT_FALSE(vx::link::IsOpen(pad));
}

TEST_F(IpLinkTest, AConnectThatIsNotAnsweredGivesUpAfterTwoAttempts) {
  // A listener that accepts nothing: once its queue is full, further
  // connection requests go unanswered.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Backlog 0 and no accept: the eight nonblocking connects below fill the queue, so the pad's
  // connect gets no answer at all rather than a refusal.
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  std::vector<int> fillers;
  for (int i = 0; i < 8; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  PadDesk* pad = Desk(ntohs(a.sin_port), 33, 1, 6);
  const auto start = Clock::now();
  EXPECT_EQ(OpenPadComm(pad, 0), -20);
  const auto took = Clock::now() - start;
  // The bound sits just under the 1250 ms sum to allow for timer slack; a connect that was refused
  // at once would end far sooner.
  EXPECT_GE(took, std::chrono::milliseconds(1200));  // 500 + 250 + 500
  EXPECT_LT(took, std::chrono::milliseconds(4000));
  for (int fd : fillers) ::close(fd);
  ::close(listener);
}

struct Limit {
  const char* name;
  uint32_t model, major, minor, limit;
};

class IpLimitTest : public IpLinkTest, public ::testing::WithParamInterface<Limit> {};

// framesHandled must grow by exactly one, for the parameter read that follows, which shows that
// the oversized payload never reached the server.
TEST_P(IpLimitTest, APayloadOneByteOverTheLimitIsRefusedUnsent) {
  const Limit& l = GetParam();
  AddIpSim(Config(static_cast<int>(l.model), static_cast<int>(l.major), static_cast<int>(l.minor)));
  PadDesk* pad = Desk(IpServer().port(), l.model, l.major, l.minor);
  ASSERT_EQ(OpenPadComm(pad, 0), 0);
  // The limit depends on the model: 1008 bytes for model 23 and 512 for model 33 at the firmware
  // listed below.
  EXPECT_EQ(IPPayloadLimit(pad), l.limit);
  const uint64_t before = IpServer().framesHandled();
  std::vector<uint8_t> block(l.limit + 1, 0x90);
  EXPECT_EQ(WriteIPPad(pad, block.data(), l.limit + 1, 0), -20);
  // A message that fits goes through and is acknowledged.
  uint32_t led = 0;
  EXPECT_EQ(PadCommReadLong(pad, 32, &led), 0);
  EXPECT_EQ(IpServer().framesHandled(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Models, IpLimitTest,
                         ::testing::Values(Limit{"Faxon", 23, 1, 40, 1008}, Limit{"Bryla", 33, 1, 16, 512}),
                         [](const auto& info) { return std::string(info.param.name); });

// The header is 0x00, five 0xFF bytes (the fifth is 0xFE when announce is set), then the 16-bit
// length 0x3F. Model 33 with firmware 1.5 or 0.9 writes it as 00 3F; model 33 with 1.6 and model
// 23 write it as 3F 00.
TEST(IpFrame, LengthByteOrderFollowsTheFirmware) {
  struct Case {
    uint32_t model, major, minor;
    bool announce;
    uint8_t expected[8];
  } cases[] = {
      {33, 1, 5, false, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x3F}},
      {33, 1, 6, false, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0x00}},
      {33, 0, 9, false, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x3F}},
      {23, 1, 0, false, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0x00}},
      {23, 1, 0, true, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x3F, 0x00}},
  };
  vx::platform::ScopedPrivateHeap heap;
  for (const Case& c : cases) {
    auto pad = vx::platform::HeapNew<PadDesk>();
    pad->info.modelnumber = c.model;
    pad->info.fwmajor = c.major;
    pad->info.fwminor = c.minor;
    uint8_t header[8] = {};
    // Only model and firmware are set, since the header is built from these alone with no link
    // open.
    IPBuildHeader(pad.get(), header, 0x3F, c.announce);
    EXPECT_EQ(std::vector<uint8_t>(header, header + 8), std::vector<uint8_t>(c.expected, c.expected + 8))
        << "model " << c.model << " firmware " << c.major << "." << c.minor;
  }
}

}  // namespace
}  // namespace iptest
