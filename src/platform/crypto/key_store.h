#pragma once
// The user's private key store (the role of CryptoAPI's named key
// containers): one PKCS#8 file per key name in a directory only the user
// may enter (0700), each file readable only by the user (0600).
#include <filesystem>
#include <optional>
#include <string>

#include "platform/crypto/rsa_key.h"

namespace vx::platform::crypto {

class KeyStore {
 public:
  // $XDG_DATA_HOME/vxpad/keys, default ~/.local/share/vxpad/keys.
  static KeyStore ForUser();
  explicit KeyStore(std::filesystem::path directory) : dir_(std::move(directory)) {}

  const std::filesystem::path& Directory() const { return dir_; }

  // The key kept under `name` (letters, digits, '-' and '_'); empty when
  // there is none or it cannot be read.
  std::optional<RsaKey> Load(const std::string& name) const;
  // Keeps `key` under `name`, replacing an older one. False on failure.
  bool Save(const std::string& name, const RsaKey& key) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace vx::platform::crypto
