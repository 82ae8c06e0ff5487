#pragma once
#include <string>
#include <string_view>

#include "core/pad_list.h"

// Helpers the enumeration classes share.
namespace vx::core {

// A zero-terminated wide string as a view.
inline std::u16string_view WideView(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// Number of entries of a null-terminated list.
size_t ListLength(const char16_t* const* list);

// The list holds exactly `name` (whole names compared, case included).
bool ListHolds(const char16_t* const* list, std::u16string_view name);

// Puts `text` into a fixed wide field, cut to leave its terminating zero.
void SetWideField(char16_t* field, size_t size, std::u16string_view text);

// Adds an accepted candidate to the list, or with `refresh` puts it in place
// of the listed descriptor with the same pad id.
void KeepCandidate(PadDeskPtr pad, int refresh);

}  // namespace vx::core
