/*
 * Reads the calling thread's newest queued OpenSSL error code, then clears that thread's whole
 * error queue.
 */
#include "platform/crypto/last_error.h"

#include <openssl/err.h>

namespace vx::platform::crypto {

unsigned long TakeLastError() {
  const unsigned long error = ERR_peek_last_error();
  ERR_clear_error();
  return error;
}

}  // namespace vx::platform::crypto
