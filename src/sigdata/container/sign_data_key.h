#pragma once
// The 56-byte Blowfish key of format-10 SignData containers. It is a setting,
// not part of the code: read at run time from the file named by the
// environment variable VXPAD_SIGDATA_KEY_FILE, else /etc/vxpad/sigdata.key,
// as 112 hexadecimal digits on one line.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace vx::sigdata {

inline constexpr size_t kSignDataKeySize = 56;
inline constexpr const char* kSignDataKeyEnv = "VXPAD_SIGDATA_KEY_FILE";
inline constexpr const char* kSignDataKeyDefaultPath = "/etc/vxpad/sigdata.key";

// The key file currently configured (environment variable or default path).
std::string SignDataKeyPath();

// Calls use() with the key, unmasked into a local buffer that is wiped when
// use() returns or throws. Returns 0, or -19 when no valid key is configured
// (use() is then not called). Exceptions from use() propagate.
int WithSignDataKey(const std::function<void(std::span<const uint8_t>)>& use);

}  // namespace vx::sigdata
