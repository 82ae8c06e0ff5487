/*
 * Holds the process-wide pad list, open count and open controllers in one lazily built instance.
 * Each method holds the mutex for the whole call. AddOpen stores an owner at the slot equal to the
 * count before the call. RemoveOpen shifts later owners forward.
 */
#include "controller/device/pad_registry.h"

#include <algorithm>

namespace vx::controller {

PadRegistry& PadRegistry::Instance() {
  static PadRegistry registry;
  return registry;
}

void PadRegistry::SetPads(std::vector<PadInfo*> pads) {
  std::lock_guard lock(mutex_);
  // Owner slots survive a new list with the same count.
  if (pads.size() != pads_.size()) owners_.assign(pads.size(), nullptr);
  pads_ = std::move(pads);
}

int PadRegistry::PadCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(pads_.size());
}

PadInfo* PadRegistry::Record(int padIndex) const {
  std::lock_guard lock(mutex_);
  for (PadInfo* info : pads_)
    if (info && static_cast<int>(info->index) == padIndex) return info;
  return nullptr;
}

int PadRegistry::OpenPads() const {
  std::lock_guard lock(mutex_);
  return openPads_;
}

void PadRegistry::AddOpen(CVXPad* owner) {
  std::lock_guard lock(mutex_);
  const size_t slot = static_cast<size_t>(openPads_);
  if (slot >= owners_.size()) owners_.resize(slot + 1, nullptr);
  owners_[slot] = owner;
  ++openPads_;
}

void PadRegistry::RemoveOpen(CVXPad* owner) {
  std::lock_guard lock(mutex_);
  // Never goes below zero, even when more pads are removed than added.
  if (openPads_ > 0) --openPads_;
  auto it = std::find(owners_.begin(), owners_.end(), owner);
  if (it != owners_.end()) {
    // Keep the open controllers at the front, in open order.
    std::rotate(it, it + 1, owners_.end());
    owners_.back() = nullptr;
  }
}

}  // namespace vx::controller
