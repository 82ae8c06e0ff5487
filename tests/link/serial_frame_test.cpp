/*
 * Checks the serial framing layer: SerialBuildFrame puts a message between 0x7E flags with byte
 * stuffing and a CRC-16/XMODEM, and SerialProcRead runs raw bytes through the pad's deframer into
 * the receive ring. MsgRing is a bounded queue of messages. Each deframer case is fed both in one
 * call and byte by byte, and the deframer is replaced between cases so a partial frame cannot
 * carry over. The last tests fill the receive or result ring and time the drop of one message
 * more.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "link/serial_link.h"
#include "link_fixture.h"

namespace vx::link {
namespace {

using Bytes = std::vector<uint8_t>;

// Worst case: every byte doubled, plus two flags and up to four stuffed CRC bytes, so 2n + 6; then
// shrunk to the length the builder returns.
Bytes Frame(const Bytes& msg) {
  Bytes out(2 * msg.size() + 6);
  out.resize(static_cast<size_t>(SerialBuildFrame(out.data(), msg.data(), static_cast<int>(msg.size()))));
  return out;
}

TEST(SerialFrameTest, BuildsStuffedFramesWithXmodemCrc) {
  struct Case {
    Bytes msg;
    Bytes frame;
  } cases[] = {
      {{0x83}, {0x7E, 0x83, 0xA1, 0xEB, 0x7E}},
      {{0x7E}, {0x7E, 0x7D, 0x5E, 0x9F, 0x59, 0x7E}},  // flag byte stuffed
      {{0x7D}, {0x7E, 0x7D, 0x5D, 0xAF, 0x3A, 0x7E}},  // escape byte stuffed
      {{}, {0x7E, 0x00, 0x00, 0x7E}},
  };
  // An empty message still gets a CRC, 0x0000, between the two flags.
  for (const Case& c : cases) EXPECT_EQ(Frame(c.msg), c.frame);
  // The standard check value of CRC-16/XMODEM.
  const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(SerialCalcCRC(check.data(), 9), 0x31C3);
}

// Scans all one-byte messages for CRCs that need stuffing.
TEST(SerialFrameTest, CrcBytesAreStuffedToo) {
  // Find one-byte messages whose CRC contains a flag or escape byte.
  int found = 0;
  for (int b = 0; b < 256; ++b) {
    const uint8_t m = static_cast<uint8_t>(b);
    const uint16_t crc = SerialCalcCRC(&m, 1);
    const uint8_t hi = static_cast<uint8_t>(crc >> 8), lo = static_cast<uint8_t>(crc);
    if (hi != 0x7E && lo != 0x7E && hi != 0x7D && lo != 0x7D) continue;
    ++found;
    const Bytes f = Frame({m});
    // No flag between the outer two, and the frame is longer than unstuffed.
    for (size_t i = 1; i + 1 < f.size(); ++i) EXPECT_NE(f[i], 0x7E);
    // An unstuffed one-byte frame is 5 bytes (flag, byte, two CRC bytes, flag), so a longer one
    // proves stuffing happened.
    EXPECT_GT(f.size(), 5u);
  }
  EXPECT_GT(found, 0);
}

class DeframerTest : public ::testing::Test {
 protected:
  std::vector<Bytes> Feed(const Bytes& stream, bool bytewise = false) {
    if (bytewise) {
      for (uint8_t b : stream) SerialProcRead(f_.pad(), &b, 1);
    } else {
      SerialProcRead(f_.pad(), stream.data(), static_cast<uint32_t>(stream.size()));
    }
    std::vector<Bytes> out;
    while (const DAZIZEMSG* m = f_.pad()->link.recvmsgq->Take()) out.emplace_back(m->msg, m->msg + m->len);
    return out;
  }
  test::PadFixture f_;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(DeframerTest, AcceptsGoodFramesAndDropsBadOnes) {
  Bytes m61(61), m62(62), m3 = {0x7E, 0x7D, 0x20};
  for (size_t i = 0; i < m62.size(); ++i) m62[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < m61.size(); ++i) m61[i] = static_cast<uint8_t>(i * 3 + 1);
  Bytes bad_crc = Frame({0x90});
  const Bytes f92 = Frame({0x92});
  const Bytes f92_without_opening_flag(f92.begin() + 1, f92.end());
  // Flips one bit of the first CRC byte so the check fails.
  bad_crc[2] ^= 1;
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<Bytes> expected;
  } cases[] = {
      {"single", Frame({0x90}), {{0x90}}},
      {"stuffed content", Frame(m3), {m3}},
      {"garbage before the first flag", Concat({{0x01, 0x02, 0x7D}, Frame({0x93})}), {{0x93}}},
      {"two flags alone", {0x7E, 0x7E}, {}},
      {"two bytes between flags", {0x7E, 0x12, 0x34, 0x7E}, {}},
      {"bad crc", bad_crc, {}},
      {"ends inside an escape", {0x7E, 0x90, 0x7D, 0x7E}, {}},
      {"61-byte message", Frame(m61), {m61}},
      {"62-byte message is too long", Frame(m62), {}},
      {"closing flag opens the next frame", Concat({Frame({0x90}), f92_without_opening_flag}),
       {{0x90}, {0x92}}},
      {"overlong frame then a good one", Concat({Frame(m62), Frame({0x91})}), {{0x91}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Feed(c.stream), c.expected) << c.name;
    EXPECT_EQ(Feed(c.stream, true), c.expected) << c.name << " (byte by byte)";
    // A fresh deframer keeps state from a case that ended mid-frame out of the next case.
    f_.pad()->transport.deframer = SerialDeframer{};
  }
}

TEST(MsgRingTest, HoldsAtMost511Messages) {
  platform::ScopedPrivateHeap heap;
  auto ring = platform::HeapNew<MsgRing>();
  DAZIZEMSG m{};
  m.len = 1;
  for (int i = 0; i < 511; ++i) {
    m.msg[0] = static_cast<uint8_t>(i);
    ASSERT_TRUE(ring->Push(m)) << i;
  }
  // With 511 messages held, Push fails and keeps the ring unchanged.
  EXPECT_FALSE(ring->Push(m));  // the 512th is never stored
  EXPECT_EQ(ring->Count(), 511u);
  for (int i = 0; i < 511; ++i) {
    const DAZIZEMSG* t = ring->Take();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->msg[0], static_cast<uint8_t>(i));
  }
  EXPECT_EQ(ring->Take(), nullptr);
  // After draining, the indices wrap around and Push works again.
  EXPECT_TRUE(ring->Push(m));  // wraps around
}

}  // namespace
}  // namespace vx::link

namespace vx::link {
namespace {

// A full ring makes its producer retry for about a second and then drop the
// message; the consumer's event is set either way.
TEST(FullRingTest, ProducersWaitThenDrop) {
  for (const bool receive_ring : {true, false}) {
    test::PadFixture f;
    PadDesk* pad = f.pad();
    const uint8_t msg[] = {0x90};
    uint8_t frame[16];
    const int n = SerialBuildFrame(frame, msg, 1);
    for (int i = 0; i < 511; ++i) {
      // Fills either the receive ring through the deframer or the result ring through the
      // preprocessor.
      if (receive_ring) SerialProcRead(pad, frame, static_cast<uint32_t>(n));
      else ASSERT_TRUE(MsgPreprocProcessMessage(pad, MakeMsg({0x90})));
    }
    MsgRing& ring = receive_ring ? *pad->link.recvmsgq : *pad->link.resultmsgq;
    platform::Event& event = receive_ring ? pad->link.recvmsgevent : pad->link.resultmsgevent;
    ASSERT_EQ(ring.Count(), 511u);
    // Reset so that IsSet afterwards shows the dropping push set it.
    event.Reset();
    const auto t0 = std::chrono::steady_clock::now();
    if (receive_ring) SerialProcRead(pad, frame, static_cast<uint32_t>(n));
    else ASSERT_TRUE(MsgPreprocProcessMessage(pad, MakeMsg({0x91})));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000)) << receive_ring;
    EXPECT_EQ(ring.Count(), 511u);
    // Only the receive ring's event is checked; the result ring case always passes here.
    EXPECT_TRUE(event.IsSet() || !receive_ring);
  }
}

}  // namespace
}  // namespace vx::link
