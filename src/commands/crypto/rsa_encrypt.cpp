/*
 * Carries out APIRSAEncrypt: after the open pad is found and the function code is checked,
 * Dispatch hands each code to a handler that combines object reads and writes, RsaPadCommand
 * selectors and AES exchanges. Results reach the caller through RsaCall::out, which may be null;
 * value, in, password and newPassword are the inputs the handlers read. Handlers that pass
 * passwords or a hash to the pad encrypt them under the session key inside an exchange opened by
 * WithAes, then wipe their local copies. SignPkcs7 joins the pad's certificate file, the host
 * PKCS#7 builder and the pad's signing of a given hash into one signed message.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/crypto/aes_exchange.h"
#include "commands/crypto/calc_hash.h"
#include "commands/crypto/cert_chain.h"
#include "commands/crypto/sign_message.h"
#include "platform/crypto/certificate.h"
#include "commands/crypto/crypto_commands.h"
#include "commands/crypto/crypto_objects.h"
#include "commands/device/device_commands.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"
#include "link/pad_comm.h"
#include "link/pad_desk.h"
#include "platform/secure_wipe.h"

namespace vx::commands {

namespace {

// The name under which the entry point logs its returns.
constexpr std::string_view kName = "APIRSAEncrypt";
constexpr size_t kBlock = 16;
constexpr size_t kValidityBytes = 24;
constexpr int kFactorySetPassword = 18;
constexpr int kFactoryCheckPassword = 19;
// The pad's hash codes for the hash algorithms 1 (SHA-1), 2, 3.
constexpr int kPadHashCode[] = {0, 3, 2, 1};

// The public key length in bytes of a DER certificate, 0 when unknown.
size_t KeyBytesOf(const std::vector<uint8_t>& der) {
  // Key bits rounded up to whole bytes; for example, 2048 gives 256 and 1025 gives 129. An
  // unparsable certificate gives 0.
  auto c = platform::crypto::Certificate::Parse(der);
  return c ? static_cast<size_t>((c->KeyBits() + 7) / 8) : 0;
}

// Little-endian, the same order the pad uses for its 4-byte fields.
std::vector<uint8_t> U32Bytes(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

void Append(std::vector<uint8_t>& b, uint32_t v) {
  const auto w = U32Bytes(v);
  b.insert(b.end(), w.begin(), w.end());
}

// A null out drops the result but still reports success, so a caller may ask only for the side
// effect.
int SetOut(RsaCall* call, std::vector<uint8_t> bytes) {
  if (call->out) *call->out = std::move(bytes);
  return kStatusOk;
}

// Always reads a full NumberBytes number, 256 or 512 bytes, whatever the key's actual length.
int ReadNumberOut(PadDesk* pad, uint32_t object, RsaCall* call) {
  std::vector<uint8_t> n(NumberBytes(pad));
  if (const int s = RSAReadNumber(pad, object, n.data(), static_cast<uint32_t>(n.size())); s != kStatusOk) return s;
  return SetOut(call, std::move(n));
}

int ReadFileOut(PadDesk* pad, uint32_t file, RsaCall* call) {
  std::vector<uint8_t> content;
  if (const int s = RSAReadFile(pad, file, &content); s != kStatusOk) return s;
  return SetOut(call, std::move(content));
}

int KeyLengthOut(PadDesk* pad, uint32_t object, RsaCall* call) {
  uint32_t bits = 0;
  if (const int s = RSAReadKeyLen(pad, object, &bits); s != kStatusOk) return s;
  return SetOut(call, U32Bytes(bits));
}

// The message password (one AES block under the session key), inside an
// AES exchange the caller has begun.
int SendMessagePassword(PadDesk* pad, const uint8_t* password) {
  // The password is copied so the caller's bytes are not encrypted in place; password must point
  // at a full 16-byte block.
  std::array<uint8_t, kBlock> block;
  std::copy(password, password + kBlock, block.begin());
  int status = AesEncryptBlocks(pad, block.data(), block.size());
  if (status == kStatusOk)
    status = RsaPadCommand(pad, "RSAMessagePassword", rsaobj::kMessagePassword, block.data(), block.size(),
                           CryptoWait(pad));
  // Wiped on every path, also when encryption fails.
  platform::SecureWipe(block.data(), block.size());
  return status;
}

// Runs `body` inside an AES exchange.
template <typename F>
int WithAes(PadDesk* pad, F body) {
  // A failed begin skips the body; once begun, the exchange is always ended, whatever the body
  // returns.
  if (const int s = AesExchangeBegin(pad); s != kStatusOk) return s;
  const int status = body();
  AesExchangeEnd(pad);
  return status;
}

int GenerateKey(PadDesk* pad, RsaCall* call) {
  // in must hold exactly 24 validity bytes; the payload is two 4-byte values followed by those
  // bytes, 32 in all.
  if (!call->in || call->inSize != kValidityBytes) return kStatusInvalidArgument;
  std::vector<uint8_t> payload;
  Append(payload, static_cast<uint32_t>(call->value[0]));
  Append(payload, static_cast<uint32_t>(call->value[1]));
  payload.insert(payload.end(), call->in, call->in + kValidityBytes);
  auto run = [&] {
    if (call->password) {
      if (const int s = SendMessagePassword(pad, call->password); s != kStatusOk) return s;
    }
    return RsaPadCommand(pad, "RSAGenerateKey", rsaobj::kFunctionBase + rsafn::kGenerateKey, payload.data(),
                         payload.size(), kKeyWorkWaitMs);
  };
  // Only a password needs an AES exchange; without one, the command is sent on its own.
  const int status = call->password ? WithAes(pad, run) : run();
  if (status != kStatusOk) return status;
  // The new key's length is returned as four little-endian bytes; for example, 2048 gives 00 08 00
  // 00.
  return KeyLengthOut(pad, rsaobj::kSigningKeyLength, call);
}

int ReadSigningKey(PadDesk* pad, RsaCall* call) {
  const uint32_t size = NumberBytes(pad);
  // Output layout: modulus in the first half, exponent in the second; for example, 512 bytes for
  // 256-byte numbers.
  std::vector<uint8_t> key(2 * size);
  if (const int s = RSAReadNumber(pad, rsaobj::kSigningExponent, key.data() + size, size); s != kStatusOk) return s;
  if (const int s = RSAReadNumber(pad, rsaobj::kSigningModulus, key.data(), size); s != kStatusOk) return s;
  return SetOut(call, std::move(key));
}

int SignOnPad(PadDesk* pad, int code, RsaCall* call) {
  // value[0] is sent as the pad's hash code, and code itself picks the selector.
  const auto hash = U32Bytes(static_cast<uint32_t>(call->value[0]));
  if (const int s = RsaPadCommand(pad, "RSASign", rsaobj::kFunctionBase + static_cast<uint32_t>(code), hash.data(),
                                  hash.size(), kKeyWorkWaitMs);
      s != kStatusOk)
    return s;
  // The pad leaves the signature in the result object, which is read back at full number length.
  return ReadNumberOut(pad, rsaobj::kResult, call);
}

int SignGivenHash(PadDesk* pad, RsaCall* call) {
  // The hash may be at most kHash1Bytes long; a shorter hash is padded with trailing zeros up to
  // that size.
  if (!call->in || call->inSize == 0 || call->inSize > kHash1Bytes) return kStatusInvalidArgument;
  std::array<uint8_t, kHash1Bytes> block{};
  std::copy(call->in, call->in + call->inSize, block.begin());
  // Only writing the hash needs the AES exchange; the signing command runs after the exchange has
  // ended.
  const int status = WithAes(pad, [&] {
    return RSAWriteNumberEncrypted(pad, rsaobj::kSignHash, block.data(), static_cast<uint32_t>(block.size()));
  });
  if (status != kStatusOk) return status;
  return SignOnPad(pad, rsafn::kSignGivenHash, call);
}

// Codes 24 and 30: a PKCS#7 signed message of `in` (detached) whose
// signature the pad makes: the host builds the message for the pad's
// certificate, the pad signs the digest of its authenticated attributes.
int SignPkcs7(PadDesk* pad, RsaCall* call) {
  const int algorithm = call->value[0];  // 1 SHA-1, 2 SHA-256, 3 SHA-512
  if (!call->in || call->inSize == 0) return kStatusNullPointer;
  if (algorithm < kHashSha1 || algorithm > kHashSha512) return kStatusInvalidArgument;
  // Steps in order: read the pad certificate from file 3, build and check its chain, build the
  // PKCS#7 message, hash its authenticated attributes, have the pad sign that hash, then write the
  // signature in and encode the message.
  std::vector<uint8_t> cert;
  if (const int s = RSAReadFile(pad, 3, &cert); s != kStatusOk) return s;
  if (const int s = CreateCertChain(pad, cert.data(), static_cast<uint32_t>(cert.size())); s != kStatusOk) return s;
  if (const int s = CheckCertChain(pad); s != kStatusOk) return s;
  SignMessageParams params;
  params.hashAlgorithm = algorithm;
  params.content = std::span<const uint8_t>(call->in, call->inSize);
  if (const int s = CreatePkcs7(pad, params); s != kStatusOk) return s;
  std::vector<uint8_t> attributes, digest;
  if (const int s = GetAuthenticatedAttributes(pad, &attributes); s != kStatusOk) return s;
  if (const int s = CalcHash(algorithm, attributes.data(), static_cast<uint32_t>(attributes.size()), &digest);
      s != kStatusOk)
    return s;
  std::vector<uint8_t> signature;
  RsaCall sign;
  // The host hash number becomes the pad's code through kPadHashCode; for example, SHA-256 (2)
  // stays 2 and SHA-1 (1) becomes 3.
  sign.value[0] = kPadHashCode[algorithm];
  sign.in = digest.data();
  sign.inSize = digest.size();
  sign.out = &signature;
  if (const int s = SignGivenHash(pad, &sign); s != kStatusOk) return s;
  // The pad's number order (least significant byte first), as long as the key.
  std::reverse(signature.begin(), signature.end());
  // When the certificate cannot be parsed, the key length is 0 and nothing is trimmed. For
  // example, a 512-byte read for a 2048-bit key drops the first 256 bytes, which are the
  // high-order bytes after reversal.
  const size_t keyBytes = cert.empty() ? signature.size() : KeyBytesOf(cert);
  if (keyBytes > 0 && keyBytes < signature.size()) signature.erase(signature.begin(), signature.end() - keyBytes);
  if (const int s = WriteSignature(pad, signature); s != kStatusOk) return s;
  std::vector<uint8_t> message;
  if (const int s = CreateSignedMessage(pad, &message); s != kStatusOk) return s;
  return SetOut(call, std::move(message));
}

int WrappedAesKey(PadDesk* pad, RsaCall* call) {
  if (const int s = RsaPadCommand(pad, "RSAWrapAesKey", rsaobj::kFunctionBase + rsafn::kWrappedAesKey, nullptr, 0,
                                  kKeyWorkWaitMs);
      s != kStatusOk)
    return s;
  // The pad leaves the wrapped key in the result object.
  return ReadNumberOut(pad, rsaobj::kResult, call);
}

int ContentSigning(PadDesk* pad, RsaCall* call) {
  // kStart and kStop go to the host sign session functions. The other sub-codes are pad commands
  // whose payload is the sub-code, then value[1] for DisplayHash and Sign, then value[2] for
  // DisplayHash only.
  const int sub = call->value[0];
  switch (sub) {
    case csfn::kStart:
      return StartSignSession(pad, nullptr, static_cast<uint32_t>(call->value[1]), true, 0,
                              static_cast<uint32_t>(call->value[2]));
    case csfn::kStop:
      return StopSignSession(pad, true);
    case csfn::kLeave:
    case csfn::kRetry:
    case csfn::kCancel:
    case csfn::kDisplayHash:
    case csfn::kSign: {
      std::vector<uint8_t> payload;
      Append(payload, static_cast<uint32_t>(sub));
      if (sub == csfn::kDisplayHash || sub == csfn::kSign) Append(payload, static_cast<uint32_t>(call->value[1]));
      if (sub == csfn::kDisplayHash) Append(payload, static_cast<uint32_t>(call->value[2]));
      uint32_t value = 0;
      // Signing and hash display get the long key-work wait; leave, retry and cancel use the
      // normal crypto wait.
      const uint32_t wait = sub == csfn::kSign || sub == csfn::kDisplayHash ? kKeyWorkWaitMs : CryptoWait(pad);
      if (const int s = RsaPadCommand(pad, "RSAContentSigning", rsaobj::kFunctionBase + rsafn::kContentSigning,
                                      payload.data(), payload.size(), wait, &value);
          s != kStatusOk)
        return s;
      // DisplayHash returns the answer's value, which stays 0 when the pad answered with 0x90.
      // Sign reads the signature from the result object.
      if (sub == csfn::kDisplayHash) return SetOut(call, U32Bytes(value));
      if (sub == csfn::kSign) return ReadNumberOut(pad, rsaobj::kResult, call);
      return kStatusOk;
    }
    default:
      return kStatusInvalidArgument;
  }
}

int DevicePassword(PadDesk* pad, int padIndex, RsaCall* call) {
  if (!call->password || !call->newPassword) return kStatusNullPointer;
  // value[0] of 0 sets the password and 1 checks it; both passwords, old then new, are encrypted
  // together as one 32-byte block.
  if (call->value[0] != 0 && call->value[0] != 1) return kStatusInvalidArgument;
  std::array<uint8_t, 2 * kBlock> block;
  std::copy(call->password, call->password + kBlock, block.begin());
  std::copy(call->newPassword, call->newPassword + kBlock, block.begin() + kBlock);
  const int status = WithAes(pad, [&] {
    if (const int s = AesEncryptBlocks(pad, block.data(), block.size()); s != kStatusOk) return s;
    return APIFactorySettings(padIndex, call->value[0] == 0 ? kFactorySetPassword : kFactoryCheckPassword, nullptr,
                              block.data(), block.size());
  });
  platform::SecureWipe(block.data(), block.size());
  return status;
}

int SignPassword(PadDesk* pad, RsaCall* call) {
  if (!call->password || !call->newPassword) return kStatusNullPointer;
  // value[0] is a slot from 0 to 10, sent in clear as the first four bytes; only the 32 password
  // bytes after it are encrypted.
  if (call->value[0] < 0 || call->value[0] >= 11) return kStatusInvalidArgument;
  std::vector<uint8_t> payload = U32Bytes(static_cast<uint32_t>(call->value[0]));
  payload.insert(payload.end(), call->password, call->password + kBlock);
  payload.insert(payload.end(), call->newPassword, call->newPassword + kBlock);
  const int status = WithAes(pad, [&] {
    if (const int s = AesEncryptBlocks(pad, payload.data() + 4, 2 * kBlock); s != kStatusOk) return s;
    return RsaPadCommand(pad, "RSASetSignPassword", rsaobj::kFunctionBase + rsafn::kSignPassword, payload.data(),
                         payload.size(), kKeyWorkWaitMs);
  });
  platform::SecureWipe(payload.data(), payload.size());
  return status;
}

int RawMessage(PadDesk* pad, RsaCall* call) {
  // The caller supplies the whole message, type byte included, so it is sent without NewMsg
  // framing.
  if (!call->in || call->inSize == 0 || call->inSize > sizeof(DAZIZEMSG::msg)) return kStatusInvalidArgument;
  DAZIZEMSG m{};
  m.len = static_cast<int>(call->inSize);
  std::memcpy(m.msg, call->in, call->inSize);
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, CryptoWait(pad)) != 0) return kStatusProtocol;
  // At most 64 answer bytes are returned; a negative length gives an empty result.
  return SetOut(call, std::vector<uint8_t>(reply.msg, reply.msg + std::clamp(reply.len, 0, 64)));
}

// Codes whose host side (certificate chains, PKCS#7 messages, key BLOB
// imports) this build does not carry out yet: refused, and said so.
int NotBuilt(int code) {
  CommandLog("TolvarinAPICrypto: APIRSAEncrypt() returns -25 because this build has no function code", code);
  return kStatusNotSupported;
}

// Codes with no case here reach NotBuilt; 27 is refused as an invalid argument instead.
int Dispatch(PadDesk* pad, int padIndex, int code, RsaCall* call) {
  switch (code) {
    case rsafn::kGenerateKey: return GenerateKey(pad, call);
    case rsafn::kReadSigningKey: return ReadSigningKey(pad, call);
    case rsafn::kReadSigningCert: return ReadFileOut(pad, 3, call);
    case rsafn::kReadEncryptionId: return ReadFileOut(pad, 13, call);
    case rsafn::kSignHash1:
    case rsafn::kSignBioHash:
    case rsafn::kSignBoth: return SignOnPad(pad, code, call);
    case rsafn::kSignGivenHash: return SignGivenHash(pad, call);
    case rsafn::kWrappedAesKey: return WrappedAesKey(pad, call);
    case rsafn::kSigningKeyLength: return KeyLengthOut(pad, rsaobj::kSigningKeyLength, call);
    case rsafn::kEncryptionKeyLength: return KeyLengthOut(pad, rsaobj::kEncryptionKeyLength, call);
    case rsafn::kReadCert1: return ReadFileOut(pad, 37, call);
    case rsafn::kContentSigning: return ContentSigning(pad, call);
    case rsafn::kReadKeyOrigin: {
      uint32_t v = 0;
      if (const int s = RSAReadLongValue(pad, rsaobj::kSigningKeyOrigin, &v); s != kStatusOk) return s;
      return SetOut(call, U32Bytes(v));
    }
    case rsafn::kDevicePassword: return DevicePassword(pad, padIndex, call);
    case rsafn::kRawMessage: return RawMessage(pad, call);
    case rsafn::kWriteLongValue:
      return RSAWriteLongValue(pad, rsaobj::kEncryptionFlags, static_cast<uint32_t>(call->value[0]));
    case rsafn::kSignPassword: return SignPassword(pad, call);
    case rsafn::kSignPkcs7:
    case rsafn::kSignPkcs7Built: return SignPkcs7(pad, call);
    case 27: return kStatusInvalidArgument;
    default: return NotBuilt(code);
  }
}

}  // namespace

int APIRSAEncrypt(int padIndex, int code, RsaCall* call) {
  if (CommandLogEnabled()) CommandLog("TolvarinAPICrypto: APIRSAEncrypt() begins, functioncode =", code);
  PadDesk* pad = nullptr;
  if (const int s = FindOpenPad(padIndex, &pad); s != kStatusOk) return CryptoLogReturns(kName, s);
  // Content signing is allowed while recording; any other code is refused with the capture status,
  // even one that is out of range.
  if (code != rsafn::kContentSigning && Recording(pad)) return CryptoLogReturns(kName, kStatusCaptureRunning);
  if (code < 1 || code > 32) return CryptoLogReturns(kName, kStatusInvalidArgument);
  RsaCall none;
  // A null call is replaced by an empty RsaCall, so handlers can read its fields without null
  // checks; outputs are then dropped.
  return CryptoLogReturns(kName, Dispatch(pad, padIndex, code, call ? call : &none));
}

}  // namespace vx::commands
