/*
 * Builds a PKCS#7 signed message in a pad's crypto record, then lets the pad's own signature be
 * put into it. SignMessage checks the record, its signing context, its certificate chain and the
 * hash number. It then makes a signer certificate from the context certificate, the chain's front
 * element and the context key, and stores the encoded message in `record->pkcs7`.
 * GetAuthenticatedAttributes, WriteSignature and CreateSignedMessage only read or rewrite that
 * buffer. Each returns kStatusInvalidArgument until SignMessage (or CreatePkcs7) has filled it.
 */
#include "commands/crypto/sign_message.h"

#include "commands/command_status.h"
#include "commands/crypto/crypto_log.h"
#include "commands/crypto/pad_crypto.h"
#include "commands/crypto/signing_context.h"
#include "platform/crypto/chain.h"
#include "platform/crypto/last_error.h"
#include "platform/crypto/pkcs7.h"

namespace vx::commands {
namespace {

namespace crypto = platform::crypto;

// Uses the same numbering as HashAlgorithmOid. Any other number gives nullopt, which SignMessage
// turns into kStatusInvalidArgument before any signing work.
std::optional<crypto::DigestAlgorithm> DigestOf(int hashAlgorithm) {
  switch (hashAlgorithm) {
    case 1: return crypto::DigestAlgorithm::kSha1;
    case 2: return crypto::DigestAlgorithm::kSha256;
    case 3: return crypto::DigestAlgorithm::kSha512;
    default: return std::nullopt;
  }
}

}  // namespace

// Returns pointers to static strings that callers need not free. Numbers other than 1..3 give
// nullptr, so callers must check before using the text.
const char* HashAlgorithmOid(int hashAlgorithm) {
  switch (hashAlgorithm) {
    case 1: return "1.3.14.3.2.26";
    case 2: return "2.16.840.1.101.3.4.2.1";
    case 3: return "2.16.840.1.101.3.4.2.3";
    default: return nullptr;
  }
}

int SignMessage(PadDesk* pad, const SignMessageParams& params) {
  constexpr std::string_view kName = "SignMessage";
  CryptoLogBegins(kName);
  PadCrypto* record = CryptoOf(pad);
  if (!record) return CryptoLogReturns(kName, kStatusNullPointer);
  if (!record->signing) return CryptoLogReturns(kName, kStatusInvalidArgument);
  if (!record->chain) {
    CryptoLog("SignMessage() returns -3 because pcert1chain = NULL");
    return kStatusInvalidArgument;
  }
  // The front element is the one combined with the context certificate and key when the signer
  // certificate is made.
  const auto& elements = record->chain->elements;
  if (elements.empty()) {
    CryptoLog("SignMessage() returns -3 because cElement =", 0);
    return kStatusInvalidArgument;
  }
  // Chain errors matter only when checkChain is set; an unchecked build ignores errorStatus
  // entirely.
  if (params.checkChain && (record->chain->errorStatus & crypto::kChainPartial)) {
    CryptoLogHex("SignMessage() returns -44 because dwErrorStatus = ", record->chain->errorStatus);
    return kStatusUntrustedChain;
  }
  const std::optional<crypto::DigestAlgorithm> digest = DigestOf(params.hashAlgorithm);
  if (!digest) {
    CryptoLog("SignMessage() returns -3 because hashalg =", params.hashAlgorithm);
    return kStatusInvalidArgument;
  }
  // Dereferencing is valid because `record->signing` was checked above.
  const SigningContext& context = *record->signing;
  std::optional<crypto::Certificate> signer =
      crypto::Certificate::CreateStandIn(context.certificate, elements.front(), context.key);
  if (!signer) {
    CryptoLog("SignMessage(): CryptSignMessage() failed with", static_cast<long long>(crypto::TakeLastError()));
    return CryptoLogReturns(kName, kStatusSystemResource);
  }
  crypto::Pkcs7Request request;
  // The request holds pointers to the local signer, the record's key and chain elements, so it is
  // only usable within this call.
  request.signer = &*signer;
  request.key = &context.key;
  request.digest = *digest;
  request.content = params.content;
  request.detached = params.detached;
  // Which certificates are carried: unchecked carries just the signer. Checked with three or more
  // elements carries all but the last, e.g. 4 elements give 0, 1 and 2. Checked with one or two
  // elements carries only the front element.
  if (!params.checkChain) {
    request.certificates.push_back(&*signer);
  } else if (elements.size() >= 3) {
    for (size_t i = 0; i + 1 < elements.size(); ++i) request.certificates.push_back(&elements[i]);
  } else {
    request.certificates.push_back(&elements.front());
  }
  // An empty result is the failure signal; the error is then taken from the platform's last error.
  std::vector<uint8_t> message = crypto::CreatePkcs7Signed(request);
  if (message.empty()) {
    CryptoLog("SignMessage(): CryptSignMessage() failed with", static_cast<long long>(crypto::TakeLastError()));
    return CryptoLogReturns(kName, kStatusSystemResource);
  }
  // Replaces any earlier message, so attributes or signatures from a previous message no longer
  // apply.
  record->pkcs7 = std::move(message);
  return CryptoLogReturns(kName, kStatusOk);
}

// A failing CreateSigningContext returns its own status and no message is built.
int CreatePkcs7(PadDesk* pad, const SignMessageParams& params) {
  constexpr std::string_view kName = "CreatePkcs7";
  CryptoLogBegins(kName);
  if (int rc = CreateSigningContext(pad); rc != kStatusOk) return CryptoLogReturns(kName, rc);
  return CryptoLogReturns(kName, SignMessage(pad, params));
}

int GetAuthenticatedAttributes(PadDesk* pad, std::vector<uint8_t>* attributes) {
  constexpr std::string_view kName = "GetAuthenticatedAttributes";
  CryptoLogBegins(kName);
  PadCrypto* record = CryptoOf(pad);
  if (!record || !attributes) return CryptoLogReturns(kName, kStatusNullPointer);
  // An empty buffer means no message has been built yet.
  if (record->pkcs7.empty()) return CryptoLogReturns(kName, kStatusInvalidArgument);
  *attributes = crypto::Pkcs7SignedAttributes(record->pkcs7);
  return CryptoLogReturns(kName, kStatusOk);
}

int WriteSignature(PadDesk* pad, std::span<const uint8_t> signature) {
  constexpr std::string_view kName = "WriteSignature";
  CryptoLogBegins(kName);
  PadCrypto* record = CryptoOf(pad);
  // An empty signature is reported with the null-pointer status, like a missing record.
  if (!record || signature.empty()) return CryptoLogReturns(kName, kStatusNullPointer);
  if (record->pkcs7.empty()) return CryptoLogReturns(kName, kStatusInvalidArgument);
  // The record is only overwritten on success; on failure the earlier message stays as it was.
  std::vector<uint8_t> message = crypto::Pkcs7ReplaceSignature(record->pkcs7, signature);
  if (message.empty()) return CryptoLogReturns(kName, kStatusSystemResource);
  record->pkcs7 = std::move(message);
  return CryptoLogReturns(kName, kStatusOk);
}

// Copies the buffer and leaves it in the record, so it can be fetched again.
int CreateSignedMessage(PadDesk* pad, std::vector<uint8_t>* message) {
  constexpr std::string_view kName = "CreateSignedMessage";
  CryptoLogBegins(kName);
  PadCrypto* record = CryptoOf(pad);
  if (!record || !message) return CryptoLogReturns(kName, kStatusNullPointer);
  if (record->pkcs7.empty()) return CryptoLogReturns(kName, kStatusInvalidArgument);
  *message = record->pkcs7;
  return CryptoLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
