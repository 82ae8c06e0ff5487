#pragma once
#include <cstddef>
#include <cstdint>

namespace vx::platform::crypto {

// Cryptographically strong random bytes; false when the generator fails.
bool RandomBytes(uint8_t* out, size_t size);

}  // namespace vx::platform::crypto
