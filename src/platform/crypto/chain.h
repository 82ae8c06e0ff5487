#pragma once
// Certificate chains built against a trust directory (the certificate chain
// engine's role). The error bits use the chain engine's trust status values.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypto/certificate.h"

namespace vx::platform::crypto {

enum ChainErrorBits : uint32_t {
  kChainNotTimeValid = 0x1,
  kChainRevoked = 0x4,
  kChainBadSignature = 0x8,
  kChainUntrustedRoot = 0x20,
  kChainPartial = 0x10000,   // no certificate found for an issuer
  kChainOtherError = 0x1000000,  // any other verification failure
};

// The system's trusted certificates.
inline constexpr const char* kSystemTrustDirectory = "/etc/ssl/certs";

struct ChainResult {
  // Leaf first, then each issuer as far as it was found.
  std::vector<Certificate> elements;
  uint32_t errors = 0;  // ChainErrorBits
};

// Builds and checks the chain of `leaf` using `intermediates` (untrusted
// helpers) and the hashed certificate directory `trustDirectory` (may be
// empty: nothing is trusted). `at` is the time of the check (0: now).
// Empty when the chain could not be worked on at all.
std::optional<ChainResult> BuildChain(const Certificate& leaf, const std::vector<const Certificate*>& intermediates,
                                      const std::string& trustDirectory, time_t at = 0);

}  // namespace vx::platform::crypto
