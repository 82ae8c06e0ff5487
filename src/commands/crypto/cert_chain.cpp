/*
 * Builds and judges the chain of a pad certificate. CreateCertChain parses the certificate and the
 * optional store and builds the chain against the trust directory. It stores the chain and its
 * error bits in the pad's cryptography record. CheckCertChain later maps those bits to a status,
 * which a caller's callback may override. The trust directory is process-wide and guarded by its
 * own mutex.
 */
#include "commands/crypto/cert_chain.h"

#include <mutex>

#include "commands/command_status.h"
#include "commands/crypto/crypto_log.h"
#include "commands/crypto/pad_crypto.h"
#include "platform/crypto/chain.h"
#include "platform/crypto/last_error.h"

namespace vx::commands {
namespace {

namespace crypto = platform::crypto;

std::mutex g_trustLock;
// Starts as the system trust directory and changes only through SetTrustDirectory.
std::string g_trustDirectory = crypto::kSystemTrustDirectory;

}  // namespace

void SetTrustDirectory(std::string directory) {
  std::lock_guard guard(g_trustLock);
  g_trustDirectory = std::move(directory);
}

std::string TrustDirectory() {
  std::lock_guard guard(g_trustLock);
  // Returns a copy, so a chain build uses the directory as it was when the build started, even if
  // it changes meanwhile.
  return g_trustDirectory;
}

int CreateCertChain(PadDesk* pad, const uint8_t* certificate, uint32_t length,
                    std::span<const std::vector<uint8_t>> store) {
  constexpr std::string_view kName = "CreateCertChain";
  CryptoLogBegins(kName);
  PadCrypto* record = CryptoOf(pad);
  if (!record || !certificate) return CryptoLogReturns(kName, kStatusNullPointer);
  if (length == 0) return CryptoLogReturns(kName, kStatusInvalidArgument);
  std::optional<crypto::Certificate> leaf = crypto::Certificate::Parse(std::span(certificate, length));
  if (!leaf) {
    CryptoLog("CreateCertChain() returns -3 because the certificate cannot be decoded, error",
              static_cast<long long>(crypto::TakeLastError()));
    return kStatusInvalidArgument;
  }
  std::vector<crypto::Certificate> helpers;
  // Store entries that do not parse are skipped without an error.
  for (const auto& der : store) {
    if (auto c = crypto::Certificate::Parse(der)) helpers.push_back(std::move(*c));
  }
  std::vector<const crypto::Certificate*> intermediates;
  // Pointers are taken only after helpers is complete, because a later push_back could move its
  // elements.
  for (const auto& c : helpers) intermediates.push_back(&c);
  std::optional<crypto::ChainResult> chain = crypto::BuildChain(*leaf, intermediates, TrustDirectory());
  if (!chain) {
    CryptoLog("CreateCertChain() returns -19 because CertGetCertificateChain() failed with error",
              static_cast<long long>(crypto::TakeLastError()));
    return kStatusSystemResource;
  }
  // The earlier chain is replaced only on success; every failure above leaves it in place.
  record->chain = CertChain{std::move(chain->elements), chain->errors};
  CryptoLogHex("CreateCertChain(): dwErrorStatus =", record->chain->errorStatus);
  return CryptoLogReturns(kName, kStatusOk);
}

int CheckCertChain(PadDesk* pad, const CertVerifyCallback& callback) {
  constexpr std::string_view kName = "CheckCertChain";
  CryptoLogBegins(kName);
  PadCrypto* record = CryptoOf(pad);
  if (!record || !record->chain) {
    CryptoLog("CheckCertChain() returns -3 because pcert1chain = NULL");
    return kStatusInvalidArgument;
  }
  const uint32_t errors = record->chain->errorStatus;
  int code = kStatusOk;
  // Example: error bits with both revoked and bad signature set give the revoked code, because
  // revocation is tested before the signature.
  if (errors & crypto::kChainNotTimeValid) code = kStatusCertNotTimeValid;
  else if (errors & crypto::kChainRevoked) code = kStatusCertRevoked;
  else if (errors & crypto::kChainBadSignature) code = kStatusCertBadSignature;
  if (callback && !record->chain->elements.empty()) {
    const std::vector<uint8_t> der = record->chain->elements.front().Der();
    code = callback(code, der.data(), static_cast<uint32_t>(der.size()));
  }
  return CryptoLogReturns(kName, code);
}

}  // namespace vx::commands
