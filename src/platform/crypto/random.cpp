/*
 * Fills a buffer from OpenSSL's random generator.
 */
#include "platform/crypto/random.h"

#include <openssl/rand.h>

#include <climits>

namespace vx::platform::crypto {

bool RandomBytes(uint8_t* out, size_t size) {
  if (size == 0) return true;
  // RAND_bytes takes an int length, so larger requests fail here instead of being truncated by the
  // cast.
  if (!out || size > INT_MAX) return false;
  return RAND_bytes(out, static_cast<int>(size)) == 1;
}

}  // namespace vx::platform::crypto
