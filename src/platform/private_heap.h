#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace vx::platform {

// The command layer's private heap. Every pad descriptor, queue and buffer of
// that layer lives here, and every block is overwritten with 0x50 when it is
// freed, so that no pad data, key or captured point stays behind in memory
// that the process hands out again.
//
// The heap exists between CreatePrivateHeap() and DestroyPrivateHeap().
// Without it HeapAlloc() returns null. DestroyPrivateHeap() wipes and releases
// the blocks still allocated, so nothing of it may be used afterwards.

inline constexpr unsigned char kHeapWipeByte = 0x50;

bool CreatePrivateHeap();    // false when it cannot be created; true if it exists already
void DestroyPrivateHeap();   // no-op when it does not exist
bool PrivateHeapExists();

void* HeapAlloc(size_t size);           // zero-filled; null on failure or without heap
void HeapFree(void* block);             // wipes then releases; null is ignored
size_t HeapBlockSize(const void* block);

// Called with each block after it was wiped and just before it is released,
// so tests can check the wipe. Null removes the observer.
using HeapReleaseObserver = void (*)(const void* block, size_t size);
void SetHeapReleaseObserver(HeapReleaseObserver observer);

struct HeapStats {
  size_t blocks;
  size_t bytes;
};
HeapStats GetHeapStats();

// Destroys an object placed in the heap and frees its block.
template <typename T>
struct HeapDeleter {
  void operator()(T* p) const {
    if (!p) return;
    p->~T();
    HeapFree(p);
  }
};
template <typename T>
struct HeapDeleter<T[]> {
  void operator()(T* p) const { HeapFree(p); }
};

template <typename T>
using HeapPtr = std::unique_ptr<T, HeapDeleter<T>>;

// Constructs a T in the heap; an empty pointer when memory is short.
template <typename T, typename... Args>
HeapPtr<T> HeapNew(Args&&... args) {
  void* mem = HeapAlloc(sizeof(T));
  if (!mem) return HeapPtr<T>();
  return HeapPtr<T>(new (mem) T(std::forward<Args>(args)...));
}

// An array of trivially constructible elements (buffers), zero-filled.
template <typename T>
HeapPtr<T[]> HeapNewArray(size_t count) {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
  if (count > std::numeric_limits<size_t>::max() / sizeof(T)) return HeapPtr<T[]>();
  return HeapPtr<T[]>(static_cast<T*>(HeapAlloc(count * sizeof(T))));
}

// Lets standard containers keep their storage in the private heap.
template <typename T>
struct HeapAllocator {
  using value_type = T;
  HeapAllocator() noexcept = default;
  template <typename U>
  HeapAllocator(const HeapAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    void* p = HeapAlloc(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) noexcept { HeapFree(p); }
  template <typename U>
  bool operator==(const HeapAllocator<U>&) const noexcept { return true; }
};

// Creates the heap for the lifetime of a scope if it did not exist (tests, tools).
class ScopedPrivateHeap {
 public:
  ScopedPrivateHeap() : created_(!PrivateHeapExists() && CreatePrivateHeap()) {}
  ~ScopedPrivateHeap() {
    if (created_) DestroyPrivateHeap();
  }
  ScopedPrivateHeap(const ScopedPrivateHeap&) = delete;
  ScopedPrivateHeap& operator=(const ScopedPrivateHeap&) = delete;

 private:
  bool created_;
};

}  // namespace vx::platform
