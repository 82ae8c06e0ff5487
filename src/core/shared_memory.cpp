#include "core/shared_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/pad_list.h"
#include "link/api_log.h"

namespace vx::core {

namespace {

using platform::SharedBlock;
using platform::Uuid;

// Longer than any walk step takes; a block locked for longer than this
// belongs to a process that is stuck, and the walk gives up with -19.
constexpr uint32_t kLockTimeoutMs = 5000;
constexpr int kEndOfChain = 1;

// Blocks this process's pads have open: a walk that reaches one of them uses
// the same handles instead of opening the block a second time.
struct OwnBlocks {
  std::mutex lock;
  std::vector<std::weak_ptr<SharedBlock>> blocks;
  SharedMemory head;
};

OwnBlocks& Own() {
  static OwnBlocks own;
  return own;
}

std::shared_ptr<SharedBlock> FindOwn(const Uuid& id) {
  OwnBlocks& o = Own();
  std::lock_guard guard(o.lock);
  for (const auto& w : o.blocks) {
    if (auto b = w.lock(); b && b->id() == id) return b;
  }
  return nullptr;
}

void AddOwn(const std::shared_ptr<SharedBlock>& b) {
  OwnBlocks& o = Own();
  std::lock_guard guard(o.lock);
  std::erase_if(o.blocks, [](const auto& w) { return w.expired(); });
  o.blocks.push_back(b);
}

void RemoveOwn(const SharedBlock* b) {
  OwnBlocks& o = Own();
  std::lock_guard guard(o.lock);
  std::erase_if(o.blocks, [b](const auto& w) {
    auto p = w.lock();
    return !p || p.get() == b;
  });
}

Uuid ReadUuid(const uint8_t* at) {
  Uuid id;
  std::memcpy(id.bytes.data(), at, id.bytes.size());
  return id;
}

void WriteUuid(uint8_t* at, const Uuid& id) { std::memcpy(at, id.bytes.data(), id.bytes.size()); }

uint32_t ReadU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

void WriteU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

Uuid PadUuid(const PadDesk* pad) {
  Uuid id;
  std::memcpy(id.bytes.data(), pad->sharing.uuid, id.bytes.size());
  return id;
}

// Locks a block for a walk step; false (logged) when it cannot be had.
bool LockBlock(SharedBlock& b, std::string_view who) {
  int error = 0;
  switch (b.Lock(kLockTimeoutMs, &error)) {
    case SharedBlock::LockStatus::kLocked:
      return true;
    case SharedBlock::LockStatus::kRecovered:
      // A process died inside a walk step. Its only writes are whole next
      // links and records of its own block, which the walk checks anyway.
      link::ApiLogText(std::string(who) + " took over the lock of a process that ended, block " +
                       platform::UuidToString(b.id()));
      return true;
    default:
      link::ApiLog(std::string(who) + " returns -19 because WaitForMutex() returned", error);
      return false;
  }
}

// One block of a chain walk.
struct Link {
  SharedMemory mem;
  bool head = false;
  int reused = 0;
  uint8_t* NextField() const { return mem.block->data() + (head ? 0 : kPadBlockNext); }
};

// Where a pad block keeps its record, or null when its header is not sound.
const uint8_t* RecordOf(const SharedMemory& m) {
  const uint32_t at = ReadU32(m.block->data() + kPadBlockRecordAt);
  if (at < kPadBlockRecord || at > m.size || m.size - at < sizeof(PadInfo)) return nullptr;
  return m.block->data() + at;
}

// Opens the block after `cur` (locked) into *next. A pad block whose holder
// has ended without withdrawing it (killed, crashed) is taken out of the
// chain on the way and its names removed. 0, kEndOfChain, or an error.
int Advance(Link& cur, Link* next, std::string_view who) {
  for (;;) {
    const Uuid id = ReadUuid(cur.NextField());
    if (platform::IsNil(id)) return kEndOfChain;
    *next = Link{};
    next->mem.uuid = id;
    next->mem.size = kPadBlockSize;
    if (const int ret = GetSharedMemory(&next->mem, &next->reused); ret != 0) return ret;
    if (next->reused || next->mem.block->Held()) return 0;
    if (!LockBlock(*next->mem.block, who)) return -19;
    WriteUuid(cur.NextField(), ReadUuid(next->mem.block->data() + kPadBlockNext));
    next->mem.block->Unlock();
    next->mem.block->Unlink();
    link::ApiLogText(std::string(who) + " removed the block of a process that ended: " + platform::UuidToString(id));
    ReleaseSharedMemory(&next->mem);
  }
}

enum class Step { kNext, kStop };

// Walks the chain from the library-wide block. `visit(prev, next)` sees each
// pad block open but not locked, with the block before it locked; `atend`
// gets the last block, locked. At most two blocks are locked at once, always
// in chain order.
template <class Visit, class AtEnd>
int Walk(std::string_view who, Visit visit, AtEnd atend) {
  Link cur;
  cur.head = true;
  cur.reused = 1;
  {
    OwnBlocks& o = Own();
    std::lock_guard guard(o.lock);
    cur.mem = o.head;
  }
  if (!cur.mem.block) {
    link::ApiLogText(std::string(who) + " returns -19 because the library-wide block is not open");
    return -19;
  }
  if (!LockBlock(*cur.mem.block, who)) return -19;
  for (;;) {
    Link next;
    const int ret = Advance(cur, &next, who);
    if (ret == kEndOfChain) {
      atend(cur);
      cur.mem.block->Unlock();
      return 0;
    }
    if (ret != 0) {
      cur.mem.block->Unlock();
      return ret;
    }
    const Step step = visit(cur, next);
    cur.mem.block->Unlock();
    if (step == Step::kStop) return 0;
    cur = std::move(next);
    if (!LockBlock(*cur.mem.block, who)) return -19;
  }
}

// The number after an entry's first three characters, as atoi reads it.
int32_t NumberAfterPrefix(std::u16string_view text) {
  if (text.size() <= 3) return 0;
  text.remove_prefix(3);
  int64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9' || value > INT32_MAX) break;
    value = value * 10 + (c - u'0');
  }
  return static_cast<int32_t>(value);
}

std::u16string_view View(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// Whether this process lists a record another process published.
bool Wanted(const PadInfo& rec, int usb, const char16_t* const* comlist, const char16_t* const* iplist) {
  if (rec.contype == -1 || rec.contype == -3) {
    if (usb) return true;
    link::ApiLog("TolvarinAPIMain: EnumeratePadClassShared() found pad with invalid comnumber", rec.contype);
    return false;
  }
  if (rec.contype == -2) {
    const size_t n = std::find(std::begin(rec.ipaddress), std::end(rec.ipaddress), u'\0') - std::begin(rec.ipaddress);
    const std::u16string_view address(rec.ipaddress, n);
    for (const char16_t* const* e = iplist; e && *e; ++e) {
      const std::u16string_view entry = View(*e);
      if (entry.find(u"IP=") != std::u16string_view::npos && entry.size() >= 3 && entry.substr(3) == address)
        return true;
    }
    link::ApiLog("TolvarinAPIMain: EnumeratePadClassShared() found pad with invalid IP", address);
    return false;
  }
  if (comlist && !*comlist) return true;
  for (const char16_t* const* e = comlist; e && *e; ++e) {
    const std::u16string_view entry = View(*e);
    if (entry.find(u"COM") != std::u16string_view::npos && NumberAfterPrefix(entry) == rec.contype) return true;
  }
  link::ApiLog("TolvarinAPIMain: EnumeratePadClassShared() found pad with invalid comnumber", rec.contype);
  return false;
}

}  // namespace

int GetSharedMemory(SharedMemory* d, int* reused) {
  if (!d) return -1;
  if (d->block || d->size == 0) return -3;
  if (platform::IsNil(d->uuid)) return -3;
  if (auto own = FindOwn(d->uuid)) {
    d->block = std::move(own);
    if (reused) *reused = 1;
    return 0;
  }
  if (reused) *reused = 0;
  SharedBlock::OpenStatus status = SharedBlock::OpenStatus::kOk;
  int error = 0;
  std::unique_ptr<SharedBlock> b = SharedBlock::Open(d->uuid, d->size, &status, &error);
  if (!b) {
    switch (status) {
      case SharedBlock::OpenStatus::kLockFailed:
        link::ApiLog("TolvarinAPIMain: GetSharedMemory() returns -19 because CreateMutex() returned", error);
        break;
      case SharedBlock::OpenStatus::kMappingFailed:
        link::ApiLog("TolvarinAPIMain: GetSharedMemory(): CreateFileMapping() returned", error);
        break;
      case SharedBlock::OpenStatus::kViewFailed:
        link::ApiLog("TolvarinAPIMain: GetSharedMemory(): MapViewOfFile() returned", error);
        break;
      default:
        link::ApiLogText("TolvarinAPIMain: GetSharedMemory() returns -19 because the block " +
                         SharedBlock::Name('F', d->uuid) + " belongs to another user or is open to others");
        break;
    }
    return -19;
  }
  d->block = std::move(b);
  return 0;
}

void ReleaseSharedMemory(SharedMemory* d) {
  if (d) d->block.reset();
}

int OpenLibraryBlock() {
  OwnBlocks& o = Own();
  std::lock_guard guard(o.lock);
  if (o.head.block) return 0;
  SharedMemory head;
  head.uuid = *platform::UuidFromString(kHeadBlockUuid);
  head.size = kHeadBlockSize;
  // Not through GetSharedMemory: it would look for the block among our own.
  SharedBlock::OpenStatus status = SharedBlock::OpenStatus::kOk;
  int error = 0;
  head.block = SharedBlock::Open(head.uuid, head.size, &status, &error);
  if (!head.block) {
    link::ApiLog("TolvarinAPIMain: GetSharedMemory() returns -19 because CreateMutex() returned", error);
    return -19;
  }
  o.head = std::move(head);
  return 0;
}

void CloseLibraryBlock() {
  OwnBlocks& o = Own();
  std::lock_guard guard(o.lock);
  // The names stay: the block heads the chain of every process of this user.
  o.head.block.reset();
}

int SharePadInfo(PadDesk* pad, int32_t value) {
  if (!pad) return -1;
  link::SharingState& s = pad->sharing;
  if (!s.block) {
    SharedMemory own;
    own.uuid = PadUuid(pad);
    own.size = kPadBlockSize;
    int reused = 0;
    if (const int ret = GetSharedMemory(&own, &reused); ret != 0) {
      link::ApiLog("TolvarinAPIMain: SharePadInfo() returns because GetSharedMemory() returned", ret);
      return ret;
    }
    SharedBlock& b = *own.block;
    if (!b.Hold()) {
      link::ApiLog("TolvarinAPIMain: SharePadInfo() returns -19 because the block could not be marked as held, errno",
                   errno);
      return -19;
    }
    // The header and the record are in place before the block is linked, so
    // that no reader ever sees it half written.
    if (!LockBlock(b, "TolvarinAPIMain: SharePadInfo()")) return -19;
    std::fill_n(b.data(), b.size(), uint8_t{0});
    WriteU32(b.data(), 1);
    WriteU32(b.data() + kPadBlockRecordAt, kPadBlockRecord);
    WriteU32(b.data() + kPadBlockExtraAt, kPadBlockExtra);
    std::memcpy(b.data() + kPadBlockRecord, &pad->info, sizeof(PadInfo));
    b.Unlock();
    AddOwn(own.block);
    const int ret = Walk(
        "TolvarinAPIMain: SharePadInfo()", [](Link&, Link&) { return Step::kNext; },
        [&](Link& last) { WriteUuid(last.NextField(), own.uuid); });
    if (ret != 0) {
      RemoveOwn(own.block.get());
      b.Unlink();
      return ret;
    }
    s.block = std::move(own.block);
  }
  SharedBlock& b = *s.block;
  if (!LockBlock(b, "TolvarinAPIMain: SharePadInfo()")) return -19;
  std::memcpy(b.data() + kPadBlockRecord, &pad->info, sizeof(PadInfo));
  if (value != -1) WriteU32(b.data() + kPadBlockExtra, static_cast<uint32_t>(value));
  b.Unlock();
  return 0;
}

void UnsharePadInfo(PadDesk* pad) {
  if (!pad || !pad->sharing.block) return;
  std::shared_ptr<SharedBlock> own = std::move(pad->sharing.block);
  const Uuid id = own->id();
  (void)Walk(
      "TolvarinAPIMain: ClosePadComm()",
      [&](Link& prev, Link& next) {
        if (next.mem.uuid != id) return Step::kNext;
        if (LockBlock(*own, "TolvarinAPIMain: ClosePadComm()")) {
          WriteUuid(prev.NextField(), ReadUuid(own->data() + kPadBlockNext));
          own->Unlock();
        }
        return Step::kStop;
      },
      [](Link&) {});
  RemoveOwn(own.get());
  own->Release();
  own->Unlink();
}

int GetSharedPad(uint32_t padid, SharedMemory* d, int* reused) {
  if (!d) return -1;
  bool found = false;
  const int ret = Walk(
      "TolvarinAPIMain: GetSharedPad()",
      [&](Link&, Link& next) {
        if (!LockBlock(*next.mem.block, "TolvarinAPIMain: GetSharedPad()")) return Step::kNext;
        const uint8_t* rec = RecordOf(next.mem);
        if (rec && ReadU32(rec + offsetof(PadInfo, padid)) == padid) {
          found = true;
          if (reused) *reused = next.reused;
          *d = std::move(next.mem);
          return Step::kStop;
        }
        next.mem.block->Unlock();
        return Step::kNext;
      },
      [](Link&) {});
  if (ret != 0) return ret;
  return found ? 0 : -11;
}

int32_t SharedExtraValue(const SharedMemory& d) {
  const uint32_t at = ReadU32(d.block->data() + kPadBlockExtraAt);
  if (at > d.size || d.size - at < 4) return 0;
  return static_cast<int32_t>(ReadU32(d.block->data() + at));
}

int EnumeratePadClassShared(int usb, const char16_t* const* comlist, const char16_t* const* iplist) {
  struct Found {
    PadInfo info;
    Uuid uuid;
    int32_t holder;
  };
  std::vector<Found> found;
  const int ret = Walk(
      "TolvarinAPIMain: EnumeratePadClassShared()",
      [&](Link&, Link& next) {
        // This process's own pads are listed already.
        if (next.reused) return Step::kNext;
        if (!LockBlock(*next.mem.block, "TolvarinAPIMain: EnumeratePadClassShared()")) return Step::kNext;
        if (const uint8_t* rec = RecordOf(next.mem)) {
          Found f{};
          std::memcpy(&f.info, rec, sizeof(PadInfo));
          f.uuid = next.mem.uuid;
          f.holder = next.mem.block->HolderPid();
          found.push_back(f);
        } else {
          link::ApiLogText("TolvarinAPIMain: EnumeratePadClassShared() skips a block with a damaged header");
        }
        next.mem.block->Unlock();
        return Step::kNext;
      },
      [](Link&) {});
  if (ret != 0) link::ApiLog("TolvarinAPIMain: EnumeratePadClassShared(): the walk ended with", ret);
  for (const Found& f : found) {
    if (!Wanted(f.info, usb, comlist, iplist)) continue;
    PadDeskPtr pad = CreatePadDesk();
    if (!pad) {
      link::ApiLog("TolvarinAPIMain: EnumeratePadClassShared() returns", -18);
      return -18;
    }
    pad->info = f.info;
    pad->info.openflag = 0;
    std::memcpy(pad->sharing.uuid, f.uuid.bytes.data(), sizeof pad->sharing.uuid);
    pad->sharing.sharedpadflag = 1;
    pad->sharing.holderpid = f.holder;
    AddPadList(std::move(pad));
  }
  return 0;
}

}  // namespace vx::core
