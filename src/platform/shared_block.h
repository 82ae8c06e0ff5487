#pragma once
// A named memory block shared by the processes of one user, with its own
// lock, standing in for a named file mapping plus a named mutex.
//
// Each block is two POSIX shared-memory objects in the user's namespace
// ("/vxpad-<uid>-M<uuid>" for the lock, "/vxpad-<uid>-F<uuid>" for the data),
// created with mode 0600. A process started with its own registry directory
// ($VXPAD_REGISTRY_DIR) gets names of its own as well, as if it ran on
// another machine. An object that belongs to another user, or that
// others may read or write, is refused, so a block planted under our name is
// never trusted.
//
// The lock is a process-shared robust mutex: when a process dies holding it,
// the next locker gets it back (and is told so). A block may also have a
// holder, the process that published it: the holder keeps an open-file-
// description lock on the lock object for as long as it holds the block, so
// the kernel drops the mark when that process ends in any way, SIGKILL
// included.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/uuid.h"

namespace vx::platform {

class SharedBlock {
 public:
  enum class OpenStatus {
    kOk,
    kLockFailed,     // the lock object could not be created or opened
    kMappingFailed,  // the data object could not be created or sized
    kViewFailed,     // the data could not be mapped
    kForeign,        // an object of that name belongs to another user or is open to others
  };
  enum class LockStatus {
    kLocked,
    kRecovered,  // locked; the previous holder of the lock had died with it
    kFailed,     // not locked (timeout or system error)
  };

  // Creates the block or opens the existing one; a new block is zero-filled.
  // `error` gets the errno of a failure.
  static std::unique_ptr<SharedBlock> Open(const Uuid& id, size_t size, OpenStatus* status, int* error);
  // Unmaps and closes; the names stay (see Unlink).
  ~SharedBlock();
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  const Uuid& id() const { return id_; }
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

  // Waits for the lock at most `timeout_ms`.
  LockStatus Lock(uint32_t timeout_ms, int* error);
  void Unlock();

  // Marks this process as the block's holder until Release or destruction;
  // false with errno when the mark cannot be set.
  bool Hold();
  void Release();
  // Whether some process holds the block (this object's own mark does not count).
  bool Held() const;
  // The process id the holder recorded, 0 when none.
  int32_t HolderPid() const;

  // Removes both names, so that the next Open of this id makes a new block.
  void Unlink() const;

  // The object names of a block ('M' lock, 'F' data) for this user.
  static std::string Name(char kind, const Uuid& id);

 private:
  struct LockArea;
  SharedBlock() = default;

  Uuid id_{};
  int lockfd_ = -1;
  int datafd_ = -1;
  LockArea* lock_ = nullptr;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool holding_ = false;
};

}  // namespace vx::platform
