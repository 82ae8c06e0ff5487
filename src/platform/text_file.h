#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace vx::platform {

// Reads a whole configuration text file as UTF-8. A UTF-8 byte-order mark is
// dropped; a file starting with a UTF-16LE mark (as Windows editors and
// regedit write them) is converted. None when the file cannot be read.
std::optional<std::string> ReadTextFile(const std::filesystem::path& path);

}  // namespace vx::platform
