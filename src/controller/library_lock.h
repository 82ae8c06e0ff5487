#pragma once
// The library lock: a recursive critical section that knows which thread
// holds it and how often, so that a callback into the application can be run
// with the lock released (the application may call exported functions from
// its callback) and the lock taken back to the same depth afterwards.
#include <atomic>
#include <mutex>
#include <thread>

namespace vx::controller {

class LibraryCriticalSection {
 public:
  LibraryCriticalSection() = default;
  LibraryCriticalSection(const LibraryCriticalSection&) = delete;
  LibraryCriticalSection& operator=(const LibraryCriticalSection&) = delete;

  void lock() {
    if (HeldByCurrentThread()) {
      ++depth_;
      return;
    }
    mutex_.lock();
    Own(1);
  }
  bool try_lock() {
    if (HeldByCurrentThread()) {
      ++depth_;
      return true;
    }
    if (!mutex_.try_lock()) return false;
    Own(1);
    return true;
  }
  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
  }

  bool HeldByCurrentThread() const {
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }

  // Releases every level the calling thread holds; returns how many (0 when
  // it holds none, and then nothing happens).
  int ReleaseAll() {
    if (!HeldByCurrentThread()) return 0;
    const int levels = depth_;
    depth_ = 0;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
    return levels;
  }
  // Takes the lock back with the depth ReleaseAll reported.
  void Reacquire(int levels) {
    if (levels <= 0) return;
    mutex_.lock();
    Own(levels);
  }

 private:
  void Own(int levels) {
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    depth_ = levels;
  }

  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // changed only by the owner
};

// Runs with the library lock released when the calling thread holds it, and
// takes it back on leaving (also when an exception leaves).
class LibraryUnlocked {
 public:
  explicit LibraryUnlocked(LibraryCriticalSection& lock) : lock_(lock), levels_(lock.ReleaseAll()) {}
  ~LibraryUnlocked() { lock_.Reacquire(levels_); }
  LibraryUnlocked(const LibraryUnlocked&) = delete;
  LibraryUnlocked& operator=(const LibraryUnlocked&) = delete;

 private:
  LibraryCriticalSection& lock_;
  int levels_;
};

// Marks the calling thread as doing controller work: an exported call, or a
// worker thread's handler. Work begun inside other work on the same thread
// (an exported call from the application's callback) is nested and must
// leave alone what the outer work relies on, such as the open pad.
class ControllerWork {
 public:
  ControllerWork() { ++depth_; }
  ~ControllerWork() { --depth_; }
  ControllerWork(const ControllerWork&) = delete;
  ControllerWork& operator=(const ControllerWork&) = delete;
  bool Outermost() const { return depth_ == 1; }

 private:
  static inline thread_local int depth_ = 0;
};

}  // namespace vx::controller
