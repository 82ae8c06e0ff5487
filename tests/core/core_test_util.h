/*
 * Helpers shared by the core tests. They cover scoped environment changes, per-test temporary
 * directories, whole-file reads and writes, the name of the day's API log, and access to the
 * current configuration record. EnvGuard and TempDir undo their effects in their destructors, so a
 * test that fails midway still restores the environment and removes its files.
 */
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/config_record.h"
#include "platform/local_time.h"
#include "platform/utf16.h"

namespace vx::core::testing {

// Sets or clears environment variables for one test and restores them.
class EnvGuard {
 public:
  void Set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    // The old value is copied now, because a later setenv may invalidate the pointer that getenv
    // returned.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvGuard() {
    // Reverse order: for a name set twice, the value saved first is restored last and wins, giving
    // back the value from before the guard.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh directory per test, removed afterwards.
class TempDir {
 public:
  explicit TempDir(const std::string& tag)
      : path_(std::filesystem::temp_directory_path() / ("vxcore-" + tag + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  // Creates missing parent directories first; the stream is a temporary, so it is flushed and
  // closed at the end of the statement.
  std::ofstream(path, std::ios::binary) << text;
}

// Today's command layer log in `dir`, with "$n" before ".log" when n > 0.
inline std::filesystem::path TodaysLog(const std::filesystem::path& dir, int retry = 0) {
  // For retry 1 the name becomes VXPad-YYYYMMDD$1.log, and retry 0 gives VXPad-YYYYMMDD.log, from
  // the local date.
  const platform::LocalTime t = platform::Now();
  char name[40];
  std::snprintf(name, sizeof name, "VXPad-%04d%02d%02d", t.year, t.month, t.day);
  return dir / (std::string(name) + (retry ? "$" + std::to_string(retry) : "") + ".log");
}

// A full record with the current values, for changing a few of them.
inline ApiConfig CurrentRecord() {
  ApiConfig* rec = nullptr;
  // Asks for kConfigVersion, the newest layout, so every word of the copy is filled.
  APIGetConfig(&rec, kConfigVersion);
  return *rec;
}

inline void SetLogDir(ApiConfig& c, const std::filesystem::path& dir) {
  const std::u16string wide = platform::ToUtf16(dir.string());
  // Zeroes the whole array first, so the copied path ends with a terminator and no part of an
  // older, longer path stays behind.
  std::fill(std::begin(c.logdir), std::end(c.logdir), u'\0');
  std::copy(wide.begin(), wide.end(), c.logdir);
}

}  // namespace vx::core::testing
