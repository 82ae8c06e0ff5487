/*
 * Reads a file's bytes in binary mode and normalises them to UTF-8 according to a leading
 * byte-order mark.
 */
#include "platform/text_file.h"

#include <fstream>
#include <iterator>

#include "platform/utf16.h"

namespace vx::platform {

std::optional<std::string> ReadTextFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() marks a read error; reaching end of file alone is not a failure.
  if (in.bad()) return std::nullopt;
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string wide;
    wide.reserve((bytes.size() - 2) / 2);
    // Code units are read little-endian in pairs after the mark; an odd trailing byte is dropped,
    // so five bytes after the mark give two units.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return ToUtf8(wide);
  }
  // Without a recognised mark the bytes are returned as they are.
  return bytes;
}

}  // namespace vx::platform
