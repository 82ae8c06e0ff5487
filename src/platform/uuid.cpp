#include "platform/uuid.h"

#include <uuid/uuid.h>

#include <algorithm>

namespace vx::platform {

UuidKind CreateSequentialUuid(Uuid* out) {
  uuid_t raw;
  // uuid_generate_time_safe reports -1 when the time-based value could not be
  // made safely unique across processes; the value is still unique locally.
  const int safe = uuid_generate_time_safe(raw);
  std::copy(std::begin(raw), std::end(raw), out->bytes.begin());
  return safe == 0 ? UuidKind::Unique : UuidKind::LocalOnly;
}

bool IsNil(const Uuid& id) {
  return std::all_of(id.bytes.begin(), id.bytes.end(), [](uint8_t b) { return b == 0; });
}

std::string UuidToString(const Uuid& id) {
  uuid_t raw;
  std::copy(id.bytes.begin(), id.bytes.end(), raw);
  char text[37];
  uuid_unparse_lower(raw, text);
  return text;
}

std::optional<Uuid> UuidFromString(std::string_view text) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return std::nullopt;
  const std::string copy(text);
  uuid_t raw;
  if (uuid_parse(copy.c_str(), raw) != 0) return std::nullopt;
  Uuid id;
  std::copy(std::begin(raw), std::end(raw), id.bytes.begin());
  return id;
}

}  // namespace vx::platform
