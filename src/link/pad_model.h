#pragma once
#include <cstdint>

#include "link/pad_desk.h"

// Model families as the link tests them (model numbers come from the pad).
namespace vx::link {

inline uint32_t Model(const PadDesk* p) { return p->info.modelnumber; }
inline bool IsVaren(const PadDesk* p) { return Model(p) == 1 || Model(p) == 2; }
inline bool IsQuil(const PadDesk* p) { return Model(p) == 5 || Model(p) == 6; }
inline bool IsMorva(const PadDesk* p) { return Model(p) == 11 || Model(p) == 12; }
inline bool IsTrell(const PadDesk* p) { return Model(p) == 15 || Model(p) == 16; }
inline bool IsFaxon(const PadDesk* p) { return Model(p) >= 21 && Model(p) <= 23; }
// IsBryla is in pad_desk.h.

// Firmware version at least major.minor.
inline bool FwAtLeast(const PadDesk* p, uint32_t major, uint32_t minor) {
  return p->info.fwmajor > major || (p->info.fwmajor == major && p->info.fwminor >= minor);
}

inline bool IsIpPad(const PadDesk* p) { return p->info.contype == -2; }
inline bool IsUsbPad(const PadDesk* p) { return p->info.contype == -1 || p->info.contype == -3; }

}  // namespace vx::link
