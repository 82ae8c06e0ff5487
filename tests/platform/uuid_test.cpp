/*
 * Tests UUID helpers: CreateSequentialUuid fills distinct time-based identifiers, and UuidToString
 * writes the 36-character lowercase hyphenated form. UuidFromString parses that form, also upper
 * case inside braces, and rejects a short string or a non-hex digit.
 */
#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace vx::platform;

TEST(Uuid, SequentialUuidsAreDistinctTimeBasedAndRoundTrip) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    Uuid id;
    CreateSequentialUuid(&id);
    EXPECT_FALSE(IsNil(id));
    // The version is the high nibble of byte 6.
    EXPECT_EQ(id.bytes[6] >> 4, 1) << "version 1 (time-based)";
    const std::string text = UuidToString(id);
    EXPECT_EQ(text.size(), 36u);
    EXPECT_EQ(UuidFromString(text), id);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, TextForms) {
  const auto id = UuidFromString("{3F9A62D4-1B7C-4E85-A0D3-6C2E91B47F08}");
  ASSERT_TRUE(id);
  EXPECT_EQ(UuidToString(*id), "3f9a62d4-1b7c-4e85-a0d3-6c2e91b47f08");
  EXPECT_EQ(id->bytes[0], 0x3F);
  EXPECT_FALSE(UuidFromString("3f9a62d4-1b7c-4e85-a0d3-6c2e91b47f0"));
  EXPECT_FALSE(UuidFromString("zf9a62d4-1b7c-4e85-a0d3-6c2e91b47f08"));
  EXPECT_TRUE(IsNil(Uuid{}));
}

}  // namespace
