/*
 * Tests a process-wide private heap that exists only between creation and destruction, hands out
 * zeroed blocks and keeps a live block count. Every byte of a block is overwritten with
 * kHeapWipeByte before it is released, whether by HeapFree or by destroying the heap. A release
 * observer lets the tests see the wiped bytes. HeapNew, HeapNewArray and HeapAllocator build typed
 * allocation on the same blocks.
 */
#include "platform/private_heap.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx::platform {
namespace {

// The observer lambda captures nothing, so the released bytes are copied into this global.
std::vector<unsigned char> g_released;

TEST(PrivateHeapTest, AllocatesOnlyWhileTheHeapExists) {
  ASSERT_FALSE(PrivateHeapExists());
  EXPECT_EQ(HeapAlloc(16), nullptr);
  {
    ScopedPrivateHeap heap;
    void* p = HeapAlloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeapBlockSize(p), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(static_cast<unsigned char*>(p)[i], 0) << i;
    EXPECT_EQ(GetHeapStats().blocks, 1u);
    HeapFree(p);
    EXPECT_EQ(GetHeapStats().blocks, 0u);
  }
  EXPECT_FALSE(PrivateHeapExists());
}

TEST(PrivateHeapTest, FreeingOverwritesEveryByteWith0x50) {
  ScopedPrivateHeap heap;
  SetHeapReleaseObserver([](const void* block, size_t size) {
    const auto* b = static_cast<const unsigned char*>(block);
    g_released.assign(b, b + size);
  });
  auto* p = static_cast<unsigned char*>(HeapAlloc(333));
  for (int i = 0; i < 333; ++i) p[i] = static_cast<unsigned char>(i);
  HeapFree(p);
  ASSERT_EQ(g_released.size(), 333u);
  for (unsigned char c : g_released) ASSERT_EQ(c, kHeapWipeByte);

  // Destroying the heap wipes what is still allocated.
  g_released.clear();
  // A second create reports success and keeps the existing heap and its blocks.
  ASSERT_TRUE(CreatePrivateHeap());  // already exists: no-op
  auto* q = static_cast<unsigned char*>(HeapAlloc(40));
  q[0] = 1;
  DestroyPrivateHeap();
  ASSERT_EQ(g_released.size(), 40u);
  for (unsigned char c : g_released) ASSERT_EQ(c, kHeapWipeByte);
  SetHeapReleaseObserver(nullptr);
  CreatePrivateHeap();  // for ScopedPrivateHeap's destructor
}

struct Tracked {
  static inline int live = 0;
  int value;
  explicit Tracked(int v) : value(v) { live++; }
  ~Tracked() { live--; }
};

TEST(PrivateHeapTest, HeapNewAndAllocatorRunDestructorsAndFreeTheirBlocks) {
  ScopedPrivateHeap heap;
  {
    auto t = HeapNew<Tracked>(7);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->value, 7);
    EXPECT_EQ(Tracked::live, 1);
    auto buf = HeapNewArray<uint8_t>(1024);
    ASSERT_TRUE(buf);
    std::vector<int, HeapAllocator<int>> v(1000, 3);
    // GE rather than EQ allows any extra blocks the helpers take beyond the object, the array and
    // the vector's storage.
    EXPECT_GE(GetHeapStats().blocks, 3u);
  }
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_EQ(GetHeapStats().blocks, 0u);
  // SIZE_MAX / 2 elements of 4 bytes would need about twice SIZE_MAX bytes, so HeapNewArray
  // returns an empty result instead of a short block.
  EXPECT_FALSE(HeapNewArray<uint32_t>(SIZE_MAX / 2));  // count * size overflows
}

}  // namespace
}  // namespace vx::platform
