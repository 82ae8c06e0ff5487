// The pad cryptography behind 0xA8 (objects, files, key BLOBs and the
// commands the pad runs itself), the device and secure-mode passwords of
// 0xA7 10 / 11 and the encryption of pen data. Layouts: "Pad cryptography"
// in docs/pad-protocol.md.
#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <ctime>
#include <cstdio>

#include "crypto_state.h"
#include "pad.h"

namespace vxsim {

namespace {

// A transfer reply is this code, then the object number (or kNoSuchObject), offset and count at 1,
// 5 and 9, followed by the data on reads.
constexpr uint8_t kTransferReply = 0x98;
constexpr uint8_t kValueReply = 0x9C;
constexpr uint8_t kStatusReply = 0x9D;
constexpr uint32_t kNoSuchObject = 256;
// Command byte, then selector, offset and count as 32-bit values at offsets 1, 5 and 9.
constexpr size_t kHeader = 13;
// Selector ranges: objects lie below 0x100, commands from 0x100, files from 0x1000 and key BLOBs
// from 0x2000. The number past the base picks the item.
constexpr uint32_t kFileBase = 0x1000;
constexpr uint32_t kBlobBase = 0x2000;
constexpr uint32_t kCommandBase = 0x100;
constexpr uint8_t kNoEntry = 255;
// Simulated key generation time, scaled linearly: 2048 bits take 600 ms and 4096 bits take 1200
// ms.
constexpr int kKeygenMsPer1024Bits = 300;

// Status codes the pad answers with (the library's public codes).
constexpr int32_t kBadArgument = -3;
constexpr int32_t kNotOffered = -25;
constexpr int32_t kNoKey = -28;
constexpr int32_t kWrongPassword = -34;
constexpr int32_t kWrongDevicePassword = -36;

// A refusal carries the negative status as a 32-bit value at offset 1.
void Refuse(Pad& pad, int32_t status) {
  Bytes r{kStatusReply};
  PutU32(r, 1, static_cast<uint32_t>(status));
  pad.Reply(std::move(r));
}

// Firmware older than the listed version per family, for example Varen 2.13 but not 2.14. For
// these pads command 36 keeps the running CBC vector, and only a capture start zeroes it. Families
// not listed return false.
bool FirmwareNeedsVectorExchange(const ModelInfo& m) {
  auto below = [&](int major, int minor) { return m.fwMajor < major || (m.fwMajor == major && m.fwMinor < minor); };
  switch (m.family) {
    case Family::kVaren: return below(2, 14);
    case Family::kMorva: return below(2, 18);
    case Family::kTrell: return below(1, 33);
    case Family::kFaxon: return below(1, 33);
    default: return false;
  }
}

// Reverses a most-significant-first number into `size` bytes, least significant first, padding
// with zeros. Example: {0x01, 0x02} with size 4 gives {0x02, 0x01, 0, 0}. A longer input keeps
// only its low `size` bytes.
Bytes Le(const Bytes& bigEndian, size_t size) {
  Bytes out(size, 0);
  for (size_t i = 0; i < bigEndian.size() && i < size; ++i) out[i] = bigEndian[bigEndian.size() - 1 - i];
  return out;
}

// A length prefix, then the content: the same layout WriteObject expects for incoming files.
Bytes File(const Bytes& content) {
  Bytes b = U32Bytes(static_cast<uint32_t>(content.size()));
  b.insert(b.end(), content.begin(), content.end());
  return b;
}

// Takes 12 characters. GenerateKey checks for 37 bytes, which covers both texts at 13 and 25.
std::string Validity(const Bytes& msg, size_t at) { return std::string(msg.begin() + at, msg.begin() + at + 12); }

// Today's date at midnight UTC as YYMMDDhhmmss. The year is reduced modulo 100, so it wraps from
// 99 to 00.
std::string TodayValidity(int yearsAhead) {
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm t{};
  gmtime_r(&now, &t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d000000", (t.tm_year + yearsAhead) % 100, t.tm_mon + 1, t.tm_mday);
  return buf;
}

std::string CertName(const PadState& st) { return "SIM pad " + st.serial; }

// What a read of object `c` returns; false when the object does not exist.
bool ReadObject(PadState& st, uint32_t c, Bytes& out) {
  // Callers reach this only after HandleCrypto has checked that st.crypto is set.
  CryptoPad& k = *st.crypto;
  const size_t n = k.numberSize;
  // Pads without the RSA engine only hold the session key.
  if (!k.rsa && c != 34) return false;
  switch (c) {
    // The modulus and exponent are padded to numberSize bytes: 256, or 512 with big keys.
    case 1: if (!k.signingKey) return false; out = ModulusLe(k.signingKey.get(), n); return !out.empty();
    case 2: if (!k.signingKey) return false; out = ExponentLe(k.signingKey.get(), n); return !out.empty();
    case 22: {
      // Bit 0 is set once the sign password differs from the all-0xFF value it starts with. The
      // value 3 goes in bits 8 to 15 and the minimum length from GenerateKey in the bits above.
      const bool set = std::any_of(k.signPassword.begin(), k.signPassword.end(), [](uint8_t b) { return b != 0xFF; });
      out = U32Bytes((set ? 1u : 0u) | (3u << 8) | (k.signPasswordMin << 16));
      return true;
    }
    case 23: if (k.result23.empty()) return false; out = k.result23; return true;
    case 31: if (!k.signingKey) return false; out = U32Bytes(static_cast<uint32_t>(KeyBits(k.signingKey.get()))); return true;
    case 32: if (!k.encryptionKey) return false; out = U32Bytes(static_cast<uint32_t>(KeyBits(k.encryptionKey.get()))); return true;
    case 34: if (k.wrappedSession.empty()) return false; out = k.wrappedSession; return true;
    case 41: out = U32Bytes(k.keyOrigin); return true;
    case 48: if (k.slotHash.empty()) return false; out = k.slotHash; return true;
    // Files are read with their length prefix, matching the layout in which they are written.
    case kFileBase + 3: if (k.signingCert.empty()) return false; out = File(k.signingCert); return true;
    case kFileBase + 13: if (k.encryptionId.empty()) return false; out = File(k.encryptionId); return true;
    case kFileBase + 37: if (k.cert1.empty()) return false; out = File(k.cert1); return true;
    default: return false;
  }
}

// The host's exchange key is complete: a new session key, wrapped for it.
void MakeSessionKey(CryptoPad& k) {
  // The old session is cleared first, so any failure below leaves neither a session nor a stale
  // wrapped key for object 34.
  k.haveSession = false;
  k.wrappedSession.clear();
  Pkey host = PublicKeyFromModulusLe(k.exchangeModulus);
  if (!host || !RandomFill(k.sessionKey.data(), k.sessionKey.size())) return;
  const Bytes wrapped = RsaEncrypt(host.get(), Bytes(k.sessionKey.begin(), k.sessionKey.end()));
  if (wrapped.empty()) return;
  // The exchange modulus is numberSize / 2 bytes (128 or 256). The big-endian ciphertext is stored
  // reversed to that length.
  k.wrappedSession = Le(wrapped, k.exchangeModulus.size());
  k.haveSession = true;
}

// A file or key BLOB whose announced length has arrived.
void CommitWrite(PadState& st, uint32_t c, const Bytes& content) {
  CryptoPad& k = *st.crypto;
  // File 12 sets the encryption identity, and file 37 replaces both cert1 and the signing
  // certificate. BLOB 22 is a public encryption key, and any other BLOB a private signing key. A
  // new signing key sets origin 1 and drops the old certificate. Content that fails to parse
  // changes nothing.
  if (c == kFileBase + 12) {
    k.encryptionId = content;
  } else if (c == kFileBase + 37) {
    k.cert1 = content;
    k.signingCert = content;
  } else if (c == kBlobBase + 22) {
    if (Pkey key = PublicKeyFromDer(content)) k.encryptionKey = std::move(key);
  } else if (c > kBlobBase) {
    if (Pkey key = PrivateKeyFromDer(content)) {
      k.signingKey = std::move(key);
      k.keyOrigin = 1;
      k.signingCert.clear();
    }
  }
}

// Writes: false when the pad has no such writable object.
bool WriteObject(PadState& st, uint32_t c, uint32_t offset, const uint8_t* data, uint32_t count) {
  CryptoPad& k = *st.crypto;
  // The test is written as count > size - offset so that offset + count cannot overflow.
  auto into = [&](uint8_t* dst, size_t size) {
    if (offset > size || count > size - offset) return false;
    std::copy_n(data, count, dst + offset);
    return true;
  };
  // Without the RSA engine, only the document hash (15) and the host's exchange key (33) can be
  // written.
  if (!k.rsa && c != 15 && c != 33) return false;
  switch (c) {
    case 15: return into(st.hash1.data(), st.hash1.size());
    case 19: {
      // Object 19 arrives as whole 16-byte blocks, each decrypted on its own with the working key.
      // The clear copy is wiped whether or not it fits.
      if (count % 16 != 0 || !k.chain.HasKey()) return false;
      Bytes clear(data, data + count);
      k.chain.DecryptUnchained(clear.data(), clear.size());
      const bool ok = offset <= k.hash19.size() && count <= k.hash19.size() - offset;
      if (ok) std::copy(clear.begin(), clear.end(), k.hash19.begin() + offset);
      OPENSSL_cleanse(clear.data(), clear.size());
      return ok;
    }
    case 33: {
      // Writing at offset 0 starts a fresh zeroed modulus, and later chunks may land at any offset
      // within it. A write that ends exactly at the last byte makes the session key: for example,
      // 64 bytes at 0 and then 64 at 64 for a 128-byte modulus.
      const size_t size = k.numberSize / 2;
      if (offset == 0) k.exchangeModulus.assign(size, 0);
      if (k.exchangeModulus.size() != size || !into(k.exchangeModulus.data(), size)) return false;
      if (offset + count == size) MakeSessionKey(k);
      return true;
    }
    case 43:
      if (offset != 0 || count != 4) return false;
      // Flags are assembled least significant byte first.
      k.encryptionFlags = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
      return true;
    default:
      break;
  }
  const bool file = c == kFileBase + 12 || c == kFileBase + 37;
  const bool blob = c == kBlobBase + 2 || c == kBlobBase + 3 || c == kBlobBase + 6 || c == kBlobBase + 15 ||
                    c == kBlobBase + 21 || c == kBlobBase + 22;
  if (!file && !blob) return false;
  // Files and BLOBs are buffered per selector: a 32-bit content length, then the content. Chunks
  // must arrive in order, and offset 0 restarts the buffer. A length of 100 commits once the
  // buffer holds 104 bytes, and a write past that is refused.
  Bytes& buf = k.pendingWrites[c];
  if (offset == 0) buf.clear();
  if (offset != buf.size()) return false;
  buf.insert(buf.end(), data, data + count);
  if (buf.size() >= 4) {
    const size_t length = GetU32(buf, 0);
    if (buf.size() > 4 + length) return false;
    if (buf.size() == 4 + length) {
      CommitWrite(st, c, Bytes(buf.begin() + 4, buf.end()));
      k.pendingWrites.erase(c);
    }
  }
  return true;
}

void Transfer(Pad& pad, PadState& st, const Bytes& msg) {
  const uint32_t c = GetU32(msg, 1), offset = GetU32(msg, 5), count = GetU32(msg, 9);
  Bytes reply{kTransferReply};
  PutU32(reply, 5, offset);
  PutU32(reply, 9, count);
  // A message exactly one header long is a read, and a longer one writes count bytes. A read that
  // reaches past the object's end answers kNoSuchObject.
  if (msg.size() == kHeader) {
    Bytes object;
    if (!ReadObject(st, c, object) || offset > object.size() || count > object.size() - offset) {
      PutU32(reply, 1, kNoSuchObject);
    } else {
      PutU32(reply, 1, c);
      reply.insert(reply.end(), object.begin() + offset, object.begin() + offset + count);
    }
    return pad.Reply(std::move(reply));
  }
  // Bytes past the data are a HID report's padding (reports have a fixed
  // length; the message's own length does not travel with them).
  if (msg.size() < kHeader + count) return pad.Ack(result::kError);
  PutU32(reply, 1, WriteObject(st, c, offset, msg.data() + kHeader, count) ? c : kNoSuchObject);
  pad.Reply(std::move(reply));
}

// Keypad entries (51: the oldest, one block; 54: the n most recent, two blocks).
void KeypadEntries(Pad& pad, PadState& st, const Bytes& msg, uint32_t c) {
  CryptoPad& k = *st.crypto;
  const size_t blocks = c == 54 ? 2 : 1;
  // The whole area starts random, so block bytes that hold no entry are random before encryption.
  Bytes area(16 * blocks);
  RandomFill(area.data(), area.size());
  uint32_t n = 1;
  if (c == 54) {
    // Command 54 takes up to n of the most recent entries, oldest first, and fills the remaining
    // places up to n with 255. Example: 3 entries and n = 5 give the 3 entries and then two 255s.
    // The entries taken are removed.
    n = std::min<uint32_t>(GetU32(msg, 5), 32);
    const size_t take = std::min<size_t>(n, st.keypadEntries.size());
    const auto first = st.keypadEntries.end() - static_cast<std::ptrdiff_t>(take);
    std::copy(first, st.keypadEntries.end(), area.begin());
    std::fill(area.begin() + static_cast<std::ptrdiff_t>(take), area.begin() + n, kNoEntry);
    st.keypadEntries.erase(first, st.keypadEntries.end());
  } else if (st.keypadEntries.empty()) {
    area[0] = kNoEntry;
  } else {
    area[0] = st.keypadEntries.front();
    st.keypadEntries.erase(st.keypadEntries.begin());
  }
  // Encryption uses the running chain, so the CBC vector moves on for the next encrypted data.
  if (!k.chain.Encrypt(area.data(), area.size())) return Refuse(pad, kNoKey);
  Bytes reply{kTransferReply};
  PutU32(reply, 1, c);
  PutU32(reply, 5, 0);
  PutU32(reply, 9, n);
  reply.insert(reply.end(), area.begin(), area.end());
  pad.Reply(std::move(reply));
}

// The all-0xFF value set by CryptoPad's constructor means no sign password.
bool SignPasswordSet(const CryptoPad& k) {
  return std::any_of(k.signPassword.begin(), k.signPassword.end(), [](uint8_t b) { return b != 0xFF; });
}

// Decrypts the two password blocks at `at` (old, new); false without a key.
bool PasswordBlocks(const CryptoPad& k, const Bytes& msg, size_t at, std::array<uint8_t, 16>& oldPw,
                    std::array<uint8_t, 16>& newPw) {
  // Each 16-byte block is decrypted on its own with the working key. The buffer holding the clear
  // passwords is wiped afterwards.
  if (msg.size() < at + 32 || !k.chain.HasKey()) return false;
  uint8_t blocks[32];
  std::copy_n(msg.begin() + static_cast<std::ptrdiff_t>(at), 32, blocks);
  k.chain.DecryptUnchained(blocks, sizeof blocks);
  std::copy_n(blocks, 16, oldPw.begin());
  std::copy_n(blocks + 16, 16, newPw.begin());
  OPENSSL_cleanse(blocks, sizeof blocks);
  return true;
}

void GenerateKey(Pad& pad, PadState& st, const Bytes& msg) {
  CryptoPad& k = *st.crypto;
  if (msg.size() < 37) return Refuse(pad, kBadArgument);
  const uint32_t bits = GetU32(msg, 5);
  if (SignPasswordSet(k) && !k.messagePasswordOk) return Refuse(pad, kWrongPassword);
  // A size of 0 keeps the current key and only makes a new certificate. Otherwise only 1024 or
  // 2048 bits are accepted, or, with big keys, any multiple of 8 from 1024 to 4096. The sleep is
  // measured from before generation, so generation time counts toward the simulated delay.
  if (bits != 0) {
    const bool big = k.numberSize == 512;
    const bool ok = bits == 1024 || bits == 2048 || (big && bits % 8 == 0 && bits >= 1024 && bits <= 4096);
    if (!ok) return Refuse(pad, kBadArgument);
    const auto start = std::chrono::steady_clock::now();
    Pkey key = GenerateRsaKey(static_cast<int>(bits));
    if (!key) return Refuse(pad, kBadArgument);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(kKeygenMsPer1024Bits * bits / 1024));
    k.signingKey = std::move(key);
  } else if (!k.signingKey) {
    return Refuse(pad, kNoKey);
  }
  k.signPasswordMin = GetU32(msg, 9);
  // Any new certificate makes the key's origin 2 again and clears cert1.
  k.signingCert = SelfSignedCertificate(k.signingKey.get(), CertName(st), Validity(msg, 13), Validity(msg, 25));
  k.cert1.clear();
  k.keyOrigin = 2;
  pad.Ack();
}

void Sign(Pad& pad, PadState& st, uint32_t code, int hashCode) {
  CryptoPad& k = *st.crypto;
  const size_t len = DigestLength(hashCode);
  if (len == 0) return Refuse(pad, kBadArgument);
  if (!k.signingKey) return Refuse(pad, kNoKey);
  const Bytes hash1(st.hash1.begin(), st.hash1.begin() + static_cast<std::ptrdiff_t>(len));
  Bytes digest;
  // Code 8 signs the document hash as it is and 9 signs the hash of the captured points. Code 10
  // hashes the document hash and the points' hash together, and 11 and 12 sign object 19. The
  // signature is stored reversed for reads of object 23.
  switch (code) {
    case 8: digest = hash1; break;
    case 9: digest = Digest(hashCode, k.captureData); break;
    case 10: {
      Bytes both = hash1;
      const Bytes bio = Digest(hashCode, k.captureData);
      both.insert(both.end(), bio.begin(), bio.end());
      digest = Digest(hashCode, both);
      break;
    }
    default:
      if (code == 11 && SignPasswordSet(k) && !k.messagePasswordOk) return Refuse(pad, kWrongPassword);
      digest.assign(k.hash19.begin(), k.hash19.begin() + static_cast<std::ptrdiff_t>(len));
      break;
  }
  const Bytes sig = RsaSignDigest(k.signingKey.get(), hashCode, digest);
  if (sig.empty()) return Refuse(pad, kBadArgument);
  k.result23 = Le(sig, k.numberSize);
  pad.Ack();
}

void ContentSigning(Pad& pad, PadState& st, const Bytes& msg) {
  CryptoPad& k = *st.crypto;
  // The sub-function is at offset 5. Code 1 hashes a display memory, and code 4 signs the hash of
  // that display hash joined with the hash of the capture data. Code 6 sends its acknowledgement
  // before stopping any running capture.
  switch (GetU32(msg, 5)) {
    case 0:
      st.contentSigning = false;
      return pad.Ack();
    case 1: {
      const int mode = static_cast<int>(GetU32(msg, 9));
      const uint32_t memory = GetU32(msg, 13);
      if (DigestLength(mode) == 0 || memory >= st.displays.size()) return Refuse(pad, kBadArgument);
      k.displayHash = Digest(mode, st.displays[memory].PadFormatBytes());
      Bytes reply{kValueReply};
      PutU32(reply, 1, memory);
      return pad.Reply(std::move(reply));
    }
    case 4: {
      const int mode = static_cast<int>(GetU32(msg, 9));
      if (DigestLength(mode) == 0 || k.displayHash.empty()) return Refuse(pad, kBadArgument);
      if (!k.signingKey) return Refuse(pad, kNoKey);
      Bytes both = k.displayHash;
      const Bytes bio = Digest(mode, k.captureData);
      both.insert(both.end(), bio.begin(), bio.end());
      const Bytes sig = RsaSignDigest(k.signingKey.get(), mode, Digest(mode, both));
      if (sig.empty()) return Refuse(pad, kBadArgument);
      k.result23 = Le(sig, k.numberSize);
      return pad.Ack();
    }
    case 5:
      k.captureData.clear();
      return pad.Ack();
    case 6:
      pad.Ack();
      if (st.capturing) StopCapture(pad, st);
      return;
    default:
      return Refuse(pad, kNotOffered);
  }
}

void Command(Pad& pad, PadState& st, const Bytes& msg, uint32_t c) {
  CryptoPad& k = *st.crypto;
  // The password approval is taken and cleared on entry, so it lasts for one message. It is given
  // back only to commands from 0x100 and cleared again after them, while command 20 sets it for
  // the next message.
  const bool passwordOk = std::exchange(k.messagePasswordOk, false);
  switch (c) {
    case 20: {
      if (!k.rsa) return Refuse(pad, kNotOffered);
      if (msg.size() < 21 || !k.chain.HasKey()) return Refuse(pad, kNoKey);
      uint8_t block[16];
      std::copy_n(msg.begin() + 5, 16, block);
      k.chain.DecryptUnchained(block, 16);
      // The decrypted block must equal the stored sign password; the clear copy is wiped either
      // way.
      const bool same = std::equal(block, block + 16, k.signPassword.begin());
      OPENSSL_cleanse(block, sizeof block);
      if (!same) return Refuse(pad, kWrongPassword);
      k.messagePasswordOk = true;
      return pad.Ack();
    }
    case 35:
      k.hash19.fill(0);
      return pad.Ack();
    case 36:
      // Makes the session key the working key. Whether the vector restarts from zero depends on
      // the firmware, as FirmwareNeedsVectorExchange decides.
      if (!k.haveSession) return Refuse(pad, kNoKey);
      k.chain.SetKey(k.sessionKey);
      if (!k.vectorExchange) k.chain.ResetVector();
      return pad.Ack();
    case 51:
    case 54:
      return KeypadEntries(pad, st, msg, c);
    default:
      break;
  }
  // Object numbers land here when the message is shorter than a transfer header, and they are
  // answered with an error.
  if (c < kCommandBase) return pad.Ack(result::kError);
  if (!k.rsa) return Refuse(pad, kNotOffered);
  const uint32_t code = c - kCommandBase;
  k.messagePasswordOk = passwordOk;
  switch (code) {
    case 1:
      GenerateKey(pad, st, msg);
      break;
    case 8: case 9: case 10: case 11: case 12:
      Sign(pad, st, code, static_cast<int>(GetU32(msg, 5)));
      break;
    case 13: {
      // The key of the last capture's biometric data, reversed, wrapped
      // for the encryption key.
      if (!k.encryptionKey || !k.haveBioKey) return Refuse(pad, kNoKey);
      // The key's bytes are reversed before wrapping, and the ciphertext is stored reversed,
      // padded to numberSize, for object 23.
      const Bytes wrapped = RsaEncrypt(k.encryptionKey.get(), Bytes(k.bioKey.rbegin(), k.bioKey.rend()));
      if (wrapped.empty()) return Refuse(pad, kBadArgument);
      k.result23 = Le(wrapped, k.numberSize);
      pad.Ack();
      break;
    }
    case 19:
      ContentSigning(pad, st, msg);
      break;
    case 28: {
      std::array<uint8_t, 16> oldPw{}, newPw{};
      const uint32_t value = GetU32(msg, 5);
      // 41 bytes are needed: value at 5, then the old and new password blocks from offset 9.
      if (msg.size() < 41 || value >= 11) return Refuse(pad, kBadArgument);
      if (!PasswordBlocks(k, msg, 9, oldPw, newPw)) return Refuse(pad, kNoKey);
      // While no sign password is set, the old block must be all 0xFF.
      if (oldPw != k.signPassword) {
        OPENSSL_cleanse(newPw.data(), newPw.size());
        return Refuse(pad, kWrongPassword);
      }
      k.signPassword = newPw;
      OPENSSL_cleanse(newPw.data(), newPw.size());
      pad.Ack();
      break;
    }
    default:
      Refuse(pad, kNotOffered);
      break;
  }
  k.messagePasswordOk = false;
}

// The firmware's plain uses of 0xA8 (document hash, content-signing
// capture) on pads without an RSA engine.
void PlainSession(Pad& pad, PadState& st, const Bytes& msg) {
  // Only object 15, the document hash, can be written. Messages shorter than a header, and every
  // other selector, fail.
  const uint32_t c = GetU32(msg, 1);
  if (msg.size() >= kHeader) {
    const uint32_t offset = GetU32(msg, 5), count = GetU32(msg, 9);
    if (msg.size() < kHeader + count) return pad.Ack(result::kError);  // more: HID padding
    Bytes reply{kTransferReply};
    const bool ok = c == 15 && offset <= st.hash1.size() && count <= st.hash1.size() - offset;
    if (ok) std::copy_n(msg.begin() + kHeader, count, st.hash1.begin() + offset);
    PutU32(reply, 1, ok ? c : kNoSuchObject);
    PutU32(reply, 5, offset);
    PutU32(reply, 9, count);
    return pad.Reply(std::move(reply));
  }
  pad.Ack(result::kError);
}

void HandleCrypto(Pad& pad, PadState& st, const Bytes& msg) {
  // The selector needs bytes 1 to 4.
  if (msg.size() < 5) return pad.Ack(result::kError);
  const uint32_t c = GetU32(msg, 1);
  // The content-signing start and stop selectors are no object numbers, so
  // they are known by value (a HID report pads them to its full length).
  {
    switch (c) {
      case 130: case 139: case 140: case 141:
        return StartCapture(pad, st, true);
      case 0x83:
        return StopCapture(pad, st);
      default:
        break;
    }
  }
  if (!st.crypto) return PlainSession(pad, st, msg);
  // Selectors below 0x100 that are commands, whatever their length.
  const bool command = c == 20 || c == 35 || c == 36 || c == 51 || c == 54;
  // A transfer needs a full header and a selector that is an object, file or BLOB. Short messages
  // and selectors from 0x100 below 0x1000 go to Command.
  const bool transfer = !command && msg.size() >= kHeader && (c < kCommandBase || c >= kFileBase);
  if (transfer) return Transfer(pad, st, msg);
  Command(pad, st, msg, c);
}

}  // namespace

// Firmware too old for the AES exchange (the host opens it with aesmode 1).
bool FirmwareWithoutAes(const ModelInfo& m) {
  // The version below which each listed family lacks the AES exchange. Other families return
  // false.
  auto below = [&](int major, int minor) { return m.fwMajor < major || (m.fwMajor == major && m.fwMinor < minor); };
  switch (m.family) {
    case Family::kVaren: return below(1, 18);
    case Family::kMorva: return below(1, 28);
    case Family::kBryla: return below(1, 10);
    case Family::kTrell: return below(0, 16);
    default: return false;
  }
}

void InitCrypto(PadState& st, const PadConfig& config) {
  // Such pads get no CryptoPad unless RSA is configured. st.crypto then stays null, and every
  // crypto hook below returns at once.
  if (FirmwareWithoutAes(st.info) && !config.rsa) return;
  auto k = std::make_shared<CryptoPad>();
  k->vectorExchange = FirmwareNeedsVectorExchange(st.info);
  if (!config.rsa) {
    // The AES engine alone: session key, keypad entries, pen data.
    if (config.encryptedPen) {
      st.info.mfgCaps |= mfgcap::kEncryptedPen;
      k->encryptPen = true;
    }
    st.crypto = std::move(k);
    return;
  }
  k->rsa = true;
  st.info.mfgCaps |= mfgcap::kRsa | mfgcap::kRsaKeygen | mfgcap::kBioData | mfgcap::kEncryptionCert |
                     mfgcap::kHashSigning | mfgcap::kEncryptedBio | mfgcap::kSignPassword;
  if (config.rsa4096) {
    st.info.mfgCaps |= mfgcap::kBigKeys;
    k->numberSize = 512;
  }
  if (config.encryptedPen) {
    st.info.mfgCaps |= mfgcap::kEncryptedPen;
    k->encryptPen = true;
  }
  // The signing key has numberSize * 8 bits: 2048, or 4096 with big keys. If generation fails,
  // there is no key and no certificate, and reads of objects 1 and 2 fail.
  k->signingKey = GenerateRsaKey(static_cast<int>(k->numberSize * 8));
  if (k->signingKey)
    k->signingCert = SelfSignedCertificate(k->signingKey.get(), CertName(st), TodayValidity(0), "491231000000");
  if (config.encryptionKey) {
    k->encryptionKey = GenerateRsaKey(2048);
    const std::string id = "CN=SIM recipient, SNR=01";
    k->encryptionId.assign(id.begin(), id.end());
  }
  st.crypto = std::move(k);
}

// The vector is zeroed here on every capture start, and the capture data and any slot hash request
// from the last capture are dropped. haveBioKey is false if random bytes could not be drawn.
void CryptoCaptureStarted(PadState& st) {
  if (!st.crypto) return;
  st.crypto->chain.ResetVector();
  st.crypto->captureData.clear();
  st.crypto->slotHashCode = 0;
  st.crypto->haveBioKey = RandomFill(st.crypto->bioKey.data(), st.crypto->bioKey.size());
}

void CryptoRecordCapture(PadState& st, uint8_t algorithm, bool encryptedData) {
  if (!st.crypto || !st.crypto->rsa) return;
  CryptoPad& k = *st.crypto;
  // The start's algorithm (1 SHA-1, 2 SHA-256, 3 SHA-512) as a hash code.
  k.slotHashCode = algorithm == 1 ? 3 : algorithm == 2 ? 2 : algorithm == 3 ? 1 : 0;
  k.slotHashData.clear();
  if (k.slotHashCode == 0) return;
  // The descriptor is five 32-bit values. The encrypted-bio bit in the capabilities follows this
  // capture, not the advertised bits.
  uint32_t caps = st.info.mfgCaps & ~mfgcap::kEncryptedBio;
  if (encryptedData) caps |= mfgcap::kEncryptedBio;
  for (uint32_t v : {st.padId, RateCode(st.sampleRate), caps, static_cast<uint32_t>(st.info.fwMajor),
                     static_cast<uint32_t>(st.info.fwMinor)}) {
    const Bytes b = U32Bytes(v);
    k.slotHashData.insert(k.slotHashData.end(), b.begin(), b.end());
  }
}

void CryptoCaptureStopped(PadState& st) {
  if (!st.crypto || st.crypto->slotHashCode == 0) return;
  CryptoPad& k = *st.crypto;
  // The digest is reversed and zero-filled to 64 bytes for object 48. Clearing the code stops
  // later pen messages from being appended.
  Bytes digest = Digest(k.slotHashCode, k.slotHashData);
  std::reverse(digest.begin(), digest.end());
  digest.resize(64, 0);
  k.slotHash = digest;
  k.slotHashCode = 0;
}

void CryptoPenMessage(PadState& st, Bytes& msg) {
  if (!st.crypto || msg.empty()) return;
  CryptoPad& k = *st.crypto;
  // A pen message has a high nibble of 0x40 and a point count in the low nibble, and the points
  // follow a 4-byte header. The clear bytes are kept for signing.
  const size_t count = msg[0] & 0x0F;
  if (!st.capturing || (msg[0] & 0xF0) != 0x40 || count == 0) return;
  k.captureData.insert(k.captureData.end(), msg.begin() + 4, msg.end());
  if (k.encryptPen && k.chain.HasKey()) {
    // The area holds 16, 32 or 48 bytes for 1, 2 or 3 and more points. For example, one point of
    // 10 bytes gets 6 random bytes added before in-place encryption with the running chain.
    const size_t area = count == 1 ? 16 : count == 2 ? 32 : 48;
    const size_t used = msg.size() - 4;
    msg.resize(4 + area);
    RandomFill(msg.data() + 4 + used, area - used);
    k.chain.Encrypt(msg.data() + 4, area);
  }
  // The slot hash takes the point bytes as they are sent, encrypted when pen encryption is on.
  if (k.slotHashCode != 0) {
    const Bytes n = U32Bytes(static_cast<uint32_t>(count));
    k.slotHashData.insert(k.slotHashData.end(), n.begin(), n.end());
    k.slotHashData.insert(k.slotHashData.end(), msg.begin() + 4, msg.end());
  }
}

void HandleDevicePassword(Pad& pad, PadState& st, const Bytes& msg, bool secureMode) {
  // Pads without RSA acknowledge password changes without checking anything.
  if (!st.crypto || !st.crypto->rsa) return pad.Ack();
  CryptoPad& k = *st.crypto;
  std::array<uint8_t, 16> oldPw{}, newPw{};
  if (!PasswordBlocks(k, msg, 5, oldPw, newPw)) return Refuse(pad, kNoKey);
  std::array<uint8_t, 16>& held = secureMode ? k.securePassword : k.devicePassword;
  const bool same = oldPw == held;
  // The held password changes only if the old block matches it; both clear blocks are wiped either
  // way.
  if (same) held = newPw;
  OPENSSL_cleanse(oldPw.data(), oldPw.size());
  OPENSSL_cleanse(newPw.data(), newPw.size());
  if (!same) return Refuse(pad, kWrongDevicePassword);
  pad.Ack();
}

// Every 0xA8 message enters through HandleCrypto.
void RegisterCryptoHandlers(HandlerTable& t) { t[0xA8] = &HandleCrypto; }

}  // namespace vxsim
