#pragma once
#include <cstdint>

namespace vx::link {

// Decrypts the AES blocks that replace the point area of pen messages while a
// pad encrypts its pen data. The pad cryptography code installs one per pad
// once the pad's AES key is known (see InstallPointCipher in pad_desk.h).
class PointCipher {
 public:
  virtual ~PointCipher() = default;
  // One 16-byte block; false when the block cannot be decrypted.
  virtual bool DecryptBlock(const uint8_t in[16], uint8_t out[16]) = 0;
  // Starts a new chain (a signing has ended).
  virtual void Reset() {}
};

}  // namespace vx::link
