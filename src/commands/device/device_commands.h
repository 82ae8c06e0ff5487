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

// Function codes of APIFactorySettings used elsewhere.
inline constexpr int kFactoryWritePressureLevel = 5;
inline constexpr int kFactoryReadPressureLevel = 6;
inline constexpr int kFactoryService = 20;
inline constexpr int kFactoryReadLogText = 31;
// One of the numbered manufacturing, option and service functions. `value`
// is the code's value, in/out value or array of values, `data` and
// `datasize` its data buffer:
//   1  pad id *value and (data, 16 UTF-16 characters) the serial text of an
//      unprogrammed pad (-10 otherwise)
//   2  model number *value of a pad without one (-10), with today's date
//   3  capability mask *value (out: what the pad kept)
//   4  end of test: *value bit 0 keeps the test date, bit 1 skips 0x88
//   5  *value = pressure level to write (limited to 0..65535; out: written)
//   6  *value := pressure level
//   7  *value (0..7) to service function 0
//   8, 9   write / read value[0..1] (parameters 38, 40)
//   10 mode *value 0, 1 or 2 (parameter 100)
//   11, 12 write / read value[0..3] (parameters 101, 103, 102, 105)
//   13 command 0xAC
//   14, 15 the text in data (1..126 characters, zero-terminated)
//   16, 17 write (0 or 1) / read *value (parameter 104)
//   18, 19 device passwords (data is wiped in every case)
//   20 service operation *value: 0 open the link, 1 close it, 2 pass the
//      message in data (datasize bytes, at most 62) and return the answer
//      there, 3 / 4 slideshow off / on, 5 write the uint32 in data to
//      parameter 108
//   21 *value := parameter 44; 22 data (8 bytes) := parameter block 106
//   23 draws the service store; 24, 25 service functions 12, 13
//   26, 27 write value[0..1] (parameters 114, 113) / read value[0..5]
//   28 *value to service function 14; 29 *value := parameter 109
//   30 the service store's hash in data (16 bytes): *value 1 writes it, 0
//      reads it
//   31 *value = log entry number; data receives the entry's text
//      (zero-terminated, at most 60 characters, cut to datasize)
// -3 for a code outside 1..31.
int APIFactorySettings(int padIndex, int code, uint32_t* value, void* data, size_t datasize);

}  // namespace vx::commands
