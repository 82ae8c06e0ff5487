#pragma once
#include <cstdint>

#include "link/pad_desk.h"
#include "link/pad_model.h"

// What the signing commands test about a pad beyond the family tests.
namespace vx::commands {

using vx::link::FwAtLeast;
using vx::link::IsBryla;
using vx::link::IsFaxon;
using vx::link::IsMorva;
using vx::link::IsQuil;
using vx::link::IsTrell;
using vx::link::IsVaren;

inline constexpr uint32_t kCapabilityEncryptedBioData = 0x400;

inline bool IsRecording(PadDesk* p) { return p->link.signsessionflag.load() != 0; }

// Result wait of a sensor command (the link adds the extra wait of IP pads).
inline uint32_t SigningWait(const PadDesk* p) { return IsBryla(p) ? 10000 : 2000; }

// Capture slots and signature windows: 0, and 1..9 on Bryla pads.
inline bool ValidSlot(const PadDesk* p, int slot) {
  return slot == 0 || (IsBryla(p) && slot > 0 && slot < vx::link::kCaptureSlots);
}

// Pads whose signings carry a slot descriptor with the pad's rate code and
// take the document hash: all but the first firmware of the oldest families.
inline bool HasSigningRecord(const PadDesk* p) {
  return !((IsVaren(p) && !FwAtLeast(p, 1, 16)) || (IsMorva(p) && !FwAtLeast(p, 1, 25)));
}

}  // namespace vx::commands
