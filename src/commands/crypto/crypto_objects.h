#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "commands/crypto/crypto_log.h"

struct PadDesk;

// The pad's numbered objects (keys, hashes, files, key BLOBs), moved in
// chunks of 0xA8 requests (object, offset, count, data) that the pad echoes
// with 0x98, and the commands its cryptography runs itself. Layouts are in
// docs/pad-protocol.md ("Pad cryptography"). Results are 0 or a negative
// status: -28 when the pad has no such object (it echoes object 256), -20
// for any other answer or a failed exchange.
namespace vx::commands {

// Object the document hash of a signing goes to (64 bytes, zero-padded).
inline constexpr uint32_t kObjectHash1 = 15;
inline constexpr uint32_t kHash1Bytes = 64;

// Objects and commands of the pad's cryptography.
namespace rsaobj {
inline constexpr uint32_t kSigningModulus = 1;
inline constexpr uint32_t kSigningExponent = 2;
inline constexpr uint32_t kSignHash = 19;         // hash signed under a password, written encrypted
inline constexpr uint32_t kPasswordInfo = 22;
inline constexpr uint32_t kResult = 23;           // signature or wrapped key of the last command
inline constexpr uint32_t kSigningKeyLength = 31;
inline constexpr uint32_t kEncryptionKeyLength = 32;
inline constexpr uint32_t kExchangeKey = 33;      // the host's exchange key (modulus)
inline constexpr uint32_t kWrappedSessionKey = 34;
inline constexpr uint32_t kSigningKeyOrigin = 41;
inline constexpr uint32_t kEncryptionFlags = 43;
inline constexpr uint32_t kFileBase = 0x1000;     // file n is object kFileBase + n
inline constexpr uint32_t kBlobBase = 0x2000;     // key BLOB n is object kBlobBase + n
// Commands (0xA8 with a selector and no transfer fields).
inline constexpr uint32_t kMessagePassword = 20;
inline constexpr uint32_t kSignHashFollows = 35;
inline constexpr uint32_t kAesKeySet = 36;
inline constexpr uint32_t kFunctionBase = 0x100;  // the pad runs function code n as kFunctionBase + n
}  // namespace rsaobj

// Size of the pad's RSA numbers: 256 bytes, 512 on pads with 4096-bit keys.
uint32_t NumberBytes(const PadDesk* pad);

// Reads / writes `size` bytes of object `object` from offset 0. Written
// chunks hold a multiple of `unit` bytes (16 for AES blocks).
int RSAReadNumber(PadDesk* pad, uint32_t object, uint8_t* out, uint32_t size);
int RSAWriteNumber(PadDesk* pad, uint32_t object, const uint8_t* data, uint32_t size, uint32_t unit = 4);
// Writes `size` bytes (a multiple of 16) in AES blocks under the pad's
// session key; object 19 is announced first (request 35).
int RSAWriteNumberEncrypted(PadDesk* pad, uint32_t object, const uint8_t* data, uint32_t size);
// A key length in bits (objects 31 and 32).
int RSAReadKeyLen(PadDesk* pad, uint32_t object, uint32_t* bits);
// 32-bit values (objects 41, 43).
int RSAReadLongValue(PadDesk* pad, uint32_t object, uint32_t* value);
int RSAWriteLongValue(PadDesk* pad, uint32_t object, uint32_t value);
// Files and key BLOBs: a 32-bit length, then the content.
int RSAReadFile(PadDesk* pad, uint32_t file, std::vector<uint8_t>* out);
int RSAWriteFile(PadDesk* pad, uint32_t file, const uint8_t* data, size_t size);
int RSAWriteKeyBLOB(PadDesk* pad, uint32_t blob, const uint8_t* der, size_t size);

// Sends 0xA8 with `selector` and `payload` and waits `waitMs` for the
// answer: 0x90 gives 0, 0x9C gives 0 and its value in *value, 0x9D the
// pad's status; anything else -20 (logged under `name`).
int RsaPadCommand(PadDesk* pad, std::string_view name, uint32_t selector, const uint8_t* payload, size_t size,
                  uint32_t waitMs, uint32_t* value = nullptr);

// Command wait: 2 s (10 s on a Bryla) and the 30 s of the commands that
// make the pad compute with its keys.
uint32_t CryptoWait(const PadDesk* pad);
inline constexpr uint32_t kKeyWorkWaitMs = 30000;

// Checks the running hash of capture slot `slot` (digest bytes in reverse
// order) against what the pad recorded. 0 when they agree or when there is
// nothing on the pad to compare with; positive when the data differ.
int VerifySlotHash(PadDesk* pad, int slot, const uint8_t* digest, size_t size);

}  // namespace vx::commands
