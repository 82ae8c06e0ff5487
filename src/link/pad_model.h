#pragma once
#include <cstdint>

#include "link/pad_desk.h"

// Model families as the link tests them (model numbers come from the pad).
namespace vx::link {

// The record predicates of pad_desk.h, for a descriptor.
inline uint32_t Model(const PadDesk* p) { return p->info.modelnumber; }
inline bool IsVaren(const PadDesk* p) { return IsVaren(p->info); }
inline bool IsQuil(const PadDesk* p) { return IsQuil(p->info); }
inline bool IsMorva(const PadDesk* p) { return IsMorva(p->info); }
inline bool IsTrell(const PadDesk* p) { return IsTrell(p->info); }
inline bool IsFaxon(const PadDesk* p) { return IsFaxon(p->info); }
inline bool FwAtLeast(const PadDesk* p, uint32_t major, uint32_t minor) { return FwAtLeast(p->info, major, minor); }

inline bool IsIpPad(const PadDesk* p) { return p->info.contype == -2; }
inline bool IsUsbPad(const PadDesk* p) { return p->info.contype == -1 || p->info.contype == -3; }

}  // namespace vx::link
