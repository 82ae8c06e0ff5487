#pragma once
// StandbyStores: what the controller keeps about the pad's standby picture,
// its slideshow and the division of image stores between applications (the
// owner table read from VXPadStores.ini). The operations are CVXPad's
// (standby_*.cpp, slideshow.cpp, store_reservation.cpp); this class holds
// their state and the rules that need no pad.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controller/display/display_mirror.h"
#include "link/pad_desk.h"

namespace vx::controller {

class CVXPad;

// One entry of the store owner table: `count` display-size stores from
// `first` (counted among the display-size stores) belong to `appName`.
struct StoreOwner {
  std::u16string appName;
  int first = 0;
  int count = 0;
};

class StandbyStores {
 public:
  // Slide durations are limited to this range (milliseconds).
  static constexpr int kMinSlideMs = 100;
  static constexpr int kMaxSlideMs = 300000;
  // A duration above this is counted in seconds in the pair form.
  static constexpr int kTenthsLimitMs = 25500;
  static constexpr uint8_t kSecondsFlag = 0x40;
  static constexpr int kMaxSlides = 32;

  // The owner table of the configuration; copied into each mirror built.
  const std::vector<StoreOwner>& Owners() const { return owners_; }
  void SetOwners(std::vector<StoreOwner> owners) { owners_ = std::move(owners); }

  // A store of the open pad (`mirror`) for application `appName` to draw
  // into: type -1 one of the application's display-size stores in the owner
  // table (any free store on a Bryla), type -2 any free store (the
  // application's on Trell and Faxon); protected stores are passed over
  // unless `ignoreProtection`. The store's target number, or 1 (the
  // background memory) when none qualifies; stores passed over as another
  // application's get mode 3. Logs under `pad`'s "CVXPad::ReserveStore()".
  int ReserveStore(CVXPad& pad, DisplayMirror& mirror, const std::u16string& appName, int type,
                   bool ignoreProtection) const;

  // The store that holds the standby picture: the first display-size store,
  // or store 0 on pads without display-size stores (Varen, Quil, Morva1).
  static int StandbyStore(int fullStores, int displayStores) { return displayStores > 0 ? fullStores : 0; }

  // Reads a list of decimal numbers, each followed by one separator
  // character (any character that cannot continue the number; the last
  // needs none). False for a text with something else where a number
  // should start; an empty text gives an empty list.
  static bool ParseNumbers(const char16_t* text, std::vector<long>* out);

  // A slide duration limited to kMinSlideMs..kMaxSlideMs.
  static int ClampDuration(long ms);

  // The pair (store byte, count) of a slide shown for `ms` milliseconds:
  // tenths of a second up to kTenthsLimitMs, seconds (flag 0x40) above,
  // at most 255 counts.
  static std::array<uint8_t, 2> Pair(int store, int ms);

  // The pad takes one duration per slide (pairs) with a per-slide time.
  static bool TakesPairs(const PadInfo& info);

 private:
  std::vector<StoreOwner> owners_;
};

}  // namespace vx::controller
