/*
 * Recognises feature and password codes by comparing the MD5 digest of their UTF-16LE bytes with
 * fixed 16-byte digests. FromHex builds those digests from hex text at compile time. DigestOf
 * hashes at most 32 characters of input. MatchFeature compares a piece against each feature
 * digest, then the query digest. MatchPasswordCode first requires exactly 32 characters.
 */
#include "controller/device/feature_codes.h"

#include <array>
#include <cstring>

#include "platform/hash.h"

namespace vx::controller {

namespace {

using Digest = std::array<uint8_t, 16>;

// Expects lowercase hex digits, as every table entry uses.
constexpr uint8_t Nibble(char c) { return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); }

constexpr Digest FromHex(const char (&hex)[33]) {
  Digest d{};
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(Nibble(hex[2 * i]) << 4 | Nibble(hex[2 * i + 1]));
  return d;
}

struct FeatureDigest {
  Digest digest;
  int bit;
};

// One text per manufacturing bit that may be switched off, in bit order.
constexpr std::array<FeatureDigest, 9> kFeatures = {{
    {FromHex("bd568d34f1c04a7a72d4cc9e306320a1"), 0},
    {FromHex("a749c4591bb6774108dd319fc4f747f2"), 1},
    {FromHex("3c545d6a3c4fd260d8d585d6779cae5d"), 2},
    {FromHex("60edd144abbedb7030b2343fc79c8226"), 4},
    {FromHex("9e0e308cf0eb25713ae2ec97d4424a6b"), 5},
    {FromHex("ff26810a644d221b85cfc7fc5cbc875b"), 6},
    {FromHex("82ce6322aeb7913de6911cf309b175dc"), 7},
    {FromHex("0a6822329f05d738b0377b332e3e7310"), 8},
    {FromHex("9c753baad40ed02637c9da0877037a13"), 9},
}};
constexpr Digest kQuery = FromHex("42086eb6c2d379c887930eb7cbb8443a");
constexpr Digest kDevicePassword = FromHex("39d8fc58628db03a49474641b79814a1");
constexpr Digest kSecureModePassword = FromHex("c525e8f7909d8bbf41f270e5f67da7b7");

Digest DigestOf(std::u16string_view text) {
  // UTF-16LE bytes, whatever the host's byte order.
  uint8_t bytes[2 * kFeatureCodeChars];
  // Longer text is cut to 32 characters, so a 40-character piece hashes like its first 32.
  const size_t n = text.size() < kFeatureCodeChars ? text.size() : kFeatureCodeChars;
  for (size_t i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  return platform::Md5(bytes, 2 * n);
}

}  // namespace

FeatureMatch MatchFeature(std::u16string_view piece) {
  const Digest d = DigestOf(piece);
  // The first matching entry wins; a piece matching no entry and not the query digest yields kNone
  // with bit -1.
  for (const FeatureDigest& f : kFeatures)
    if (f.digest == d) return {FeatureMatch::kClearBit, f.bit};
  if (d == kQuery) return {FeatureMatch::kQuery, -1};
  return {};
}

PasswordKind MatchPasswordCode(std::u16string_view code) {
  // Checked first because DigestOf hashes only a 32-character prefix, which a longer code would
  // otherwise match.
  if (code.size() != kFeatureCodeChars) return PasswordKind::kNone;
  const Digest d = DigestOf(code);
  if (d == kDevicePassword) return PasswordKind::kDevice;
  if (d == kSecureModePassword) return PasswordKind::kSecureMode;
  return PasswordKind::kNone;
}

}  // namespace vx::controller
