#pragma once
#include <cstddef>
#include <cstdint>

struct PadDesk;

// The pad's numbered objects (keys, hashes) and the checks the pad's
// cryptography makes on captured data. Results are 0 or a negative status.
namespace vx::commands {

// Object the document hash of a signing goes to (64 bytes, zero-padded).
inline constexpr uint32_t kObjectHash1 = 15;
inline constexpr uint32_t kHash1Bytes = 64;

// Writes `size` bytes to object `object` in chunks of 0xA8 requests (object,
// offset, count, data), each echoed by a 0x98 answer. -28 when the pad has no
// such object, -20 for any other answer or a failed exchange.
int RSAWriteNumber(PadDesk* pad, uint32_t object, const uint8_t* data, uint32_t size);

// Checks the running hash of capture slot `slot` (digest bytes in reverse
// order) against what the pad recorded. 0 when they agree or when there is
// nothing on the pad to compare with; positive when the data differ.
int VerifySlotHash(PadDesk* pad, int slot, const uint8_t* digest, size_t size);

}  // namespace vx::commands
