#pragma once
// The 56-byte Blowfish key of format-10 SignData containers. A setting whose
// default is the library's own key, held masked in the library: the file
// named by the environment variable VXPAD_SIGDATA_KEY_FILE, else
// /etc/vxpad/sigdata.key when that file exists, replaces it (112
// hexadecimal digits on one line). A configured file that cannot be used is
// an error, never a silent return to the library's key.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace vx::sigdata {

inline constexpr size_t kSignDataKeySize = 56;
inline constexpr const char* kSignDataKeyEnv = "VXPAD_SIGDATA_KEY_FILE";
inline constexpr const char* kSignDataKeySystemPath = "/etc/vxpad/sigdata.key";

// The key file in force, or empty when the library's own key is.
std::string SignDataKeyPath();

// Calls use() with the key, unmasked into a local buffer that is wiped when
// use() returns or throws. Returns 0, or -19 when a configured key file
// cannot be read or holds no valid key (use() is then not called, and
// *why, when given, names the file and the reason). Exceptions from use()
// propagate.
int WithSignDataKey(const std::function<void(std::span<const uint8_t>)>& use, std::string* why = nullptr);

}  // namespace vx::sigdata
