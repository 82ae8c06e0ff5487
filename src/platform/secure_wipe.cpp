/*
 * Wipes memory through OPENSSL_cleanse, skipping null or zero-size input.
 */
#include "platform/secure_wipe.h"

#include <openssl/crypto.h>

namespace vx::platform {

void SecureWipe(void* data, size_t size) {
  if (data && size) OPENSSL_cleanse(data, size);
}

}  // namespace vx::platform
