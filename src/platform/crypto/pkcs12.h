#pragma once
// PKCS#12 (PFX) import and export.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/crypto/certificate.h"
#include "platform/crypto/rsa_key.h"

namespace vx::platform::crypto {

struct Pkcs12Contents {
  std::optional<RsaKey> key;          // empty when the file holds none
  std::optional<Certificate> certificate;  // the key's certificate
  std::vector<Certificate> chain;     // further certificates
};

// Opens `data` with `password` (UTF-8; empty also tries no password).
// Empty when the data is not PKCS#12 or the password is wrong.
std::optional<Pkcs12Contents> ImportPkcs12(std::span<const uint8_t> data, const std::string& password);

// Key, certificate and chain as PKCS#12 protected with `password`; empty
// on failure.
std::vector<uint8_t> ExportPkcs12(const RsaKey& key, const Certificate& certificate,
                                  const std::vector<const Certificate*>& chain, const std::string& password);

}  // namespace vx::platform::crypto
