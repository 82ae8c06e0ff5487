/*
 * Small helpers that the pad enumeration classes share, for null-terminated wide-string lists,
 * fixed wide fields and adding to the list.
 */
#include "core/enumerate_list.h"

#include <algorithm>

namespace vx::core {

size_t ListLength(const char16_t* const* list) {
  size_t n = 0;
  while (list && list[n]) ++n;
  return n;
}

bool ListHolds(const char16_t* const* list, std::u16string_view name) {
  for (size_t i = 0; list && list[i]; ++i) {
    if (WideView(list[i]) == name) return true;
  }
  return false;
}

void SetWideField(char16_t* field, size_t size, std::u16string_view text) {
  std::fill(field, field + size, u'\0');
  // size must be at least 1; a 4-character field given "COM12" receives "COM" and its zero.
  std::copy_n(text.begin(), std::min(text.size(), size - 1), field);
}

void KeepCandidate(PadDeskPtr pad, int refresh) {
  if (refresh) {
    ReplacePadDesk(std::move(pad));
  } else {
    AddPadList(std::move(pad));
  }
}

}  // namespace vx::core
