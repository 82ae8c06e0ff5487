#pragma once
// A lock named across the processes of one user, held from Acquire until the
// object goes (or the process ends in any way): the stand-in for a named
// mutex created initially owned. It is an exclusive flock on a file of that
// name in the user's runtime directory ($XDG_RUNTIME_DIR/vxpad, else
// /tmp/vxpad-<uid>, created 0700 and refused when another user owns it).
#include <string>

namespace vx::platform {

class NamedLock {
 public:
  enum class Result { kOwned, kBusy, kFailed };
  NamedLock() = default;
  ~NamedLock() { Release(); }
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // `name` may hold letters, digits, '-' and '_' only. `error` gets errno.
  Result Acquire(const std::string& name, int* error);
  void Release();
  bool Owned() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace vx::platform
