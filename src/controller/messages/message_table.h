#pragma once
// The message texts of the public status codes, in four languages. The texts
// live in resources/messages_<lang>.txt and are compiled into the library.
#include <cstddef>
#include <span>
#include <string>

namespace vx::controller {

// The resource language ids the tables were made for.
enum class MessageLanguage : int {
  kEnglish = 9,
  kFrench = 12,
  kItalian = 16,
  kGerman = 0x407,
};

inline constexpr MessageLanguage kMessageLanguages[] = {
    MessageLanguage::kEnglish, MessageLanguage::kFrench, MessageLanguage::kItalian,
    MessageLanguage::kGerman};

struct MessageEntry {
  int id;  // 1000 + n for public code -n
  const char16_t* text;
};

// The message string id of a public status code: 1000 - code.
constexpr int MessageIdOfStatus(int status) { return 1000 - status; }

// The language the calling thread's user interface asks for, if it is one of
// ours; English otherwise.
MessageLanguage ThreadMessageLanguage();

// One language's table, sorted by id.
std::span<const MessageEntry> MessageTable(MessageLanguage language);

// String `id` of `language`, null when the table has no such string.
const char16_t* MessageString(MessageLanguage language, int id);

// The text VXControlGetErrorString gives for a public status code: the
// message of the thread's language, or "Error <code> occured." when the code
// has none.
std::u16string StatusMessage(int publicStatus);

}  // namespace vx::controller
