#pragma once
// Model families of a pad record, for the display mirror (which decides by
// the record it was built for and needs no open-pad checks).
#include "link/pad_desk.h"

namespace vx::controller::family {

inline bool Varen(const PadInfo& p) { return p.modelnumber == 1 || p.modelnumber == 2; }
inline bool Quil(const PadInfo& p) { return p.modelnumber == 5 || p.modelnumber == 6; }
inline bool Morva(const PadInfo& p) { return p.modelnumber == 11 || p.modelnumber == 12; }
inline bool Morva1(const PadInfo& p) { return Morva(p) && p.fwmajor < 2; }
inline bool Morva2(const PadInfo& p) { return Morva(p) && p.fwmajor >= 2; }
inline bool Trell(const PadInfo& p) { return p.modelnumber == 15 || p.modelnumber == 16; }
inline bool Faxon(const PadInfo& p) { return p.modelnumber >= 21 && p.modelnumber <= 23; }
inline bool Bryla(const PadInfo& p) { return p.modelnumber >= 31 && p.modelnumber <= 33; }
inline bool Colour(const PadInfo& p) { return Morva(p) || Trell(p) || Faxon(p) || Bryla(p); }
// Firmware at least major.minor.
inline bool Fw(const PadInfo& p, uint32_t major, uint32_t minor) {
  return p.fwmajor > major || (p.fwmajor == major && p.fwminor >= minor);
}

}  // namespace vx::controller::family
