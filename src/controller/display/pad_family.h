#pragma once
// Model families of a pad record, for the display mirror (which decides by
// the record it was built for and needs no open-pad checks). The model
// numbers live with the pad record.
#include "link/pad_desk.h"

namespace vx::controller::family {

inline bool Varen(const PadInfo& p) { return link::IsVaren(p); }
inline bool Quil(const PadInfo& p) { return link::IsQuil(p); }
inline bool Morva(const PadInfo& p) { return link::IsMorva(p); }
inline bool Morva1(const PadInfo& p) { return link::IsMorva1(p); }
inline bool Morva2(const PadInfo& p) { return link::IsMorva2(p); }
inline bool Trell(const PadInfo& p) { return link::IsTrell(p); }
inline bool Faxon(const PadInfo& p) { return link::IsFaxon(p); }
inline bool Bryla(const PadInfo& p) { return link::IsBryla(p); }
inline bool Colour(const PadInfo& p) { return Morva(p) || Trell(p) || Faxon(p) || Bryla(p); }
// Firmware at least major.minor.
inline bool Fw(const PadInfo& p, uint32_t major, uint32_t minor) { return link::FwAtLeast(p, major, minor); }

}  // namespace vx::controller::family
