#pragma once
#include <cstdint>

#include "commands/rect.h"
#include "link/pad_desk.h"
#include "link/pad_model.h"

// What the sensor commands need to know about a pad beyond the family tests.
namespace vx::commands {

inline constexpr uint32_t kCapabilityPenScroll = 0x4000;
inline constexpr uint32_t kCapabilityKeypad = 0x40000;

inline bool HasPenScroll(const PadDesk* p) { return (p->info.capabilities & kCapabilityPenScroll) != 0; }
inline bool HasKeypad(const PadDesk* p) { return (p->info.capabilities & kCapabilityKeypad) != 0; }

inline uint32_t SensorWait(const PadDesk* p) { return vx::link::IsBryla(p) ? 10000 : 2000; }

inline bool Recording(PadDesk* p) { return p->link.signsessionflag.load() != 0; }

// Areas that share at least one pixel (right and bottom are exclusive, so
// rectangles that only touch do not meet).
inline bool RectsMeet(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline RECT ToRect(const int32_t (&r)[4]) { return RECT{r[0], r[1], r[2], r[3]}; }

// The visible screen at the current scroll position (caller holds hotspotlock).
inline RECT VisibleScreenAtScroll(const PadDesk* p) {
  const int32_t x = p->link.scrollpos[0], y = p->link.scrollpos[1];
  return RECT{x, y, x + static_cast<int32_t>(p->info.displaywidth2), y + static_cast<int32_t>(p->info.displayheight2)};
}

inline constexpr uint32_t kCapabilityEncryptedBioData = 0x400;

// Capture slots and signature windows: 0, and 1..9 on Bryla pads.
inline bool ValidSlot(const PadDesk* p, int slot) {
  return slot == 0 || (vx::link::IsBryla(p) && slot > 0 && slot < vx::link::kCaptureSlots);
}

// Pads whose signings carry a slot descriptor with the pad's rate code and
// whose slot hashes are checked: all but the first firmware of the oldest
// families.
inline bool HasSigningRecord(const PadDesk* p) {
  using namespace vx::link;
  return !((IsVaren(p) && !FwAtLeast(p, 1, 16)) || (IsMorva(p) && !FwAtLeast(p, 1, 25)));
}

}  // namespace vx::commands
