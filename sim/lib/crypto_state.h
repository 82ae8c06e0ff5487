// The simulated pad's keys, certificates, passwords and session key (see
// "Pad cryptography" in docs/pad-protocol.md). Part of PadState, guarded by
// the pad's mutex.
#pragma once

#include <openssl/crypto.h>

#include <array>
#include <map>
#include <string>

#include "bytes.h"
#include "crypto_engine.h"

namespace vxsim {

struct CryptoPad {
  bool rsa = false;             // PadConfig::rsa: keys, signing, passwords
  bool vectorExchange = false;  // firmware zeroes its CBC vector only at capture start
  bool encryptPen = false;      // mfg bits 0x1 | 0x4
  size_t numberSize = 256;      // 512 with mfg bit 0x2000

  Pkey signingKey;
  Bytes signingCert;            // DER
  uint32_t keyOrigin = 2;       // object 41
  Pkey encryptionKey;
  Bytes encryptionId;           // file 12 / 13
  uint32_t encryptionFlags = 0; // object 43
  Bytes cert1;                  // file 37

  // Session key: made when the host's exchange key (object 33) is complete.
  Bytes exchangeModulus;
  Bytes wrappedSession;         // object 34, least significant byte first
  std::array<uint8_t, 32> sessionKey{};
  bool haveSession = false;
  AesChain chain;               // the working key and its vector

  std::array<uint8_t, 32> bioKey{};  // the AES key of the last capture's biometric data
  bool haveBioKey = false;
  std::array<uint8_t, 64> hash19{};
  Bytes result23;
  std::array<uint8_t, 16> devicePassword{}, securePassword{}, signPassword{};
  uint32_t signPasswordMin = 0;
  bool messagePasswordOk = false;  // for the next command only
  Bytes captureData;            // clear point bytes of the last capture
  int slotHashCode = 0;         // hash of the capture's raw data (0: none asked)
  Bytes slotHashData;           // descriptor, then count and point bytes as sent
  Bytes slotHash;               // object 48: its digest, reversed, zero-filled to 64
  Bytes displayHash;
  std::map<uint32_t, Bytes> pendingWrites;  // files and key BLOBs being written

  CryptoPad() {
    devicePassword.fill(0xFF);
    securePassword.fill(0xFF);
    signPassword.fill(0xFF);
  }
  ~CryptoPad() {
    chain.Forget();
    OPENSSL_cleanse(bioKey.data(), bioKey.size());
    OPENSSL_cleanse(sessionKey.data(), sessionKey.size());
  }
};

}  // namespace vxsim
