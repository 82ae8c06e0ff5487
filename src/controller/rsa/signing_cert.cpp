/*
 * Creates the pad's signing key and certificate, reads certificates and the encryption certificate
 * ID, saves a certificate to a file and changes the sign password, each through an APIRSAEncrypt
 * function code on the open pad. Key generation checks the key length against the pad descriptor's
 * bits, then the password and the stored sign password length. It sends two validity dates as one
 * string with the bit count and caches the key length in bytes from the pad's answer. The file
 * save reuses RSASaveSigningCert, so both follow the same option rule.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "commands/crypto/crypto_commands.h"
#include "controller/cvxpad.h"
#include "controller/device/capabilities.h"
#include "controller/device/password_block.h"
#include "controller/status.h"
#include "platform/utf16.h"

namespace vx::controller {

namespace {

constexpr int kCtlBadSignPasswordLength = -198;
constexpr int kCtlFileError = -126;
constexpr uint32_t kDescriptorKeyGeneration = 0x20;
constexpr uint32_t kDescriptorBigKeys = 0x2000;
constexpr int kCapSignPassword = 0x100000;
constexpr int kMaxSignPasswordLength = 31;
constexpr size_t kMaxPasswordDigits = 32;
constexpr int kLastYear = 49;  // not-after is capped at 49-12-31

// The sign of bits is ignored. 1024 and 2048 are always allowed; with big keys any multiple of 8
// from 1024 up is too, e.g. 3072 passes and 1500 fails (1500 % 8 is 4).
bool KeyLengthAllowed(int bits, bool bigKeys) {
  const int b = std::abs(bits);
  if (b == 1024 || b == 2048) return true;
  return bigKeys && b >= 1024 && b % 8 == 0;
}

// Today (UTC) and `months` later as "YYMMDD000000"; a year from 50 on (or
// no validity given) ends at 491231.
void ValidityDates(int months, std::string* notBefore, std::string* notAfter) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm t{};
  gmtime_r(&now, &t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d000000", t.tm_year % 100, t.tm_mon + 1, t.tm_mday);
  *notBefore = buf;
  if (months == 0) {
    *notAfter = "491231000000";
    return;
  }
  // month counts from today's 0-based month. With tm_mon 10 and months 3, month is 13, so year
  // goes up by 13 / 12 = 1 and the printed month is 13 % 12 + 1 = 2.
  const long long month = static_cast<long long>(t.tm_mon) + months;  // 0-based
  const long long year = t.tm_year % 100 + month / 12;
  // A year past 99 is also at least 50, so the two-digit field can never overflow.
  if (year >= 50) {
    *notAfter = "491231000000";
    return;
  }
  std::snprintf(buf, sizeof buf, "%02lld%02lld%02d000000", year, month % 12 + 1, t.tm_mday);
  *notAfter = buf;
}

uint32_t Word(const std::vector<uint8_t>& b) {
  // Little-endian first four bytes, 0 when fewer come back. b[3] is widened before the shift so
  // that bit 31 does not land in a signed int.
  return b.size() < 4 ? 0 : b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Counts UTF-16 units up to the terminator; null counts as 0.
size_t TextLength(const char16_t* s) {
  size_t n = 0;
  while (s && s[n] != 0) ++n;
  return n;
}

}  // namespace

int CVXPad::RSAGenerateSigningCert(int keyLength, int validity, const char16_t* password) {
  LogScope scope(*this, "CVXPad::RSAGenerateSigningCert()", "begins; nKeyLength =", keyLength);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (!HasCapability(kCapBiometrics)) return scope.Return(kCtlNotSupported);
  const uint32_t descriptor = openRecord_->capabilities;
  // A key length of 0 needs no key-generation bit and is sent as 0 bits.
  if (keyLength != 0) {
    if ((descriptor & kDescriptorKeyGeneration) == 0) return scope.Return(kCtlNotSupported);
    if (!KeyLengthAllowed(keyLength, (descriptor & kDescriptorBigKeys) != 0)) return scope.Return(kCtlInvalidArgument);
  }
  if (validity < 0) return scope.Return(kCtlInvalidArgument);
  // More than 32 units is refused before any parsing.
  if (TextLength(password) > kMaxPasswordDigits) return scope.Return(kCtlInvalidArgument);
  const int pwLength = static_cast<int>(rsa_.signPasswordLength);
  // A nonzero setting needs the sign password capability and must be odd and at most 31: 7 passes,
  // 8 or 33 are refused.
  if (pwLength != 0 && (!HasCapability(kCapSignPassword) || pwLength > kMaxSignPasswordLength || pwLength % 2 == 0))
    return scope.Return(kCtlBadSignPasswordLength);
  PasswordBlock block;
  if (password && !block.Parse(password)) return scope.Return(kCtlInvalidArgument);
  if (const int status = ExitContentSigning(); status != kOk) return scope.Return(ToControllerStatus(status));

  std::string notBefore, notAfter;
  ValidityDates(validity, &notBefore, &notAfter);
  int bits = std::abs(keyLength);
  // A negative length asks to keep an existing key. When the pad's signing key already has that
  // size and the origin word it reports is 0 or 2, bits becomes 0.
  if (keyLength < 0) {
    int keyStatus = kOk;
    // GetKeyLength gives bytes, so 256 bytes matches a request of -2048.
    if (GetKeyLength(kSigningKey, &keyStatus) * 8 == bits) {
      // The pad keeps a key it made itself.
      std::vector<uint8_t> origin;
      commands::RsaCall query;
      query.out = &origin;
      if (commands::APIRSAEncrypt(openIndex_, commands::rsafn::kReadKeyOrigin, &query) == 0 &&
          (Word(origin) == 0 || Word(origin) == 2))
        bits = 0;
    }
  }
  // 24 characters: the 12-character not-before followed by the 12-character not-after.
  const std::string dates = notBefore + notAfter;
  commands::RsaCall call;
  call.value[0] = bits;
  // The odd setting is halved rounding up: 7 gives 4, 31 gives 16, 0 stays 0.
  call.value[1] = (pwLength + 1) / 2;
  call.in = reinterpret_cast<const uint8_t*>(dates.data());
  call.inSize = dates.size();
  call.password = password ? block.Bytes().data() : nullptr;
  std::vector<uint8_t> keyBits;
  call.out = &keyBits;
  if (const int status = commands::APIRSAEncrypt(openIndex_, commands::rsafn::kGenerateKey, &call))
    return scope.Return(ToControllerStatus(status));
  // The first answer word is the key's bit length, cached in bytes (2048 becomes 256) for later
  // GetKeyLength calls.
  rsa_.keyLength[kSigningKey] = static_cast<int>(Word(keyBits) / 8);
  return scope.Return(kOk);
}

int CVXPad::RSASaveSigningCert(std::vector<uint8_t>* out, int options) {
  LogScope scope(*this, "CVXPad::RSASaveSigningCert()", "begins; nOptions =", options);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (!HasCapability(kCapBiometrics)) return scope.Return(kCtlNotSupported);
  if (!out) return scope.Return(kCtlNullPointer);
  // Option 0x1: the issuer's certificate (certificate 1) instead.
  commands::RsaCall call;
  call.out = out;
  // Only bit 0x1 of options is looked at.
  const int code = (options & 0x1) ? commands::rsafn::kReadCert1 : commands::rsafn::kReadSigningCert;
  return scope.Return(ToControllerStatus(commands::APIRSAEncrypt(openIndex_, code, &call)));
}

int CVXPad::RSASaveSigningCertAsFile(const char16_t* path, int options) {
  LogScope scope(*this, "CVXPad::RSASaveSigningCertAsFile()", "begins; nOptions =", options);
  if (!path) return scope.Return(kCtlNullPointer);
  std::vector<uint8_t> der;
  // The certificate is read before the file is opened, so a failed read leaves any existing file
  // at that path untouched.
  if (const int status = RSASaveSigningCert(&der, options); status != kOk) return scope.Return(ToControllerStatus(status));
  // trunc replaces an existing file. A file that cannot be opened makes the write fail, which also
  // reports kCtlFileError.
  std::ofstream file(platform::ToUtf8(path), std::ios::binary | std::ios::trunc);
  if (!file.write(reinterpret_cast<const char*>(der.data()), static_cast<std::streamsize>(der.size())) || !file.flush())
    return scope.Return(kCtlFileError);
  return scope.Return(kOk);
}

int CVXPad::RSAGetEncryptionCertId(std::vector<uint8_t>* out) {
  LogScope scope(*this, "CVXPad::RSAGetEncryptionCertId()");
  if (const int status = CheckOpen()) return scope.Return(status);
  if (!HasCapability(kCapBiometrics | kCapEncryptionCert)) return scope.Return(kCtlNotSupported);
  if (!out) return scope.Return(kCtlNullPointer);
  commands::RsaCall call;
  call.out = out;
  return scope.Return(
      ToControllerStatus(commands::APIRSAEncrypt(openIndex_, commands::rsafn::kReadEncryptionId, &call)));
}

int CVXPad::RSASetSignPassword(const char16_t* oldPassword, const char16_t* newPassword, int value) {
  LogScope scope(*this, "CVXPad::RSASetSignPassword()", "begins; nValue =", value);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (!HasCapability(kCapSignPassword)) return scope.Return(kCtlNotSupported);
  // Only 0 through 10 are accepted.
  if (value >= 11 || value < 0) return scope.Return(kCtlInvalidArgument);
  PasswordBlock oldBlock, newBlock;
  if ((oldPassword && !oldBlock.Parse(oldPassword)) || (newPassword && !newBlock.Parse(newPassword)))
    return scope.Return(kCtlInvalidArgument);
  commands::RsaCall call;
  call.value[0] = value;
  // A null password leaves its block unparsed, and that block's bytes are sent as they are.
  call.password = oldBlock.Bytes().data();
  call.newPassword = newBlock.Bytes().data();
  return scope.Return(ToControllerStatus(commands::APIRSAEncrypt(openIndex_, commands::rsafn::kSignPassword, &call)));
}

}  // namespace vx::controller
