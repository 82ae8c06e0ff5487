#pragma once
#include <cstdint>

#include "link/pad_desk.h"
#include "link/pad_model.h"

// What the display and store commands need to know about a pad's model and
// firmware beyond the family tests of the link.
namespace vx::commands {

using vx::link::FwAtLeast;
using vx::link::IsBryla;
using vx::link::IsFaxon;
using vx::link::IsMorva;
using vx::link::IsQuil;
using vx::link::IsTrell;
using vx::link::IsVaren;

// Morva pads with firmware 2.x: they take the long command forms.
inline bool IsMorvaFw2(const PadDesk* p) { return IsMorva(p) && p->info.fwmajor == 2; }

// Copies between displays and stores carry positions and sizes.
inline bool HasLongCopyForm(const PadDesk* p) {
  return IsBryla(p) || IsTrell(p) || IsFaxon(p) || IsMorvaFw2(p);
}

// Older Faxon firmware cannot write a transfer that runs into the first
// 2 KiB of the next 128 KiB bank of its store memory.
inline bool NeedsBankSplit(const PadDesk* p) { return IsFaxon(p) && !FwAtLeast(p, 1, 44); }

// Result wait of a plain command (the link adds the extra wait of IP pads).
inline uint32_t CommandWait(const PadDesk* p) { return IsBryla(p) ? 10000 : 2000; }

inline uint32_t TotalStores(const PadDesk* p) { return p->info.mfg33 + p->info.mfg45; }
inline bool IsMonochrome(const PadDesk* p) { return p->info.info25 == 1; }

// One bit per existing store (all bits when there are 32 or more).
inline uint32_t StoreMask(const PadDesk* p) {
  const uint32_t n = TotalStores(p);
  return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}

// 0x00BBGGRR to the pad's RGB565.
inline uint16_t ToRgb565(uint32_t colour) {
  const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

}  // namespace vx::commands
