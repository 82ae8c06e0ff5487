#pragma once
// Temporary files (GetTempPath / GetTempFileName): a new, empty file with a
// unique name in the temporary directory, made atomically with mkstemp.
#include <string>
#include <utility>

namespace vx::platform {

// The temporary directory: $TMPDIR when it names a directory, else /tmp.
// Returns false (with *sysError = errno) when neither is usable.
bool TempDirectory(std::string* dir, int* sysError);

// Creates "<dir>/<prefix>XXXXXX" (owner read/write only) and returns its
// path; false with *sysError = errno when it cannot be made.
bool CreateTempFile(const std::string& dir, const std::string& prefix, std::string* path, int* sysError);

// Removes the file when destroyed (unless released): a temporary file that
// must not outlive the operation whatever path it leaves by.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
  ~TempFileGuard();
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  const std::string& path() const { return path_; }
  // Keeps the file; returns its path.
  std::string Release() { return std::exchange(path_, std::string()); }

 private:
  std::string path_;
};

}  // namespace vx::platform
