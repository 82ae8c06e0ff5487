/*
 * Checks the per-language message tables. Every language must hold the same 61 ids, each with
 * non-empty text that MessageString finds again. The French, Italian and German tables must share
 * no text with English. Ids outside the set must look up as null.
 */
#include <gtest/gtest.h>

#include <set>

#include "controller/messages/message_table.h"

namespace vx::controller {
namespace {

std::set<int> Ids(MessageLanguage language) {
  std::set<int> ids;
  for (const MessageEntry& e : MessageTable(language)) ids.insert(e.id);
  return ids;
}

TEST(MessageTable, EveryLanguageHoldsTheSameSixtyOneIds) {
  std::set<int> expected;
  auto add = [&](int from, int to) {
    // Each range adds the ids 1000+from to 1000+to.
    for (int n = from; n <= to; ++n) expected.insert(1000 + n);
  };
  add(1, 1);
  add(3, 9);
  add(12, 15);
  add(17, 22);
  add(24, 48);
  add(81, 95);
  add(97, 99);
  // The ranges hold 1+7+4+6+25+15+3 = 61 ids.
  ASSERT_EQ(expected.size(), 61u);
  for (MessageLanguage language : kMessageLanguages) {
    EXPECT_EQ(Ids(language), expected) << static_cast<int>(language);
    for (const MessageEntry& e : MessageTable(language)) {
      EXPECT_NE(std::u16string(e.text), u"") << e.id;
      // The entry's text is compared with the lookup result for the same language and id.
      EXPECT_EQ(MessageString(language, e.id), e.text);
    }
  }
}

TEST(MessageTable, TranslationsDifferFromEnglish) {
  // Guards against a table copied from English and never translated; names
  // such as "VXPdfLib18.dll" may of course stay.
  for (MessageLanguage language : {MessageLanguage::kFrench, MessageLanguage::kItalian,
                                   MessageLanguage::kGerman}) {
    int same = 0;
    for (const MessageEntry& e : MessageTable(language))
      if (std::u16string(e.text) == MessageString(MessageLanguage::kEnglish, e.id)) ++same;
    EXPECT_EQ(same, 0) << static_cast<int>(language);
  }
}

TEST(MessageTable, MissingStringsAreNull) {
  // 1000, 1002, 1010, 1049, 1096 and 1100 fall in gaps of the id set, and 0 and -1 lie below it.
  for (int id : {1000, 1002, 1010, 1049, 1096, 1100, 0, -1})
    EXPECT_EQ(MessageString(MessageLanguage::kGerman, id), nullptr) << id;
}

}  // namespace
}  // namespace vx::controller
