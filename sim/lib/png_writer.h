// Minimal PNG output for screenshots of the virtual pad's screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxsim {

// Encodes 8-bit RGB pixels (width * height * 3 bytes, row by row) as PNG
// into `png`; `fast` trades size for speed (live frames).
bool EncodePngRgb(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb, std::vector<uint8_t>& png,
                  bool fast, std::string* error);

// Writes 8-bit RGB pixels (width * height * 3 bytes, row by row).
bool WritePngRgb(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                 std::string* error);

}  // namespace vxsim
