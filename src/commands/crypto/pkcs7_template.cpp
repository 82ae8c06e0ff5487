// CreatePkcs7FromTemplate: a PKCS#7 message for a pad certificate of a known
// shape, made with the encoder instead of fixed DER prefixes. The shape
// checks stay, so that a certificate the pads do not make is refused.
#include <algorithm>
#include <array>
#include <cstring>

#include "commands/command_status.h"
#include "commands/crypto/crypto_log.h"
#include "commands/crypto/pad_crypto.h"
#include "commands/crypto/sign_message.h"
#include "commands/crypto/signing_context.h"
#include "link/pad_desk.h"
#include "platform/crypto/last_error.h"
#include "platform/crypto/pkcs7.h"

namespace vx::commands {
namespace {

namespace crypto = platform::crypto;

// A key length's position in this list picks the expected certificate length in both tables below;
// for example, 2048 bits is index 1.
constexpr std::array<int, 4> kKeyBits = {1024, 2048, 3072, 4096};
// Certificate lengths per key length: Quil pads, and the other RSA models.
constexpr std::array<uint32_t, 4> kQuilCertLength = {518, 779, 1035, 1291};
// Each entry is two bytes longer than the Quil entry for the same key length.
constexpr std::array<uint32_t, 4> kOtherCertLength = {520, 781, 1037, 1293};
// Model numbers of non-Quil pads for which a certificate is accepted at all.
constexpr std::array<uint32_t, 12> kOtherRsaModels = {1, 2, 11, 12, 15, 16, 21, 22, 23, 31, 32, 33};

// An organisation name of 13 PrintableString characters, or a common name
// of 34, where the Quil's certificates hold them.
constexpr uint8_t kQuilOrganisation[] = {0x06, 0x03, 0x55, 0x04, 0x0A, 0x13, 0x0D};
constexpr uint8_t kQuilCommonName[] = {0x06, 0x03, 0x55, 0x04, 0x03, 0x13, 0x22};
// Byte offsets in a Quil certificate where the two patterns above are looked for.
constexpr size_t kQuilOrganisationOffset = 144;
constexpr size_t kQuilCommonNameOffset = 168;

// The bounds test comes first, so memcmp never reads past the certificate's length.
bool HasAt(const uint8_t* data, uint32_t length, size_t offset, const uint8_t* pattern, size_t size) {
  return offset + size <= length && std::memcmp(data + offset, pattern, size) == 0;
}

}  // namespace

int CreatePkcs7FromTemplate(PadDesk* pad, int keyBits, int hashAlgorithm, const uint8_t* certificate,
                            uint32_t length) {
  constexpr std::string_view kName = "CreatePkcs7FromTemplate";
  CryptoLogBegins(kName);
  PadCrypto* record = CryptoOf(pad);
  if (!record || !certificate) return CryptoLogReturns(kName, kStatusNullPointer);
  // The position of keyBits in kKeyBits, or the list size when it is none of the four lengths.
  const auto keyIndex = std::find(kKeyBits.begin(), kKeyBits.end(), keyBits) - kKeyBits.begin();
  if (keyIndex == static_cast<long>(kKeyBits.size())) {
    CryptoLog("CreatePkcs7FromTemplate() returns -3 because keylen =", keyBits);
    return kStatusInvalidArgument;
  }
  const uint32_t model = pad->info.modelnumber;
  const bool quil = link::IsQuil(pad->info);
  // Quil pads skip this model test; any other model must be listed.
  if (!quil && std::find(kOtherRsaModels.begin(), kOtherRsaModels.end(), model) == kOtherRsaModels.end()) {
    CryptoLog("CreatePkcs7FromTemplate() returns -3 because modelnumber =", model);
    return kStatusInvalidArgument;
  }
  // The length must match exactly; for example, a 2048-bit key needs 779 bytes on a Quil and 781
  // on the other models.
  const uint32_t expected = (quil ? kQuilCertLength : kOtherCertLength)[keyIndex];
  if (length != expected) {
    CryptoLog("CreatePkcs7FromTemplate() returns -3 because certlen =", length);
    return kStatusInvalidArgument;
  }
  // A Quil certificate is refused only when neither pattern is found at its offset; one match is
  // enough.
  if (quil && !HasAt(certificate, length, kQuilOrganisationOffset, kQuilOrganisation, sizeof kQuilOrganisation) &&
      !HasAt(certificate, length, kQuilCommonNameOffset, kQuilCommonName, sizeof kQuilCommonName)) {
    CryptoLog("CreatePkcs7FromTemplate() returns -3 because certlen =", length);
    return kStatusInvalidArgument;
  }
  std::optional<crypto::DigestAlgorithm> digest;
  // Only hash codes 1, 2 and 3 map to a digest; anything else is refused before the certificate is
  // parsed.
  switch (hashAlgorithm) {
    case 1: digest = crypto::DigestAlgorithm::kSha1; break;
    case 2: digest = crypto::DigestAlgorithm::kSha256; break;
    case 3: digest = crypto::DigestAlgorithm::kSha512; break;
    default:
      CryptoLog("CreatePkcs7FromTemplate() returns -3 because hashalg =", hashAlgorithm);
      return kStatusInvalidArgument;
  }
  std::optional<crypto::Certificate> cert = crypto::Certificate::Parse(std::span(certificate, length));
  if (!cert) return CryptoLogReturns(kName, kStatusInvalidArgument);
  // The host key only fills the signature until the pad's replaces it.
  if (!record->signing || record->signing->bits != keyBits) {
    std::optional<SigningContext> context = MakeSigningContext(keyBits);
    if (!context) return CryptoLogReturns(kName, kStatusSystemResource);
    record->signing = std::move(context);
  }
  crypto::Pkcs7Request request;
  request.signer = &*cert;
  request.key = &record->signing->key;
  request.digest = *digest;
  request.detached = true;
  // Detached and without signed attributes: the content is left out of the message.
  request.signedAttributes = false;
  request.certificates.push_back(&*cert);
  std::vector<uint8_t> message = crypto::CreatePkcs7Signed(request);
  // An empty encoding signals failure; the platform's last error is taken and logged.
  if (message.empty()) {
    CryptoLog("CreatePkcs7FromTemplate(): encoding failed with", static_cast<long long>(crypto::TakeLastError()));
    return CryptoLogReturns(kName, kStatusSystemResource);
  }
  // The stored message is replaced only on success; an earlier message stays after any failure.
  record->pkcs7 = std::move(message);
  return CryptoLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
