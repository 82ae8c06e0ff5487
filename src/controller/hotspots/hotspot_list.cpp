/*
 * Implements the hotspot list: it maps hotspot types to the pad's button flags, mirrors
 * rectangles, checks overlap and containment against the stored records, and keeps keypad texts in
 * a map keyed by hotspot id.
 */
#include "controller/hotspots/hotspot_list.h"

#include <cstddef>

namespace vx::controller {

namespace {

// Button flags: bits 0-1 the kind (1 fixed, 2 moves with scrolling), 4
// report events, 8 handled by the pad, 16 keypad key.
constexpr int32_t kCodeFixed = 5;
// 6 is kind 2 (moves with scrolling) plus 4 (report events).
constexpr int32_t kCodeMemory = 6;
// 26 is 16 (keypad key) plus 8 (handled by the pad) plus 2 (moves with scrolling).
constexpr int32_t kCodeKeypad = 26;

}  // namespace

int32_t HotspotList::ButtonCode(int type) {
  if (type == kHotspotKeypadKey) return kCodeKeypad;
  if (type == kHotspotMemoryButton) return kCodeMemory;
  return kCodeFixed;
}

platform::Rect HotspotList::Mirrored(const platform::Rect& rect, int width, int height) {
  // Left and right swap, as do top and bottom, so the result stays ordered. For example,
  // {10,5,30,15} in a 100 x 50 area becomes {70,35,90,45}.
  return platform::Rect{width - rect.right, height - rect.bottom, width - rect.left, height - rect.top};
}

bool HotspotList::Overlaps(const platform::Rect& rect, int type) const {
  for (const HotspotRecord& h : records_) {
    // KeypadGroup yields only true or false, so every type from -1 to 3 is compared with the
    // others, and types 4 and 5 are compared with each other.
    if (KeypadGroup(h.type) == KeypadGroup(type) && h.rect.Intersects(rect)) return true;
  }
  return false;
}

bool HotspotList::AllInside(const platform::Rect& rect) const {
  for (const HotspotRecord& h : records_) {
    // Disabled hotspots and keypad-group hotspots are skipped, so an empty list, or one holding
    // only those, gives true.
    if (h.mode == kHotspotDisabled || KeypadGroup(h.type)) continue;
    const bool inside = h.rect.left >= rect.left && h.rect.top >= rect.top && h.rect.right <= rect.right &&
                        h.rect.bottom <= rect.bottom;
    if (!inside) return false;
  }
  return true;
}

HotspotRecord* HotspotList::Find(int id) {
  return id >= 0 && id < Count() ? &records_[static_cast<std::size_t>(id)] : nullptr;
}

const HotspotRecord* HotspotList::Find(int id) const {
  return id >= 0 && id < Count() ? &records_[static_cast<std::size_t>(id)] : nullptr;
}

bool HotspotList::HasKeypadKeys() const {
  for (const HotspotRecord& h : records_)
    if (h.type == kHotspotKeypadKey) return true;
  return false;
}

bool HotspotList::SetKeyText(int id, std::u16string text) {
  // The lookup has to come before the assignment, because operator[] inserts the id.
  const bool fresh = keyTexts_.find(id) == keyTexts_.end();
  keyTexts_[id] = std::move(text);
  return fresh;
}

const std::u16string* HotspotList::KeyText(int id) const {
  const auto it = keyTexts_.find(id);
  return it == keyTexts_.end() ? nullptr : &it->second;
}

int HotspotList::Append(const platform::Rect& rect, int type) {
  records_.push_back(HotspotRecord{rect, type});
  return Count() - 1;
}

}  // namespace vx::controller
