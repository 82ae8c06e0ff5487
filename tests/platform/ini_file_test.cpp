/*
 * Checks IniFile::Parse lookups and ReadProfileString. Section and key names match regardless of
 * case and surrounding spaces, and values are trimmed, with surrounding quotes removed. The first
 * occurrence of a key wins, a repeated section name adds to the same section, and lines without
 * '=' give no key. ReadProfileString reads UTF-8 or UTF-16 files with a byte order mark. It
 * returns the default for a missing key or file and cuts values to fit the given size.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using vx::platform::IniFile;
using vx::platform::ReadProfileString;

class TempFile {
 public:
  // The bytes are written in binary mode so byte order marks, zero bytes and \r\n reach the file
  // unchanged; the destructor deletes it.
  TempFile(const std::string& name, const std::string& bytes)
      : path_(std::filesystem::temp_directory_path() / name) {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Mixes \n and \r\n line ends and starts with a ';' comment line, so both line endings and
// comments are exercised.
constexpr const char* kIni =
    "; settings\n"
    "[Option]\r\n"
    "  BufferSize = 4096  \r\n"
    "LogVXPad=Yes\n"
    "Quoted=\"  padded  \"\n"
    "Empty=\n"
    "BufferSize=1\n"            // the first occurrence wins
    "NoEquals\n"
    "[ other ]\n"
    "BufferSize=7\n"
    "[option]\n"
    "Late=second section of the same name\n";

TEST(IniFile, LookupFollowsProfileStringRules) {
  const IniFile ini = IniFile::Parse(kIni);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;  // null: missing
  } cases[] = {
      {"Option", "BufferSize", "4096"},
      {"OPTION", "buffersize", "4096"},
      {"Option", "LogVXPad", "Yes"},
      {"Option", "Quoted", "  padded  "},
      {"Option", "Empty", ""},
      {"Option", "NoEquals", nullptr},
      {"Option", "Missing", nullptr},
      {"Other", "BufferSize", "7"},
      {"Option", "Late", "second section of the same name"},
      {"Absent", "BufferSize", nullptr},
  };
  for (const Case& c : cases) {
    const auto value = ini.Value(c.section, c.key);
    if (c.expected) {
      ASSERT_TRUE(value) << c.section << "/" << c.key;
      EXPECT_EQ(*value, c.expected) << c.section << "/" << c.key;
    } else {
      EXPECT_FALSE(value) << c.section << "/" << c.key;
    }
  }
}

TEST(IniFile, ReadProfileStringFallsBackAndTruncates) {
  TempFile file("vx_ini_test.ini", std::string("\xEF\xBB\xBF[Option]\nName=caf\xC3\xA9\nLong=abcdefgh\n"));
  EXPECT_EQ(ReadProfileString(u"option", u"NAME", u"ERROR", file.path()), u"caf\u00e9");
  EXPECT_EQ(ReadProfileString(u"Option", u"Other", u"ERROR", file.path()), u"ERROR");
  EXPECT_EQ(ReadProfileString(u"Option", u"Name", u"ERROR", file.path() / "missing"), u"ERROR");
  // With a size of 5, only the 4 characters abcd come back.
  EXPECT_EQ(ReadProfileString(u"Option", u"Long", u"ERROR", file.path(), 5), u"abcd");
}

TEST(IniFile, ReadsUtf16FileWithByteOrderMark) {
  const std::string text = "[Option]\r\nLogging=yes\r\n";
  std::string bytes = "\xFF\xFE";
  // Each ASCII byte followed by a zero byte is its UTF-16 little-endian form, matching the FF FE
  // mark.
  for (char c : text) {
    bytes += c;
    bytes += '\0';
  }
  TempFile file("vx_ini_utf16.ini", bytes);
  EXPECT_EQ(ReadProfileString(u"Option", u"Logging", u"ERROR", file.path()), u"yes");
}

}  // namespace
