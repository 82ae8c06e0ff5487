// Reading points out of the capture slots: the block chain, the read
// position, the shared new-points signal and the argument checks.
#include "sign_fixture.h"

namespace vx::commands::test {
namespace {

class ReadersTest : public ScriptedPadTest {
 protected:
  void Fill(int slot, uint32_t n) {
    std::lock_guard g(pad_->link.capturelock);
    vx::link::CaptureSlot& s = pad_->link.slots[slot];
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_TRUE(s.AppendPoint({static_cast<uint16_t>(i), static_cast<uint16_t>(i >> 16), 7, {0, 0}, i * 2}));
    }
  }
  std::pair<uint32_t, uint32_t> Counts(int slot) {
    uint32_t unread = 0, written = 0;
    EXPECT_EQ(APIGetReadPoints(index_, &unread, &written, slot), 0);
    return {unread, written};
  }
};

// Reads across the 15000-point blocks land on the right points; the new
// points signal stays while any slot has unread points.
TEST_F(ReadersTest, BlocksReadPositionAndSignal) {
  StartScripted(32, 1, 12);  // Bryla: slots 0..9
  Fill(0, 15010);
  Fill(2, 3);
  newPoints_.Set();

  std::vector<SignaturePoint> buf(14995);
  uint32_t count = 14995;
  ASSERT_EQ(APIGetSignatureData(index_, buf.data(), &count, true, 0), 0);
  ASSERT_EQ(count, 14995u);
  EXPECT_EQ(Counts(0), std::make_pair(15u, 15010u));

  count = 100;  // more than there is: lowered to the 15 left
  buf.assign(100, SignaturePoint{});
  ASSERT_EQ(APIGetSignatureData(index_, buf.data(), &count, true, 0), 0);
  ASSERT_EQ(count, 15u);
  for (uint32_t i = 0; i < 15; ++i) {
    EXPECT_EQ(buf[i].x, static_cast<uint16_t>(14995 + i));
    EXPECT_EQ(buf[i].time, (14995 + i) * 2);
  }
  EXPECT_EQ(buf[15].time, 0u) << "nothing beyond the count";
  EXPECT_EQ(Counts(0), std::make_pair(0u, 15010u));
  EXPECT_TRUE(newPoints_.IsSet()) << "slot 2 still has points";

  count = 3;
  ASSERT_EQ(APIGetSignatureData(index_, buf.data(), &count, false, 2), 0);
  EXPECT_TRUE(newPoints_.IsSet()) << "peeking takes nothing";
  ASSERT_EQ(APIGetSignatureData(index_, buf.data(), &count, true, 2), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_FALSE(newPoints_.IsSet());

  // Nothing left, or nothing asked for: 0 and no point touched.
  for (uint32_t want : {0u, 5u}) {
    count = want;
    buf[0].x = 0xABCD;
    ASSERT_EQ(APIGetSignatureData(index_, buf.data(), &count, true, 0), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buf[0].x, 0xABCD);
  }
}

TEST_F(ReadersTest, ArgumentsAndMissingBlock) {
  StartScripted(12, 2, 20);
  Fill(0, 10);
  SignaturePoint p[4];
  uint32_t count = 4, unread = 0, written = 0;
  struct Case {
    const char* what;
    int status;
    int got;
  };
  const Case cases[] = {
      {"no buffer", kStatusNullPointer, APIGetSignatureData(index_, nullptr, &count, true, 0)},
      {"no count", kStatusNullPointer, APIGetSignatureData(index_, p, nullptr, true, 0)},
      {"slot 1 on a Morva", kStatusInvalidArgument, APIGetSignatureData(index_, p, &count, true, 1)},
      {"negative slot", kStatusInvalidArgument, APIGetReadPoints(index_, &unread, &written, -1)},
      {"no unread count", kStatusNullPointer, APIGetReadPoints(index_, nullptr, &written, 0)},
      {"no written count", kStatusNullPointer, APIGetReadPoints(index_, &unread, nullptr, 0)},
      {"unknown pad", kStatusNoSuchPad, APIGetReadPoints(index_ + 1, &unread, &written, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.status) << c.what;

  // A count that promises more than the chain holds.
  pad_->link.slots[0].pointcount = 15005;
  count = 4;
  pad_->link.slots[0].readcount = 15001;
  EXPECT_EQ(APIGetSignatureData(index_, p, &count, true, 0), kStatusSystemResource);
  EXPECT_EQ(pad_->link.slots[0].readcount, 15001u) << "nothing consumed";
  pad_->link.slots[0].pointcount = 10;
  pad_->link.slots[0].readcount = 0;

  ClosePadComm(pad_);
  EXPECT_EQ(APIGetReadPoints(index_, &unread, &written, 0), kStatusNotOpen);
}

}  // namespace
}  // namespace vx::commands::test
