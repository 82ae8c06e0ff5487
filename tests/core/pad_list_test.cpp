/*
 * Tests the pad descriptor list: defaults of a new descriptor, insertion at the head with the
 * smallest free index, replacement by pad id, copying through APIGetPadList and wiping on
 * destruction. Every test runs inside a ScopedPrivateHeap, so the heap's block count shows whether
 * descriptors were freed. TearDown destroys the list and clears the stored enumeration error, so
 * neither carries over into the next test. Add and Indices build the list and read its indices
 * from head to tail.
 */
#include "core/pad_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/private_heap.h"

namespace vx::core {
namespace {

// Holds the bytes of the last released block. It is global so that the observer lambda, which
// captures nothing, can reach it.
std::vector<unsigned char> g_released;

class PadListTest : public ::testing::Test {
 protected:
  // Runs while heap_ still exists, so any descriptors left in the list are freed into the private
  // heap.
  void TearDown() override {
    DestroyPadList();
    SetLastEnumError(0);
  }
  // A descriptor with `padid` added to the list.
  static PadDesk* Add(uint32_t padid) {
    PadDeskPtr pad = CreatePadDesk();
    pad->info.padid = padid;
    // AddPadList takes the owning pointer. The returned raw pointer is owned by the list and lives
    // only as long as the entry does.
    return AddPadList(std::move(pad));
  }
  static std::vector<uint32_t> Indices() {
    std::vector<uint32_t> out;
    // The walk goes from the head, so the newest pad comes first: after two adds this gives {1,
    // 0}.
    for (PadDesk* p = PadListHead(); p; p = p->next) out.push_back(p->info.index);
    return out;
  }
  platform::ScopedPrivateHeap heap_;
};

TEST_F(PadListTest, NewDescriptorDefaults) {
  PadDeskPtr a = CreatePadDesk();
  PadDeskPtr b = CreatePadDesk();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->info.version, 3u);
  EXPECT_EQ(a->info.modelnumber, 1u);
  EXPECT_EQ(a->info.fwmajor, 0u);
  EXPECT_EQ(a->info.openflag, 0u);
  EXPECT_EQ(a->link.lasttick, 0x80000000u);
  EXPECT_EQ(a->link.keypadcount, -1);
  EXPECT_EQ(a->crypto.padstate, 0x80000000u);
  EXPECT_EQ(a->next, nullptr);
  const uint8_t nil[16] = {};
  // The uuid is filled at creation rather than left zero, and two descriptors get different
  // values.
  EXPECT_NE(std::memcmp(a->sharing.uuid, nil, 16), 0);
  EXPECT_NE(std::memcmp(a->sharing.uuid, b->sharing.uuid, 16), 0);
}

TEST_F(PadListTest, NewPadsGoFirstAndTakeTheSmallestFreeIndex) {
  Add(10);
  PadDesk* second = Add(11);
  EXPECT_EQ(Indices(), (std::vector<uint32_t>{1, 0}));
  // This leaves a gap at index 1, so the next add must fill the gap rather than take the count.
  second->info.index = 2;  // pads 0 and 2 present
  PadDesk* third = Add(12);
  EXPECT_EQ(third->info.index, 1u);
  EXPECT_EQ(PadListHead(), third);
  // With indices 0, 1 and 2 taken, the next free index is 3.
  EXPECT_EQ(Add(13)->info.index, 3u);
  EXPECT_EQ(GetPadDesk(2), second);
  EXPECT_EQ(GetPadDesk(1), third);
  // GetPadDesk looks pads up by index, not by position in the chain.
  EXPECT_EQ(GetPadDesk(4), nullptr);
  DestroyPadList();
  EXPECT_EQ(PadListHead(), nullptr);
  // The block count is 0 only if every descriptor was freed back into the private heap.
  EXPECT_EQ(platform::GetHeapStats().blocks, 0u);
}

TEST_F(PadListTest, ReplaceKeepsPlaceAndIndex) {
  Add(10);
  PadDesk* middle = Add(20);
  PadDesk* head = Add(30);
  PadDeskPtr fresh = CreatePadDesk();
  fresh->info.padid = 20;
  fresh->info.fwmajor = 7;
  // The match is on padid 20. The fresh descriptor takes the old node's place in the chain and its
  // index 1.
  PadDesk* replaced = ReplacePadDesk(std::move(fresh));
  ASSERT_NE(replaced, nullptr);
  EXPECT_NE(replaced, middle);
  EXPECT_EQ(replaced->info.index, 1u);
  EXPECT_EQ(replaced->info.fwmajor, 7u);
  EXPECT_EQ(head->next, replaced);
  EXPECT_EQ(replaced->next->info.padid, 10u);
  EXPECT_EQ(GetPadDesk(1), replaced);
  // Three descriptors remain: the two that were not touched and the replacement.
  EXPECT_EQ(platform::GetHeapStats().blocks, 3u);  // the old descriptor is gone

  // Without a match the list is unchanged and the new descriptor is freed.
  PadDeskPtr stray = CreatePadDesk();
  stray->info.padid = 99;
  EXPECT_EQ(ReplacePadDesk(std::move(stray)), nullptr);
  EXPECT_EQ(Indices(), (std::vector<uint32_t>{2, 1, 0}));
  EXPECT_EQ(platform::GetHeapStats().blocks, 3u);
}

TEST_F(PadListTest, GetPadListCountsCopiesAndReportsEnumerationErrors) {
  int count = 0;
  // A null count is refused with -1. A null array with a count only reports how many pads there
  // are.
  EXPECT_EQ(APIGetPadList(nullptr, nullptr), -1);
  EXPECT_EQ(APIGetPadList(nullptr, &count), 0);
  EXPECT_EQ(count, 0);
  // The stored error is returned only while the list is empty.
  SetLastEnumError(-20);  // a USB pad failed its check and none was accepted
  EXPECT_EQ(APIGetPadList(nullptr, &count), -20);
  EXPECT_EQ(count, 0);

  Add(1);
  Add(2);
  Add(3);
  EXPECT_EQ(APIGetPadList(nullptr, &count), 0);  // pads listed: no error
  EXPECT_EQ(count, 3);

  struct Case {
    int count;
    int stored;
    int countafter;
  } cases[] = {{5, 3, 3}, {3, 3, 3}, {2, 2, 2}, {0, 0, 0}};
  for (const Case& k : cases) {
    PadInfo* pads[5] = {};
    count = k.count;
    EXPECT_EQ(APIGetPadList(pads, &count), 0);
    EXPECT_EQ(count, k.countafter);
    for (int i = 0; i < 5; ++i) {
      if (i < k.stored) {
        EXPECT_EQ(pads[i]->padid, static_cast<uint32_t>(3 - i)) << "newest first";
      } else {
        EXPECT_EQ(pads[i], nullptr);
      }
    }
  }
}

TEST_F(PadListTest, DestroyedDescriptorIsWipedWith0x50) {
  PadDeskPtr pad = CreatePadDesk();
  pad->info.padid = 0x12345678;
  // The 12 bytes are the six char16_t units of the text, without a terminator.
  std::memcpy(pad->info.serial, u"SECRET", 12);
  platform::SetHeapReleaseObserver([](const void* block, size_t size) {
    const auto* b = static_cast<const unsigned char*>(block);
    g_released.assign(b, b + size);
  });
  DestroyPadDesk(std::move(pad));
  // The observer is removed before the check, so no later release can overwrite g_released.
  platform::SetHeapReleaseObserver(nullptr);
  ASSERT_GE(g_released.size(), sizeof(PadDesk));
  // Every released byte, including any beyond sizeof(PadDesk), must equal the wipe byte.
  for (unsigned char c : g_released) ASSERT_EQ(c, platform::kHeapWipeByte);
}

}  // namespace
}  // namespace vx::core
