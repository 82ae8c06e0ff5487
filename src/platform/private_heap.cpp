#include "platform/private_heap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vx::platform {
namespace {

// Each block carries a header that links it into the heap's list (so that
// destroying the heap can release what is left, as a Windows heap does) and
// records its size (so that freeing can wipe all of it).
struct alignas(std::max_align_t) BlockHeader {
  BlockHeader* prev;
  BlockHeader* next;
  size_t size;
  uint64_t magic;
};
constexpr uint64_t kMagic = 0x5658504144484550ull;  // "VXPADHEP"

struct Heap {
  std::mutex lock;
  bool exists = false;
  BlockHeader* head = nullptr;
  size_t blocks = 0;
  size_t bytes = 0;
};

Heap& TheHeap() {
  static Heap heap;
  return heap;
}

void Unlink(Heap& h, BlockHeader* b) {
  if (b->prev) b->prev->next = b->next;
  else h.head = b->next;
  if (b->next) b->next->prev = b->prev;
  h.blocks--;
  h.bytes -= b->size;
}

std::atomic<HeapReleaseObserver> g_observer{nullptr};

void WipeAndRelease(BlockHeader* b) {
  const size_t size = b->size;
  unsigned char* user = reinterpret_cast<unsigned char*>(b + 1);
  std::memset(b, kHeapWipeByte, sizeof(BlockHeader) + size);
  // Keeps the compiler from dropping the wipe as a dead store before free().
  asm volatile("" : : "r"(b) : "memory");
  if (HeapReleaseObserver observer = g_observer.load()) observer(user, size);
  std::free(b);
}

BlockHeader* HeaderOf(const void* block) {
  return reinterpret_cast<BlockHeader*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(block)) -
                                        sizeof(BlockHeader));
}

}  // namespace

void SetHeapReleaseObserver(HeapReleaseObserver observer) { g_observer.store(observer); }

bool CreatePrivateHeap() {
  Heap& h = TheHeap();
  std::lock_guard guard(h.lock);
  h.exists = true;
  return true;
}

void DestroyPrivateHeap() {
  Heap& h = TheHeap();
  std::lock_guard guard(h.lock);
  if (!h.exists) return;
  while (h.head) {
    BlockHeader* b = h.head;
    Unlink(h, b);
    WipeAndRelease(b);
  }
  h.exists = false;
}

bool PrivateHeapExists() {
  Heap& h = TheHeap();
  std::lock_guard guard(h.lock);
  return h.exists;
}

void* HeapAlloc(size_t size) {
  if (size > std::numeric_limits<size_t>::max() - sizeof(BlockHeader)) return nullptr;
  Heap& h = TheHeap();
  {
    std::lock_guard guard(h.lock);
    if (!h.exists) return nullptr;
  }
  auto* b = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
  if (!b) return nullptr;
  b->size = size;
  b->magic = kMagic;
  std::lock_guard guard(h.lock);
  if (!h.exists) {
    std::free(b);
    return nullptr;
  }
  b->prev = nullptr;
  b->next = h.head;
  if (h.head) h.head->prev = b;
  h.head = b;
  h.blocks++;
  h.bytes += size;
  return b + 1;
}

void HeapFree(void* block) {
  if (!block) return;
  BlockHeader* b = HeaderOf(block);
  Heap& h = TheHeap();
  {
    std::lock_guard guard(h.lock);
    if (b->magic != kMagic) std::abort();  // not ours, or freed twice
    Unlink(h, b);
  }
  WipeAndRelease(b);
}

size_t HeapBlockSize(const void* block) { return block ? HeaderOf(block)->size : 0; }

HeapStats GetHeapStats() {
  Heap& h = TheHeap();
  std::lock_guard guard(h.lock);
  return HeapStats{h.blocks, h.bytes};
}

}  // namespace vx::platform
