#pragma once
// The capability word: which controller features a pad offers, derived from
// the manufacturing capability bits of its record, its model and firmware.
#include <cstdint>

#include "link/pad_desk.h"

namespace vx::controller {

// Capability bits that operations test.
inline constexpr int kCapDrawPath = 0x1;          // chooses the drawing path
inline constexpr int kCapBacklight = 0x2;
inline constexpr int kCapPenScrolling = 0x10;
inline constexpr int kCapServiceType0 = 0x20;
inline constexpr int kCapBiometrics = 0x40;
inline constexpr int kCapRsaSign = 0x100;
inline constexpr int kCapEncryptionCert = 0x800;
inline constexpr int kCapRsaSign2 = 0x1000;
inline constexpr int kCapDevicePassword = 0x2000;
inline constexpr int kCapSecureMode = 0x4000;
inline constexpr int kCapNfc = 0x10000;
inline constexpr int kCapKeypad = 0x20000;
inline constexpr int kCapService = 0x80000;
// Scroll buttons: up and down (0x4), also left and right (0x8).
inline constexpr int kCapScrollButtons = 0x4;
inline constexpr int kCapSideScrollButtons = 0x8;

// Manufacturing capability bits (the record's `capabilities`).
inline constexpr uint32_t kMfgBacklight = 0x8;
inline constexpr uint32_t kMfgRsa = 0x10;
inline constexpr uint32_t kMfgPenScroll = 0x4000;
inline constexpr uint32_t kMfgNfc = 0x10000;
inline constexpr uint32_t kMfgKeypad = 0x40000;
inline constexpr uint32_t kMfgNoService = 0x80000;

// Firmware at least major.minor.
inline bool FirmwareAtLeast(const PadInfo& info, uint32_t major, uint32_t minor) {
  return info.fwmajor > major || (info.fwmajor == major && info.fwminor >= minor);
}

// The capability word of a pad. `keypadCapacity` is what the pad's keypad
// query reported (negative when it failed or was not asked).
int ComputeCapabilities(const PadInfo& info, int keypadCapacity);

// The capability word after the manufacturing bits became `mfg` (features
// switched off in the pad).
int CapabilitiesForFeatureMask(int capabilities, uint32_t mfg);

}  // namespace vx::controller
