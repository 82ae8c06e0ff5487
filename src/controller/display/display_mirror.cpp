/*
 * Keeps the controller's picture of an open pad's display: a target table built from the pad's
 * model family, one buffer bitmap per display memory, the image stores and a host-only bitmap.
 * Build must run first, and Buffer and Store return null outside the built ranges. SetTarget
 * checks a choice against keypad inversion, content signing and the table. It reserves or prepares
 * the store named and records the choice in the table, which TargetWidth and TargetHeight then
 * read.
 */
#include "controller/display/display_mirror.h"

#include <algorithm>
#include <new>

#include "controller/cvxpad.h"
#include "controller/display/pad_family.h"
#include "commands/display/display_commands.h"

namespace vx::controller {

// Counts are clamped to the range from 0 to the limits, so a negative count builds nothing.
DisplayMirror::DisplayMirror(CVXPad& owner, int padIndex, const PadInfo& info, int displays, int fullStores,
                             int displayStores)
    : owner_(owner),
      padIndex_(padIndex),
      info_(info),
      displays_(std::clamp(displays, 0, kMaxBuffers)),
      fullStores_(std::clamp(fullStores, 0, kMaxFullStores)),
      displayStores_(std::clamp(displayStores, 0, kMaxDisplayStores)) {}

DisplayMirror::~DisplayMirror() = default;

int DisplayMirror::Build() {
  const PadInfo& p = info_;
  const bool colour = family::Colour(p);
  table_ = DisplayTargetTable{};
  table_.display = DisplayDepthOfModel(p.modelnumber) != 0 && displays_ > 0;
  table_.overlayBuffer = colour;
  table_.secondDisplay = family::Quil(p) || family::Morva2(p) || family::Trell(p) || family::Faxon(p) || family::Bryla(p);
  table_.stores = colour;
  table_.fullStores = fullStores_;
  table_.displayStores = displayStores_;
  table_.totalStores = fullStores_ + displayStores_;
  table_.firstStoreTarget = displays_;
  savedTable_.reset();
  // Without a display no bitmaps are built, and the call still succeeds.
  if (!table_.display) return 0;

  const int w = MemoryWidth(), h = MemoryHeight(), vw = VisibleWidth(), vh = VisibleHeight();
  try {
    buffers_.clear();
    stores_.clear();
    for (int n = 0; n < displays_; ++n) {
      auto b = std::make_unique<CBufferBitmap>();
      if (b->Init(w, h, vw, vh, p.modelnumber) != 0) return kCtlResource;
      // The memory holds whatever the pad held before: unknown, all of it.
      b->Clear();
      b->SetSent(true);
      buffers_.push_back(std::move(b));
    }
    for (int n = 0; n < table_.totalStores; ++n) {
      auto s = std::make_unique<CStoreBitmap>();
      // The first fullStores_ stores span the memory height and the rest the visible height. With
      // 2 full and 3 display-size stores, stores 0 and 1 get h and stores 2 to 4 get vh.
      const int storeHeight = n < fullStores_ ? h : vh;
      if (s->Init(w, storeHeight, vw, vh, p.modelnumber) != 0) return kCtlResource;
      stores_.push_back(std::move(s));
    }
  } catch (const std::bad_alloc&) {
    return kCtlOutOfMemory;
  }
  return RecreateHostOnly();
}

int DisplayMirror::ReadPadDisplays() {
  uint32_t draw = 0, shown = 0;
  const int status = commands::APIGetDisplay(padIndex_, &draw, &shown);
  // On failure the recorded draw and shown memories are left as they were.
  if (status != 0) return status;
  draw_ = static_cast<int>(draw);
  shown_ = static_cast<int>(shown);
  return 0;
}

int DisplayMirror::RecreateHostOnly() {
  try {
    auto b = std::make_unique<CMemoryBitmap>();
    if (b->Init(MemoryWidth(), MemoryHeight(), VisibleWidth(), VisibleHeight(), info_.modelnumber) != 0) {
      return kCtlResource;
    }
    hostOnly_ = std::move(b);
    return 0;
  } catch (const std::bad_alloc&) {
    return kCtlResource;
  }
}

CBufferBitmap* DisplayMirror::Buffer(int n) {
  return n >= 0 && n < BufferCount() ? buffers_[static_cast<size_t>(n)].get() : nullptr;
}

CStoreBitmap* DisplayMirror::Store(int n) {
  return n >= 0 && n < StoreCount() ? stores_[static_cast<size_t>(n)].get() : nullptr;
}

int DisplayMirror::BufferOfTarget(int target) const {
  switch (target) {
    case kTargetForeground: return shown_;
    // Background is memory 1 unless memory 1 is shown; with memory 2 shown it is still 1.
    case kTargetBackground: return shown_ == 1 ? 0 : 1;
    // Memory 2 and every other number are returned unchanged.
    default: return target;
  }
}

int DisplayMirror::StoreMode(int store, int* mode) {
  CStoreBitmap* s = Store(store);
  if (s == nullptr) return kCtlResource;
  *mode = s->Mode();
  return 0;
}

int DisplayMirror::SetStoreMode(int store, int mode) {
  CStoreBitmap* s = Store(store);
  if (s == nullptr) return kCtlResource;
  if (mode < 0 || mode > 3) return kCtlInvalidArgument;
  s->SetMode(mode);
  return 0;
}

int DisplayMirror::TargetWidth() const {
  const bool fullStore = table_.kind == TargetKind::kStore && table_.storeIndex < fullStores_;
  // Memory 2, the host-only bitmap and display-size stores take the visible width.
  const bool buffer = table_.kind == TargetKind::kBuffer && !table_.hostOnly && BufferOfTarget(table_.drawTarget) != 2;
  return buffer || fullStore ? MemoryWidth() : VisibleWidth();
}

int DisplayMirror::TargetHeight() const {
  const int buffer = BufferOfTarget(table_.drawTarget);
  const bool fullStore = table_.kind == TargetKind::kStore && table_.storeIndex < fullStores_;
  // Memories 2 and 3 also take the visible height. For example, shown_ 0 with target Background
  // gives memory 1, so the memory height.
  const bool bigBuffer = table_.kind == TargetKind::kBuffer && !table_.hostOnly && buffer != 2 && buffer != 3;
  return bigBuffer || fullStore ? MemoryHeight() : VisibleHeight();
}

void DisplayMirror::RestoreTable() {
  if (savedTable_) table_ = *savedTable_;
  // The saved table is restored at most once; a second call keeps the current table.
  savedTable_.reset();
}

int DisplayMirror::SetTarget(int target) {
  // Firmware that cannot invert keypad hotspots itself needs the host to do
  // it on the foreground, so the target must stay there meanwhile.
  const PadInfo& p = info_;
  const bool hostInverts = (family::Faxon(p) && !family::Fw(p, 1, 36)) || (family::Trell(p) && !family::Fw(p, 1, 34)) ||
                           (family::Morva(p) && !family::Fw(p, 2, 19)) || (family::Varen(p) && !family::Fw(p, 2, 15));
  if (keypadInversionActive && hostInverts && target != kTargetForeground) return kCtlKeypadTarget;
  // Target changes are refused in every content-signing state except 0, 5 and 6.
  if (contentSigningState != 0 && contentSigningState != 5 && contentSigningState != 6) return kCtlContentSigning;

  const bool storeTarget =
      table_.stores && target >= table_.firstStoreTarget && target < table_.firstStoreTarget + table_.totalStores;
  // The overlay counts as a target only when the table offers it and at least three memories
  // exist.
  const bool known = target == kTargetHostOnly || target == kTargetReserveAny || target == kTargetReserveDisplaySize ||
                     target == kTargetForeground || target == kTargetBackground ||
                     (target == kTargetOverlay && table_.overlayBuffer && displays_ > 2) || storeTarget;
  if (!known) return kCtlInvalidArgument;

  int selected = target;
  if (target == kTargetHostOnly) {
    // A host-only target starts from a fresh bitmap, dropping what the previous host-only bitmap
    // held.
    const int status = RecreateHostOnly();
    if (status != 0) return status;
  } else if (target == kTargetReserveAny || target == kTargetReserveDisplaySize) {
    // The reservation belongs to the controller (the owner table and the
    // application's name are its).
    selected = owner_.ReserveStore(target, 0);
    if (selected < 0) return selected;
    // A reserved number at or above firstStoreTarget is a store and is put in mode 2. A lower one
    // is a buffer and is used as it is.
    if (selected >= table_.firstStoreTarget) {
      const int status = SetStoreMode(selected - table_.firstStoreTarget, 2);
      if (status != 0) return status;
    }
  } else if (storeTarget) {
    uint32_t locked = 0;
    // Only the status of this read counts; the lock value itself is not used.
    const int status = GetLockState(target - table_.firstStoreTarget, &locked);
    if (status < 0) return status;
  }

  table_.hostOnly = selected == kTargetHostOnly;
  // kTargetHostOnly (1000) lies at or above firstStoreTarget, so it must be excluded before the
  // range test.
  const bool store = !table_.hostOnly && selected >= table_.firstStoreTarget;
  table_.kind = store ? TargetKind::kStore : TargetKind::kBuffer;
  table_.drawTarget = selected;
  // With three display memories, target 5 becomes store 2. Buffer targets get kCtlInvalidArgument
  // as store index.
  table_.storeIndex = store ? selected - table_.firstStoreTarget : kCtlInvalidArgument;
  // A new target drops any table saved by signature capture, so a later RestoreTable leaves this
  // one in force.
  savedTable_.reset();
  // For a reservation, the result is the number the controller handed out, not the requested code.
  return selected;
}

}  // namespace vx::controller
