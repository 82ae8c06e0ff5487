#include "platform/utf16.h"

#include <gtest/gtest.h>

using vx::platform::ToUtf16;
using vx::platform::ToUtf8;

TEST(Utf16, RoundTripsBmpAndSupplementaryCharacters) {
  const std::u16string text = u"Grüße ☺ \U0001F58A";
  EXPECT_EQ(ToUtf16(ToUtf8(text)), text);
  EXPECT_EQ(ToUtf8(u"été"), "\xC3\xA9t\xC3\xA9");
}

TEST(Utf16, InvalidInputBecomesReplacementCharacter) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  } cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},        // stray byte
      {"\xC3", u"\uFFFD"},               // truncated at the end
      {"\xC0\xAF", u"\uFFFD\uFFFD"},     // overlong form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf16(c.utf8), c.expected) << c.utf8;
  EXPECT_EQ(ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");  // lone surrogate
}
