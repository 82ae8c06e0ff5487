#pragma once
#include <cstdio>
#include <memory>
#include <string>

namespace vx::platform {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` for appending, shared for reading but denying other writers:
// an exclusive advisory lock (flock) stands in for the Windows share mode, so
// a second writer (another process, or another open in this one) is refused.
// On failure returns null and stores the errno in *error; a file held by
// another writer gives EACCES (13), like a Windows sharing violation.
FilePtr OpenAppendDenyWriters(const std::string& path, int* error);

}  // namespace vx::platform
