#pragma once
// The controller's hotspots: the touch areas registered with the pad, in
// registration order. A hotspot's index in the list is both the id the
// application sees and the button index the pad uses.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/rect.h"

namespace vx::controller {

// Hotspot types: -1 a plain button, 0..3 scroll buttons, 4 a button in
// display-memory coordinates, 5 a keypad key.
enum HotspotType : int {
  kHotspotPlain = -1,
  kHotspotScrollDown = 0,
  kHotspotScrollUp = 1,
  kHotspotScrollRight = 2,
  kHotspotScrollLeft = 3,
  kHotspotMemoryButton = 4,
  kHotspotKeypadKey = 5,
};

// Hotspot modes: 0 disabled, 1 enabled and inverted while touched, 2
// enabled without inversion.
enum HotspotMode : int { kHotspotDisabled = 0, kHotspotInverting = 1, kHotspotPlainMode = 2 };

struct HotspotRecord {
  platform::Rect rect;  // as the application gave it, unrotated
  int type = kHotspotPlain;
  int mode = kHotspotInverting;
  int reserved = 1;
  bool inverted = false;  // the area is shown inverted now
};

class HotspotList {
 public:
  static bool ValidType(int type) { return type >= kHotspotPlain && type <= kHotspotKeypadKey; }
  static bool IsScroll(int type) { return type >= kHotspotScrollDown && type <= kHotspotScrollLeft; }
  // Types 4 and 5 live in display-memory coordinates and are compared only
  // with each other.
  static bool KeypadGroup(int type) { return type == kHotspotMemoryButton || type == kHotspotKeypadKey; }
  // The button flags the pad is given for a hotspot of `type`.
  static int32_t ButtonCode(int type);
  // `rect` turned by 180 degrees within a `width` x `height` area.
  static platform::Rect Mirrored(const platform::Rect& rect, int width, int height);

  // True when `rect` meets a hotspot of the same group as `type`.
  bool Overlaps(const platform::Rect& rect, int type) const;

  // True when every enabled hotspot outside the keypad group lies inside
  // `rect` (the part of a scrolled screen that stays in place).
  bool AllInside(const platform::Rect& rect) const;

  int Count() const { return static_cast<int>(records_.size()); }
  HotspotRecord* Find(int id);
  const HotspotRecord* Find(int id) const;
  const std::vector<HotspotRecord>& Records() const { return records_; }
  std::vector<HotspotRecord>& Records() { return records_; }
  // Appends an enabled hotspot; returns its id.
  int Append(const platform::Rect& rect, int type);
  // Empties the list; the key texts go with the next keypad key added.
  void Clear() {
    records_.clear();
    textsStale_ = true;
  }
  bool HasKeypadKeys() const;

  // ---- Keypad ---------------------------------------------------------------
  // The text each keypad key adds to an entry, by hotspot id. Returns false
  // when the id already had a text (which is replaced).
  bool SetKeyText(int id, std::u16string text);
  const std::u16string* KeyText(int id) const;
  void ClearKeyTexts() { keyTexts_.clear(); }
  // The list was cleared since the last keypad key was added.
  bool TextsStale() const { return textsStale_; }
  // Called for each keypad key added: the texts of keys cleared away go.
  void KeyAdded() {
    if (textsStale_) keyTexts_.clear();
    textsStale_ = false;
  }
  // Key presses not yet handed out; -1 while no keypad is set up.
  int keypadCounter = -1;
  // An entry collected by the first of the two calls that hand it out.
  std::optional<std::u16string> keypadEntry;

 private:
  std::vector<HotspotRecord> records_;
  std::map<int, std::u16string> keyTexts_;
  bool textsStale_ = false;
};

}  // namespace vx::controller
