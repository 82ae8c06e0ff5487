#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx::platform {

// A UUID as 16 bytes in the order of its text form (RFC 4122), which is how
// it is stored in descriptors and shared blocks.
struct Uuid {
  std::array<uint8_t, 16> bytes{};
  friend bool operator==(const Uuid&, const Uuid&) = default;
};

enum class UuidKind {
  Unique,     // globally unique
  LocalOnly,  // unique on this machine only (no clock daemon); still usable
};

// UuidCreateSequential: a time-based UUID from libuuid (uuid_generate_time).
UuidKind CreateSequentialUuid(Uuid* out);

bool IsNil(const Uuid& id);
// UuidToString: 36 lower-case hexadecimal characters with hyphens.
std::string UuidToString(const Uuid& id);
// The standard text, with or without braces; none when it is not a UUID.
std::optional<Uuid> UuidFromString(std::string_view text);

}  // namespace vx::platform
