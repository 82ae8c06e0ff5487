// Network pads over a real TCP connection: frames, acknowledgements, byte
// order of the length, buffered image blocks and reconnection.
#include <chrono>
#include <thread>

#include "image_wire.h"
#include "ip_host.h"
#include "ip_server.h"
#include "sim_fixture.h"

using namespace simtest;

namespace {

TEST(SimIp, IdentityAndAcknowledgements) {
  struct Case {
    int model, major, minor;
    bool bigEndian;
  };
  for (const Case& c : {Case{23, 1, 40, false}, Case{33, 1, 6, false}, Case{33, 1, 5, true}}) {
    SCOPED_TRACE(std::to_string(c.model) + " " + std::to_string(c.major) + "." + std::to_string(c.minor));
    vxsim::Pad pad(Config(c.model, c.major, c.minor));
    vxsim::IpServer server(pad);
    std::string err;
    ASSERT_TRUE(server.Start(0, &err)) << err;
    {
      IpHost h(server.port(), c.bigEndian);
      ASSERT_TRUE(h.ok());
      for (uint8_t id : {20, 31, 3}) {
        auto r = h.Exchange({0x00, id});
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)[0], 0x20);
        EXPECT_EQ((*r)[1], id);
        EXPECT_GE((*r)[2], 32);
      }
      EXPECT_EQ(h.acks, 3);
    }
    // The other byte order reads as a much longer frame: no answer.
    IpHost wrong(server.port(), !c.bigEndian);
    wrong.SendFrame({0x00, 31});
    EXPECT_FALSE(wrong.Recv(300));
  }
}

// A host that first gets the byte order of the length wrong (as the
// library's identity check does with a Bryla below 1.6) is understood once
// the pad has given up on the frame that never completes.
TEST(SimIp, AnIncompleteFrameIsGivenUp) {
  vxsim::Pad pad(Config(33, 1, 5));
  vxsim::IpServer server(pad);
  ASSERT_TRUE(server.Start(0));
  IpHost h(server.port(), false);
  h.SendFrame({0x00, 31});  // read as 0x0200 bytes
  EXPECT_FALSE(h.Recv(500));
  h.SetBigEndian(true);
  auto r = h.Exchange({0x00, 31});
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[1], 31);
}

TEST(SimIp, BufferedImageBlocks) {
  struct Case {
    int model;
    size_t slot;  // bytes per message in a block
  };
  for (const Case& c : {Case{23, 0}, Case{33, 63}}) {
    SCOPED_TRACE("model " + std::to_string(c.model));
    vxsim::Pad pad(Config(c.model));
    vxsim::IpServer server(pad);
    ASSERT_TRUE(server.Start(0));
    IpHost h(server.port());
    std::vector<uint16_t> img;
    for (int i = 0; i < 40 * 30; ++i) img.push_back(static_cast<uint16_t>(i * 37));
    Bytes data = Rle16(img, 64);  // layout 2: 62-byte messages
    auto r = h.Exchange(Header(0x84, {20, 10, 40, 30, 2, 0}));
    ASSERT_EQ(r.value()[0], 0x90);
    // Blocks of several data messages, as a buffered sender packs them.
    std::vector<Bytes> chunks = DrawChunks(data, 2);
    size_t perBlock = c.model == 33 ? 8 : 16;
    for (size_t i = 0; i < chunks.size(); i += perBlock) {
      Bytes block;
      for (size_t k = i; k < std::min(chunks.size(), i + perBlock); ++k) {
        Bytes m = chunks[k];
        if (c.slot) m.resize(c.slot, 0);
        block.insert(block.end(), m.begin(), m.end());
      }
      h.SendFrame(block);
    }
    auto done = h.Recv(3000);
    ASSERT_TRUE(done);
    EXPECT_EQ((*done)[0], 0x94);
    vxsim::Surface mem = pad.DisplayMemory(0);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(mem.Get(20 + x, 10 + y), img[y * 40 + x]) << x << "," << y;
  }
}

TEST(SimIp, ReconnectAndUnplug) {
  vxsim::Pad pad(Config(23));
  vxsim::IpServer server(pad);
  ASSERT_TRUE(server.Start(0));
  for (int i = 0; i < 3; ++i) {
    IpHost h(server.port());
    EXPECT_TRUE(h.Exchange({0x00, 31})) << "connection " << i;
  }
  IpHost h(server.port());
  ASSERT_TRUE(h.Exchange({0x00, 31}));
  uint16_t port = server.port();
  server.Unplug();
  EXPECT_FALSE(h.Recv(300)) << "the connection is gone";
  EXPECT_FALSE(IpHost(port).ok()) << "nobody listens";
  ASSERT_TRUE(server.Replug());
  IpHost again(server.port());
  EXPECT_TRUE(again.Exchange({0x00, 31}));
}

// A throttled pad reads the host's bytes no faster than its rate, also when
// they come in a burst after the link was idle (an idle link banks no time).
TEST(SimIp, ThrottledLinkNeverRunsFasterThanItsRate) {
  vxsim::Pad pad(Config(23));
  vxsim::IpServer server(pad);
  ASSERT_TRUE(server.Start(0));
  constexpr uint64_t kRate = 200000;  // bytes per second
  server.SetThrottle(kRate);
  IpHost h(server.port());
  ASSERT_TRUE(h.ok());
  // Announcements of the size of buffered messages: acknowledged, no answer.
  Bytes announce(1000, 0);
  announce[0] = 0x02;
  announce[1] = 62;
  auto waitForAcks = [&](int n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (h.acks < n && std::chrono::steady_clock::now() < deadline) h.Recv(5);
    return h.acks;
  };
  h.SendFrame(announce, true);
  ASSERT_EQ(waitForAcks(1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  constexpr int kFrames = 40;
  const uint64_t before = server.bytesReceived();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) h.SendFrame(announce, true);
  ASSERT_EQ(waitForAcks(1 + kFrames), 1 + kFrames);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const uint64_t bytes = server.bytesReceived() - before;
  EXPECT_EQ(bytes, kFrames * (8 + announce.size()));
  EXPECT_GE(seconds, static_cast<double>(bytes) / kRate);
}

}  // namespace
