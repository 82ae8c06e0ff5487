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

TEST(Utf16, Utf8PrefixNeverEndsInsideACharacter) {
  using vx::platform::Utf8Prefix;
  // "Grö" + "ß" + "e" + a four-byte character: bytes 1..3 ASCII, ö 2 bytes,
  // ß 2 bytes, e, then U+1F58A in 4 bytes.
  const std::string text = "Gr\xC3\xB6\xC3\x9F" "e\xF0\x9F\x96\x8A";
  const struct {
    size_t limit;
    std::string_view want;
  } cases[] = {
      {0, ""},        {2, "Gr"},         {3, "Gr"},                  {4, "Gr\xC3\xB6"},
      {5, "Gr\xC3\xB6"}, {6, "Gr\xC3\xB6\xC3\x9F"}, {7, "Gr\xC3\xB6\xC3\x9F" "e"},
      {10, "Gr\xC3\xB6\xC3\x9F" "e"}, {11, text},  {40, text},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8Prefix(text, c.limit), c.want) << c.limit;
}
