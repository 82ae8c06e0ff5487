/*
 * Finds a temporary directory and creates uniquely named empty files in it with mkstemp, closing
 * the descriptor at once so only the path is handed back. TempFileGuard deletes that path when
 * destroyed unless Release emptied it first. The directory TempDirectory yields can be passed as
 * the dir of CreateTempFile.
 */
#include "platform/temp_file.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vx::platform {

bool TempDirectory(std::string* dir, int* sysError) {
  struct stat st {};
  const char* env = ::getenv("TMPDIR");
  // TMPDIR counts only when it is set, non-empty and names a directory; anything else falls
  // through to /tmp.
  if (env != nullptr && *env != '\0' && ::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
    *dir = env;
    return true;
  }
  if (::stat("/tmp", &st) == 0 && S_ISDIR(st.st_mode)) {
    *dir = "/tmp";
    return true;
  }
  // errno may still be 0 here (for example when /tmp exists but is not a directory), so ENOENT is
  // used to keep the reported error nonzero.
  if (sysError) *sysError = errno != 0 ? errno : ENOENT;
  return false;
}

bool CreateTempFile(const std::string& dir, const std::string& prefix, std::string* path, int* sysError) {
  std::string name = dir;
  // Adds the separator only when it is missing: "/tmp" and "/tmp/" both give
  // "/tmp/<prefix>XXXXXX", and an empty dir gives "/<prefix>XXXXXX".
  if (name.empty() || name.back() != '/') name += '/';
  name += prefix + "XXXXXX";
  // mkstemp rewrites the six X's in place, so it needs a writable, NUL-terminated copy rather than
  // the string's const data.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = ::mkstemp(buffer.data());
  if (fd < 0) {
    if (sysError) *sysError = errno;
    return false;
  }
  ::close(fd);
  *path = buffer.data();
  return true;
}

TempFileGuard::~TempFileGuard() {
  // A released guard holds an empty path and removes nothing.
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace vx::platform
