/*
 * Turns a pad record's manufacturing bits into the capability word. ComputeCapabilities first maps
 * the manufacturing bits to capability bits. A switch on the model number then adds drawing,
 * scroll and service-type bits, and clears bits the firmware is too old for.
 * CapabilitiesForFeatureMask later clears only the bits whose manufacturing bits are off in a new
 * mask.
 */
#include "controller/device/capabilities.h"

namespace vx::controller {

namespace {

uint32_t If(bool condition, uint32_t bits) { return condition ? bits : 0u; }

}  // namespace

int ComputeCapabilities(const PadInfo& info, int keypadCapacity) {
  const uint32_t m = info.capabilities;
  uint32_t c = 0;
  if (m & kMfgRsa) {
    c = 0x61C0 | If(m & 0x20, 0x200) | If(m & 0x40, 0x400) | If(m & 0x80, 0x800) | If(m & 0x100, 0x1000) |
        If(m & 0x2000, 0x8000) | If(m & 0x20000, 0x100000);
  }
  c |= If(m & kMfgNfc, 0x10000);
  // A keypad query reporting 32 or more also sets 0x40000; a negative result sets only kCapKeypad.
  if (m & kMfgKeypad) c |= kCapKeypad | If(keypadCapacity >= 32, 0x40000);
  c |= If(!(m & kMfgNoService), kCapService);

  const bool service = c & kCapService;
  // below(1, 17) is true for 1.16 and any 0.x firmware, and false for 1.17 and 2.0.
  auto below = [&](uint32_t major, uint32_t minor) { return !FirmwareAtLeast(info, major, minor); };
  switch (info.modelnumber) {
    case 1: case 2:  // Varen
      if (service && (m & kMfgBacklight)) c |= kCapBacklight;
      if (below(1, 17)) c &= ~0x100u;
      if (below(1, 18)) c &= ~0x2000u;
      if (below(1, 25)) c &= ~0x4000u;
      if (!below(2, 10) && service && (c & kCapBacklight)) c |= kCapServiceType0;
      if (below(2, 13)) c &= ~0x100000u;
      break;
    case 5: case 6:  // Quil
      if (service && (m & kMfgBacklight)) c |= 0x22;
      break;
    case 11: case 12:  // Morva
      c |= service ? 0x7 : 0x4;
      if (below(1, 27)) c &= ~0x100u;
      if (below(1, 28)) c &= ~0x2000u;
      if (below(1, 34)) c &= ~0x4000u;
      if (!below(2, 3)) c |= kCapServiceType0;
      if (below(2, 17)) c &= ~0x100000u;
      break;
    case 15: case 16:  // Trell
      c |= service ? 0x7 : 0x4;
      if (!below(1, 6)) c |= kCapServiceType0;
      if (below(1, 32)) c &= ~0x100000u;
      break;
    case 21: case 22: case 23:  // Faxon
      c |= service ? 0x27 : 0x24;
      if (m & kMfgPenScroll) c |= kCapPenScrolling;
      if (below(1, 31)) c &= ~0x100000u;
      break;
    case 31: case 32: case 33:  // Bryla
      // Bryla always loses kCapSecureMode, although the RSA block sets it through 0x61C0.
      c &= ~0x4000u;
      c |= service ? 0x27 : 0x24;
      if (below(1, 8)) {
        c &= ~0x80u;
      } else {
        c |= 0xC;
      }
      if (below(1, 10)) c &= ~0x2000u;
      c &= ~0x100000u;
      break;
    default:
      break;
  }
  return static_cast<int>(c);
}

int CapabilitiesForFeatureMask(int capabilities, uint32_t mfg) {
  // Only clears bits, so a bit already off stays off whatever mfg holds.
  uint32_t c = static_cast<uint32_t>(capabilities);
  if (mfg & kMfgRsa) {
    if (!(mfg & 0x20)) c &= ~0x200u;
    if (!(mfg & 0x40)) c &= ~0x400u;
    if (!(mfg & 0x80)) c &= ~0x800u;
    if (!(mfg & 0x100)) c &= ~0x1000u;
    if (!(mfg & 0x2000)) c &= ~0x8000u;
  } else {
    // 0x9E60 covers the five optional RSA bits plus 0x40 and 0x20; 0x100, 0x2000 and 0x4000 stay.
    c &= ~0x9E60u;
  }
  return static_cast<int>(c);
}

}  // namespace vx::controller
