#include "platform/shared_block.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vx::platform {

// The lock object's contents.
struct SharedBlock::LockArea {
  std::atomic<uint32_t> ready;      // kReady once the mutex is initialised
  std::atomic<int32_t> holderpid;   // process id of the holder, 0 when none
  pthread_mutex_t mutex;
};

namespace {

constexpr uint32_t kReady = 0x56585042;  // "VXPB"
// How long an opener waits for the creator of a lock object to finish it.
constexpr auto kInitWait = std::chrono::milliseconds(1000);

// Ours alone: owned by this user and closed to everyone else.
bool Private(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

off_t FileSize(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

void* MapShared(int fd, size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : p;
}

bool InitMutex(pthread_mutex_t* m) {
  pthread_mutexattr_t attr;
  if (::pthread_mutexattr_init(&attr) != 0) return false;
  bool ok = ::pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
            ::pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
            ::pthread_mutex_init(m, &attr) == 0;
  ::pthread_mutexattr_destroy(&attr);
  return ok;
}

// One byte of the lock object carries the holder's mark.
struct flock HolderRange(short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  fl.l_pid = 0;
  return fl;
}

}  // namespace

std::string SharedBlock::Name(char kind, const Uuid& id) {
  std::string name = "/vxpad-" + std::to_string(::geteuid()) + "-";
  // A process with a registry of its own is a machine of its own: it shares
  // pads only with the processes that use the same registry.
  if (const char* dir = std::getenv("VXPAD_REGISTRY_DIR"); dir && *dir) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char* c = dir; *c; ++c) hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    char tag[10];
    std::snprintf(tag, sizeof tag, "%08x-", hash);
    name += tag;
  }
  return name + std::string(1, kind) + UuidToString(id);
}

std::unique_ptr<SharedBlock> SharedBlock::Open(const Uuid& id, size_t size, OpenStatus* status, int* error) {
  auto fail = [&](OpenStatus s, int e) -> std::unique_ptr<SharedBlock> {
    if (status) *status = s;
    if (error) *error = e;
    return nullptr;
  };
  std::unique_ptr<SharedBlock> b(new SharedBlock());
  b->id_ = id;

  // The lock object: its creator initialises the mutex, every other opener
  // waits until that is done.
  const std::string lockname = Name('M', id);
  for (int attempt = 0; b->lockfd_ < 0; ++attempt) {
    int fd = ::shm_open(lockname.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      b->lockfd_ = fd;
      if (::ftruncate(fd, sizeof(LockArea)) != 0) return fail(OpenStatus::kLockFailed, errno);
      b->lock_ = static_cast<LockArea*>(MapShared(fd, sizeof(LockArea)));
      if (!b->lock_) return fail(OpenStatus::kLockFailed, errno);
      if (!InitMutex(&b->lock_->mutex)) return fail(OpenStatus::kLockFailed, EINVAL);
      b->lock_->holderpid.store(0);
      b->lock_->ready.store(kReady, std::memory_order_release);
      break;
    }
    if (errno != EEXIST) return fail(OpenStatus::kLockFailed, errno);
    fd = ::shm_open(lockname.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
      // Removed between the two calls: create it after all.
      if (errno == ENOENT && attempt < 10) continue;
      return fail(errno == EACCES ? OpenStatus::kForeign : OpenStatus::kLockFailed, errno);
    }
    b->lockfd_ = fd;
    if (!Private(fd)) return fail(OpenStatus::kForeign, EPERM);
    const auto until = std::chrono::steady_clock::now() + kInitWait;
    while (FileSize(fd) < static_cast<off_t>(sizeof(LockArea))) {
      if (std::chrono::steady_clock::now() >= until) return fail(OpenStatus::kLockFailed, ETIMEDOUT);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    b->lock_ = static_cast<LockArea*>(MapShared(fd, sizeof(LockArea)));
    if (!b->lock_) return fail(OpenStatus::kLockFailed, errno);
    while (b->lock_->ready.load(std::memory_order_acquire) != kReady) {
      if (std::chrono::steady_clock::now() >= until) return fail(OpenStatus::kLockFailed, ETIMEDOUT);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The data object: whoever comes first sizes it, which zero-fills it.
  const std::string dataname = Name('F', id);
  b->datafd_ = ::shm_open(dataname.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (b->datafd_ < 0) return fail(errno == EACCES ? OpenStatus::kForeign : OpenStatus::kMappingFailed, errno);
  if (!Private(b->datafd_)) return fail(OpenStatus::kForeign, EPERM);
  if (FileSize(b->datafd_) < static_cast<off_t>(size) && ::ftruncate(b->datafd_, static_cast<off_t>(size)) != 0)
    return fail(OpenStatus::kMappingFailed, errno);
  b->data_ = static_cast<uint8_t*>(MapShared(b->datafd_, size));
  if (!b->data_) return fail(OpenStatus::kViewFailed, errno);
  b->size_ = size;
  if (status) *status = OpenStatus::kOk;
  if (error) *error = 0;
  return b;
}

SharedBlock::~SharedBlock() {
  Release();
  if (data_) ::munmap(data_, size_);
  if (lock_) ::munmap(lock_, sizeof(LockArea));
  if (datafd_ >= 0) ::close(datafd_);
  if (lockfd_ >= 0) ::close(lockfd_);
}

SharedBlock::LockStatus SharedBlock::Lock(uint32_t timeout_ms, int* error) {
  struct timespec until {};
  ::clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += timeout_ms / 1000;
  until.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  const int r = ::pthread_mutex_timedlock(&lock_->mutex, &until);
  if (error) *error = r;
  if (r == 0) return LockStatus::kLocked;
  if (r == EOWNERDEAD) {
    // The dead holder's half-done write is the caller's to judge; the lock
    // itself is usable again.
    ::pthread_mutex_consistent(&lock_->mutex);
    return LockStatus::kRecovered;
  }
  return LockStatus::kFailed;
}

void SharedBlock::Unlock() { ::pthread_mutex_unlock(&lock_->mutex); }

bool SharedBlock::Hold() {
  if (holding_) return true;
  struct flock fl = HolderRange(F_WRLCK);
  if (::fcntl(lockfd_, F_OFD_SETLK, &fl) != 0) return false;
  holding_ = true;
  lock_->holderpid.store(static_cast<int32_t>(::getpid()));
  return true;
}

void SharedBlock::Release() {
  if (!holding_) return;
  int32_t self = static_cast<int32_t>(::getpid());
  lock_->holderpid.compare_exchange_strong(self, 0);
  struct flock fl = HolderRange(F_UNLCK);
  ::fcntl(lockfd_, F_OFD_SETLK, &fl);
  holding_ = false;
}

bool SharedBlock::Held() const {
  struct flock fl = HolderRange(F_WRLCK);
  if (::fcntl(lockfd_, F_OFD_GETLK, &fl) != 0) return true;  // cannot tell: assume the holder lives
  return fl.l_type != F_UNLCK;
}

int32_t SharedBlock::HolderPid() const { return lock_->holderpid.load(); }

void SharedBlock::Unlink() const {
  ::shm_unlink(Name('F', id_).c_str());
  ::shm_unlink(Name('M', id_).c_str());
}

}  // namespace vx::platform
