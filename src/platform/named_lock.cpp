/*
 * Acquire checks the name, finds or creates a per-user directory, opens a file there and takes a
 * non-blocking exclusive flock. The open descriptor kept in fd_ is the lock, and closing it in
 * Release or the destructor gives the lock up.
 */
#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vx::platform {

namespace {

// The user's own directory for lock files; empty when there is none we trust.
std::string LockDirectory() {
  std::string dir;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) dir = std::string(run) + "/vxpad";
  else dir = "/tmp/vxpad-" + std::to_string(::geteuid());
  // An existing directory is accepted here, but only if the checks below pass.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  // lstat does not follow links, so a symlink in place of the directory fails S_ISDIR. The
  // directory must also belong to this user and have no group or other permission bits.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    // Sets errno so that Acquire reports EPERM.
    errno = EPERM;
    return {};
  }
  return dir;
}

bool NameIsPlain(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Only these characters pass, so a name cannot contain '/' or '.' and the file stays inside
    // the lock directory.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

NamedLock::Result NamedLock::Acquire(const std::string& name, int* error) {
  // Any lock held from an earlier call is dropped first.
  Release();
  if (!NameIsPlain(name)) {
    if (error) *error = EINVAL;
    return Result::kFailed;
  }
  const std::string dir = LockDirectory();
  if (dir.empty()) {
    if (error) *error = errno;
    return Result::kFailed;
  }
  // O_NOFOLLOW refuses a symlink as the lock file itself.
  const int fd = ::open((dir + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (error) *error = errno;
    return Result::kFailed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    if (error) *error = e;
    // EWOULDBLOCK means another open of the file holds the lock, in this process or another, and
    // gives kBusy.
    return e == EWOULDBLOCK ? Result::kBusy : Result::kFailed;
  }
  fd_ = fd;
  if (error) *error = 0;
  return Result::kOwned;
}

void NamedLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // drops the flock
  fd_ = -1;
}

}  // namespace vx::platform
