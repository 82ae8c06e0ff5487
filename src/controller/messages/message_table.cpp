/*
 * Looks up the message text for a public status code in one of four embedded tables. The table is
 * chosen from the calling thread's preferred UI languages, and the entry is found by binary search
 * on its id. When no entry exists, an untranslated English text with the number is built instead.
 */
#include "controller/messages/message_table.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui_language.h"
#include "platform/utf16.h"

namespace vx::controller {

// Defined in the source generated from resources/messages_*.txt.
std::span<const MessageEntry> EmbeddedMessages(MessageLanguage language);

// The preferred languages are tried in order and the first one with a table wins. Only exact
// two-letter entries match, so a list with no match, or an empty list, gives English.
MessageLanguage ThreadMessageLanguage() {
  for (const std::string& lang : platform::PreferredUiLanguages()) {
    if (lang == "en") return MessageLanguage::kEnglish;
    if (lang == "fr") return MessageLanguage::kFrench;
    if (lang == "it") return MessageLanguage::kItalian;
    if (lang == "de") return MessageLanguage::kGerman;
  }
  return MessageLanguage::kEnglish;
}

std::span<const MessageEntry> MessageTable(MessageLanguage language) {
  return EmbeddedMessages(language);
}

const char16_t* MessageString(MessageLanguage language, int id) {
  const auto table = MessageTable(language);
  // lower_bound needs each table sorted by ascending id. It yields the first entry whose id is at
  // least the key, so the equality test below rejects ids that fall in a gap.
  const auto it = std::lower_bound(table.begin(), table.end(), id,
                                   [](const MessageEntry& e, int key) { return e.id < key; });
  return it != table.end() && it->id == id ? it->text : nullptr;
}

std::u16string StatusMessage(int publicStatus) {
  // Example: status -26 becomes id 1026 in the thread's table.
  if (const char16_t* text = MessageString(ThreadMessageLanguage(), MessageIdOfStatus(publicStatus)))
    return text;
  char buf[32];
  // The 32-byte buffer holds this text for any int value, including the most negative one.
  std::snprintf(buf, sizeof buf, "Error %d occured.", publicStatus);
  return platform::ToUtf16(buf);
}

}  // namespace vx::controller
