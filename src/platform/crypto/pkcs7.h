#pragma once
// PKCS#7 signed data (the CryptSignMessage role). The signature may be
// made by a stand-in key and replaced later by one made elsewhere (a pad),
// over the same authenticated attributes.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/crypto/certificate.h"
#include "platform/crypto/rsa_key.h"

namespace vx::platform::crypto {

struct Pkcs7Request {
  const Certificate* signer = nullptr;  // issuer and serial name the signer
  const RsaKey* key = nullptr;          // makes the first signature
  DigestAlgorithm digest = DigestAlgorithm::kSha256;
  std::span<const uint8_t> content;
  bool detached = false;                 // content not embedded
  // Content type, signing time and message digest signed instead of the
  // content's digest alone.
  bool signedAttributes = true;
  std::vector<const Certificate*> certificates;  // carried in the message
};

// DER of the signed-data ContentInfo with one signer; empty on failure.
std::vector<uint8_t> CreatePkcs7Signed(const Pkcs7Request& request);

// The first signer's authenticated attributes as DER, encoded as they are
// signed (SET OF); empty on failure.
std::vector<uint8_t> Pkcs7SignedAttributes(std::span<const uint8_t> message);

// The message with the first signer's signature replaced (big-endian RSA
// signature bytes); empty on failure.
std::vector<uint8_t> Pkcs7ReplaceSignature(std::span<const uint8_t> message, std::span<const uint8_t> signature);

}  // namespace vx::platform::crypto
