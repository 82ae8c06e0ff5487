#pragma once
// The texts that switch pad features off (VXDeviceDisableFeature) and select
// a pad password (VXDeviceSetPassword). The library knows them only by their
// MD5 digests (of the UTF-16LE bytes); the texts are given to integrators
// separately (docs/device-features.md).
#include <cstdint>
#include <string_view>

namespace vx::controller {

// Every feature text and code is this many characters long; a feature list
// is a concatenation of such pieces.
inline constexpr size_t kFeatureCodeChars = 32;

struct FeatureMatch {
  enum Kind { kNone, kClearBit, kQuery } kind = kNone;
  int bit = -1;  // the manufacturing capability bit kClearBit clears
};

// What one piece of a feature list names.
FeatureMatch MatchFeature(std::u16string_view piece);

enum class PasswordKind { kNone, kDevice, kSecureMode };

// Which password a code of 32 characters selects.
PasswordKind MatchPasswordCode(std::u16string_view code);

}  // namespace vx::controller
