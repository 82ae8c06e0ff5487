#pragma once
#include <cstddef>

namespace vx::platform {

// Overwrites memory with zeros in a way the compiler cannot drop (for
// passwords and keys that must not stay behind).
void SecureWipe(void* data, size_t size);

// Wipes a contiguous container's bytes when it goes out of scope.
template <typename Container>
class WipeOnExit {
 public:
  explicit WipeOnExit(Container& container) : container_(container) {}
  ~WipeOnExit() { SecureWipe(container_.data(), container_.size() * sizeof(*container_.data())); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  Container& container_;
};

}  // namespace vx::platform
