#include "platform/hid_report_lengths.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx::platform {
namespace {

using Bytes = std::vector<uint8_t>;

std::optional<HidReportLengths> Parse(const Bytes& d) { return ParseHidReportLengths(d.data(), d.size()); }

TEST(HidReportLengthsTest, UnnumberedReportsGetTheIdByteAddedToo) {
  // Vendor page, 63 bytes in and 63 bytes out, no report ids (the pads).
  const Bytes d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                   0x95, 0x3F, 0x09, 0x01, 0x81, 0x02, 0x95, 0x3F, 0x09, 0x01, 0x91, 0x02, 0xC0};
  const auto l = Parse(d);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->input, 64u);
  EXPECT_EQ(l->output, 64u);
}

TEST(HidReportLengthsTest, LongestNumberedReportAndBitFieldsRoundUp) {
  const Bytes d = {
      0x85, 0x01, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02,  // report 1: 4 bytes in
      0x85, 0x02, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02,  // report 2: 3 bits ...
      0x75, 0x08, 0x95, 0x09, 0x81, 0x02,              // ... and 9 bytes in: 10 bytes
      0x85, 0x03, 0x96, 0x00, 0x01, 0x91, 0x02,        // report 3: 256 bytes out (two-byte count)
  };
  const auto l = Parse(d);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->input, 11u);
  EXPECT_EQ(l->output, 257u);
}

TEST(HidReportLengthsTest, PushAndPopRestoreTheGlobals) {
  const Bytes d = {0x75, 0x08, 0x95, 0x10, 0xA4, 0x95, 0x02, 0x91, 0x02, 0xB4, 0x81, 0x02};
  const auto l = Parse(d);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->output, 3u);
  EXPECT_EQ(l->input, 17u);
}

TEST(HidReportLengthsTest, MalformedDescriptorsAreRefused) {
  EXPECT_FALSE(Parse({0x95}));              // data missing
  EXPECT_FALSE(Parse({0x96, 0x01}));        // two-byte item cut short
  EXPECT_FALSE(Parse({0xB4}));              // Pop without Push
  EXPECT_FALSE(Parse({0xFE, 0x05, 0x00}));  // long item running past the end
  const auto none = Parse({});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->input, 0u);
}

}  // namespace
}  // namespace vx::platform
