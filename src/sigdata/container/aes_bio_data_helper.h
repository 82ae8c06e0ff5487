#pragma once
// What the SignData builder needs from the pad for format 11: the pad's
// AES-encrypted biometric block and its RSA-wrapped AES key. The controller
// implements it.
#include <cstdint>

namespace vx::sigdata {

// Windows-style result word: 0 success, negative failure. A failing operation
// may also return a negative public status code (-1..-99), which the builder
// passes on unchanged.
using HResult = int32_t;
inline constexpr HResult kHResultOk = 0;
inline constexpr HResult kHResultNotImpl = static_cast<HResult>(0x80004001u);

class IAesBioDataHelper {
 public:
  // Size of the block CreateRsaBioData writes.
  virtual HResult GetBioDataSize(uint32_t* size) = 0;
  // Alternative block writer, used only when CreateRsaBioData answers
  // kHResultNotImpl.
  virtual HResult CreateAesBioData(uint8_t* buffer, uint32_t size) = 0;
  // Writes the version-1 pad block (key length, block length, wrapped key,
  // encrypted block) into buffer of the size GetBioDataSize reported.
  virtual HResult CreateRsaBioData(uint8_t* buffer, uint32_t size) = 0;
  virtual ~IAesBioDataHelper() = default;
};

}  // namespace vx::sigdata
