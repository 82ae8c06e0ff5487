#pragma once
// The pad's AES exchange: the session key the pad hands over wrapped for the
// host's exchange key, the key set (AESSetKey) and the CBC vector reset
// (AESSetCBCVector, with the start/stop exchange older firmware needs).
// Layouts in docs/pad-protocol.md ("Session key (AES)").
#include <cstddef>
#include <cstdint>

struct PadDesk;

namespace vx::commands {

// Loads `key` (16 or 32 bytes) as the pad's working key and has the pad
// take its session key: 0, -20 when the pad does not answer 0x90.
int AESSetKey(PadDesk* pad, const uint8_t* key, size_t size);
// Clears the CBC vector; on firmware that needs it (and with a key set) the
// pad's vector is brought to zero with a start/stop exchange.
int AESSetCBCVector(PadDesk* pad);

// Set up before an exchange that carries AES blocks (session key fetched on
// the first use after open, key set, vector reset), and reset after it.
// -25 on pads opened without the key exchange (aesmode 1).
int AesExchangeBegin(PadDesk* pad);
void AesExchangeEnd(PadDesk* pad);

// Decrypts pad blocks in the running CBC chain (keypad entries) in place.
int AesDecryptChained(PadDesk* pad, uint8_t* data, size_t size);
// Encrypts host blocks each on its own with the working key (passwords,
// object 19); `size` a multiple of 16.
int AesEncryptBlocks(PadDesk* pad, uint8_t* data, size_t size);

// Starts the PUK3 key thread (at open with aesmodes 2 and 3).
int StartPuk3Thread(PadDesk* pad);

// Firmware whose CBC vector is reset only by a capture start.
bool NeedsVectorExchange(const PadDesk* pad);

}  // namespace vx::commands
