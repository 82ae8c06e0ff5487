#pragma once
// What the pad cryptography commands keep per pad (keys, certificates, the
// AES session). The descriptor owns it; only the commands know its content.

namespace vx::link {

class CryptoRecord {
 public:
  virtual ~CryptoRecord() = default;
};

}  // namespace vx::link
