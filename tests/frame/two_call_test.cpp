#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "controller/cvxpad_lib.h"

namespace vx::controller {
namespace {

using CopyOut = CVXPad::CopyOut;

// A getter whose operation yields ten known bytes and counts its runs.
class TwoCallTest : public ::testing::Test {
 protected:
  int Call(const char* getter, CopyOut mode, void* buffer, int* size) {
    return pad_.RunTwoCallGetter(getter, buffer, size, mode, [&](TempSlot& slot) {
      ++runs_;
      if (failWith_) return failWith_;
      slot.Fill(kData, sizeof kData);
      return 0;
    });
  }

  static constexpr uint8_t kData[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  CVXPadLib pad_;
  int runs_ = 0;
  int failWith_ = 0;
};

TEST_F(TwoCallTest, StrictAndTruncatingCopyOut) {
  struct Case {
    CopyOut mode;
    int stated;       // size given with the buffer
    int result;
    int sizeAfter;
    int copied;       // bytes that reached the buffer
    bool dataKept;    // a later call still finds the data
  };
  const Case cases[] = {
      {CopyOut::kStrict, 10, 0, 10, 10, false},
      {CopyOut::kStrict, 64, 0, 10, 10, false},  // a larger buffer learns the real size
      {CopyOut::kStrict, 9, -3, 10, 0, true},
      {CopyOut::kStrict, 0, -3, 10, 0, true},
      {CopyOut::kStrict, -4, -3, 10, 0, true},
      {CopyOut::kTruncating, 10, 0, 10, 10, false},
      {CopyOut::kTruncating, 9, 0, 9, 9, false},
      {CopyOut::kTruncating, 0, -3, 10, 0, true},
      {CopyOut::kTruncating, -4, -3, 10, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.mode == CopyOut::kStrict ? "strict " : "truncating ") << c.stated);
    runs_ = 0;
    const char* getter = c.mode == CopyOut::kStrict ? "VXSignatureGetSignData()" : "VXRSAGetEncryptionCertId()";
    int size = 0;
    ASSERT_EQ(Call(getter, c.mode, nullptr, &size), 0);
    ASSERT_EQ(size, 10);

    std::vector<uint8_t> buf(64, 0xEE);
    size = c.stated;
    EXPECT_EQ(Call(getter, c.mode, buf.data(), &size), c.result);
    EXPECT_EQ(size, c.sizeAfter);
    EXPECT_EQ(std::memcmp(buf.data(), kData, static_cast<size_t>(c.copied)), 0);
    EXPECT_EQ(buf[static_cast<size_t>(c.copied)], 0xEE) << "wrote past what it delivered";

    // A retry with the right size gets the data the first call computed.
    size = 10;
    std::vector<uint8_t> again(10, 0);
    const int retry = Call(getter, c.mode, again.data(), &size);
    if (c.dataKept) {
      EXPECT_EQ(retry, 0);
      EXPECT_EQ(std::memcmp(again.data(), kData, 10), 0);
      EXPECT_EQ(runs_, 1);
    } else {
      EXPECT_EQ(runs_, 2);  // the slot was empty: the operation ran again
      Call(getter, c.mode, again.data(), &size);  // leave it empty for the next case
    }
  }
}

TEST_F(TwoCallTest, FullSlotReportsItsSizeWithoutRunningAgain) {
  int size = 0;
  ASSERT_EQ(Call("VXSignatureGetIsoData()", CopyOut::kStrict, nullptr, &size), 0);
  ASSERT_EQ(Call("VXSignatureGetIsoData()", CopyOut::kStrict, nullptr, &size), 0);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(runs_, 1);
}

TEST_F(TwoCallTest, FailuresLeaveTheSlotEmpty) {
  int size = 0;
  EXPECT_EQ(Call("VXSignatureGetIsoData()", CopyOut::kStrict, nullptr, nullptr), -1);
  EXPECT_EQ(Call("NoSuchGetter()", CopyOut::kStrict, nullptr, &size), -19);
  EXPECT_EQ(runs_, 0);

  failWith_ = -117;  // a controller code: the caller sees -17
  EXPECT_EQ(Call("VXSignatureGetIsoData()", CopyOut::kStrict, nullptr, &size), -17);
  EXPECT_EQ(pad_.LastResult(), -117);  // the value as logged
  failWith_ = 0;
  ASSERT_EQ(Call("VXSignatureGetIsoData()", CopyOut::kStrict, nullptr, &size), 0);
  EXPECT_EQ(runs_, 2);
}

TEST_F(TwoCallTest, CopyTempDataChecksItsArguments) {
  TempSlot slot;
  uint8_t buf[4];
  int size = 4;
  EXPECT_EQ(pad_.CopyTempData(&slot, buf, &size, CopyOut::kStrict), -19);  // empty
  slot.Fill(kData, 0);
  EXPECT_EQ(pad_.CopyTempData(&slot, nullptr, &size, CopyOut::kStrict), -1);
  EXPECT_EQ(pad_.CopyTempData(&slot, buf, nullptr, CopyOut::kStrict), -1);
  EXPECT_EQ(pad_.CopyTempData(&slot, buf, &size, CopyOut::kStrict), -19);  // a block of no bytes
}

TEST(TempData, EqualNeighboursDisableEveryLookup) {
  TempData good({"A()", "B()", "A()"});
  EXPECT_NE(good.Find("A()"), nullptr);
  EXPECT_NE(good.Find("B()"), nullptr);
  TempData bad({"A()", "B()", "B()"});
  EXPECT_EQ(bad.Find("A()"), nullptr);
  TempData standard;
  for (const std::string& name : TempData::DefaultNames()) EXPECT_NE(standard.Find(name), nullptr) << name;
  EXPECT_EQ(TempData::DefaultNames().size(), 13u);
}

}  // namespace
}  // namespace vx::controller
