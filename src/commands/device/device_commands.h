#pragma once
#include <cstddef>
#include <cstdint>

// Device-level pad commands: LED, NFC reader, remote reset and the
// manufacturing, option and service functions of APIFactorySettings. Each
// takes the pad's index and returns 0 or a negative status: -8 for an index
// no descriptor has, -5 for a pad that is not open, then its own codes.
namespace vx::commands {

// LED flags (within the pad's LED mask): 1 yellow, 2 green, 4 red, 0 off.
// -9 for a flag outside the mask.
int APISetLED(int padIndex, uint32_t flags);

// NFC reader mode to read instead of set.
inline constexpr int32_t kNfcModeRead = -1;
// Sets the NFC reader mode (*mode & 3) or with *mode == -1 reads it; *mode
// receives the pad's mode. A closed pad is opened for the call. -1 null,
// -40 the pad has no NFC reader (*mode = 0).
int APISetNFCReader(int padIndex, int32_t* mode);

// Resets the pad remotely; 0 whatever it answers.
int APIRemoteReset(int padIndex);

// Function codes of APIFactorySettings (the full list is in
// factory_settings.cpp).
inline constexpr int kFactoryWritePressureLevel = 5;
inline constexpr int kFactoryReadPressureLevel = 6;
inline constexpr int kFactoryReadLogText = 31;
// One of the numbered factory, option and service functions. `value` is the
// code's value or in/out value, `data` and `datasize` its data buffer:
//   5  *value = pressure level to write (limited to 0..65535; out: the pad's)
//   6  *value := pressure level
//   31 *value = log entry number; data receives the entry's text
//      (zero-terminated, at most 60 characters, cut to datasize)
// -3 for a code outside 1..31.
int APIFactorySettings(int padIndex, int code, uint32_t* value, void* data, size_t datasize);

}  // namespace vx::commands
