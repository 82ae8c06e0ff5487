/*
 * Opens a file for appending, creating it if needed, and holds a non-blocking exclusive flock on
 * it so that a second opener fails. errno goes to the optional error out-parameter.
 */
#include "platform/exclusive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vx::platform {

FilePtr OpenAppendDenyWriters(const std::string& path, int* error) {
  int dummy = 0;
  int& err = error ? *error : dummy;
  err = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A lock held by another opener is reported as EACCES.
    err = (errno == EWOULDBLOCK) ? EACCES : errno;
    ::close(fd);
    return nullptr;
  }
  // The lock lives as long as the descriptor, which fclose releases.
  std::FILE* f = ::fdopen(fd, "a");
  if (!f) {
    err = errno;
    ::close(fd);
    return nullptr;
  }
  return FilePtr(f);
}

}  // namespace vx::platform
