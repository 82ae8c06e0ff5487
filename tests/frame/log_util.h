#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace logtest {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the time and thread id at the start of each line, which change
// from run to run.
inline std::string MaskTimes(const std::string& text) {
  static const std::regex prefix("(^|\n)[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3} - Thread 0x[0-9A-F]{8} - ");
  return std::regex_replace(text, prefix, "$1hh:mm:ss:mmm - Thread 0xTTTTTTTT - ");
}

inline std::filesystem::path Golden(const std::string& name) {
  return std::filesystem::path(VX_TEST_DATA_DIR) / "frame" / name;
}

// A fresh empty folder below the system's temporary folder.
class TempDir {
 public:
  explicit TempDir(const std::string& name) {
    path_ = std::filesystem::temp_directory_path() /
            ("vx_" + name + "_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace logtest
