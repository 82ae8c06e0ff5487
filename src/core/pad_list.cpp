/*
 * Keeps this process's singly linked list of pad descriptors and the last enumeration error.
 * Descriptors are built outside the list as PadDeskPtr owners, pushed to the head by AddPadList
 * with the smallest free index, and swapped by padid in ReplacePadDesk. When they leave the list,
 * Unlink hands ownership back, and the deleter closes the link before freeing. Every list access
 * takes GlobalLock. Pointers handed out stay valid only until their descriptor is replaced or
 * destroyed.
 */
#include "core/pad_list.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "link/pad_comm.h"
#include "platform/private_heap.h"
#include "platform/uuid.h"

namespace vx::core {

namespace {

// Owned raw pointers: each node was released from a PadDeskPtr by AddPadList
// and goes back into one when it leaves the list.
PadDesk* glisthead = nullptr;
std::atomic<int> glastenumerror{0};

// Unlinks the listed descriptor `pad` and hands it back as an owner.
PadDeskPtr Unlink(PadDesk* pad) {
  // Walking the address of each next field lets the head and inner nodes be unlinked by the same
  // assignment.
  for (PadDesk** link = &glisthead; *link; link = &(*link)->next) {
    if (*link == pad) {
      *link = pad->next;
      pad->next = nullptr;
      return PadDeskPtr(pad);
    }
  }
  // An unlisted pointer yields an empty owner, so nothing is freed.
  return PadDeskPtr();
}

}  // namespace

void PadDeskDeleter::operator()(PadDesk* pad) const {
  if (!pad) return;
  ClosePadComm(pad);
  platform::HeapDeleter<PadDesk>()(pad);
}

platform::CriticalSection& GlobalLock() {
  static platform::CriticalSection lock;
  return lock;
}

PadDeskPtr CreatePadDesk() {
  platform::HeapPtr<PadDesk> pad = platform::HeapNew<PadDesk>();
  if (!pad) return PadDeskPtr();
  platform::Uuid id;
  platform::CreateSequentialUuid(&id);  // a local-only UUID is good enough here
  std::memcpy(pad->sharing.uuid, id.bytes.data(), sizeof pad->sharing.uuid);
  return PadDeskPtr(pad.release());
}

void DestroyPadDesk(PadDeskPtr pad) { pad.reset(); }

PadDesk* AddPadList(PadDeskPtr pad) {
  if (!pad) return nullptr;
  std::lock_guard guard(GlobalLock());
  // Marks every index in use. Listed indices 0, 1 and 3 give used = {1,1,0,1}, and the scan below
  // stops at 2; an empty list gives index 0.
  std::vector<bool> used;
  for (PadDesk* p = glisthead; p; p = p->next) {
    if (p->info.index >= used.size()) used.resize(p->info.index + 1);
    used[p->info.index] = true;
  }
  uint32_t index = 0;
  while (index < used.size() && used[index]) ++index;
  pad->info.index = index;
  pad->next = glisthead;
  glisthead = pad.release();
  return glisthead;
}

void DestroyPadList() {
  std::lock_guard guard(GlobalLock());
  while (glisthead) DestroyPadDesk(Unlink(glisthead));
}

PadDesk* ReplacePadDesk(PadDeskPtr pad) {
  if (!pad) return nullptr;
  std::lock_guard guard(GlobalLock());
  for (PadDesk** link = &glisthead; *link; link = &(*link)->next) {
    PadDesk* old = *link;
    if (old->info.padid != pad->info.padid) continue;
    // The newcomer inherits the old index, so lookups by index find it.
    pad->info.index = old->info.index;
    pad->next = old->next;
    *link = pad.release();
    old->next = nullptr;
    DestroyPadDesk(PadDeskPtr(old));
    return *link;
  }
  return nullptr;  // `pad` is destroyed on the way out
}

PadDesk* GetPadDesk(int index) {
  std::lock_guard guard(GlobalLock());
  for (PadDesk* p = glisthead; p; p = p->next) {
    if (static_cast<int>(p->info.index) == index) return p;
  }
  return nullptr;
}

PadDesk* PadListHead() {
  std::lock_guard guard(GlobalLock());
  return glisthead;
}

int LastEnumError() { return glastenumerror.load(); }
void SetLastEnumError(int status) { glastenumerror.store(status); }

int APIGetPadList(PadInfo** pads, int* count) {
  if (!count) return -1;
  std::lock_guard guard(GlobalLock());
  int listed = 0;
  for (PadDesk* p = glisthead; p; p = p->next) ++listed;
  if (!pads) {
    *count = listed;
    // The enumeration error is reported only when the list is empty.
    if (listed == 0 && glastenumerror.load() != 0) return glastenumerror.load();
    return 0;
  }
  int stored = 0;
  // With *count 2 and 3 pads, two pointers are stored and *count stays 2; with *count 5, three are
  // stored and *count becomes 3.
  for (PadDesk* p = glisthead; p && stored < *count; p = p->next) pads[stored++] = &p->info;
  if (*count > listed) *count = listed;
  return 0;
}

}  // namespace vx::core
