#pragma once
#include <cstddef>

namespace vx::platform {

// Overwrites memory with zeros in a way the compiler cannot drop (for
// passwords and keys that must not stay behind).
void SecureWipe(void* data, size_t size);

}  // namespace vx::platform
