/*
 * Computes a SHA-1, SHA-256 or SHA-512 digest through the platform hash interface and logs each
 * step. The arguments are checked first. Creating, feeding and reading the hash object can each
 * fail, and Failed turns any such failure into -19, with the platform's last error in the log.
 */
#include "commands/crypto/calc_hash.h"

#include <memory>
#include <string>

#include "commands/command_status.h"
#include "commands/crypto/crypto_log.h"
#include "platform/crypto/last_error.h"
#include "platform/hash.h"

namespace vx::commands {
namespace {

constexpr std::string_view kName = "CalcHash";

// Logs the name of the failing step together with the error taken from the platform crypto layer.
int Failed(std::string_view call) {
  CryptoLog("CalcHash() returns -19 because " + std::string(call) + "() failed with error",
            static_cast<long long>(platform::crypto::TakeLastError()));
  return kStatusSystemResource;
}

}  // namespace

int CalcHash(int algorithm, const uint8_t* data, uint32_t length, std::vector<uint8_t>* out) {
  CryptoLogBegins(kName);
  if (!data || !out) return CryptoLogReturns(kName, kStatusNullPointer);
  // An empty input is refused before the algorithm is looked at, so length 0 gives -3 whatever the
  // algorithm.
  if (length == 0) return CryptoLogReturns(kName, kStatusInvalidArgument);
  platform::HashAlgorithm which;
  switch (algorithm) {
    case kHashSha1: which = platform::HashAlgorithm::kSha1; break;
    case kHashSha256: which = platform::HashAlgorithm::kSha256; break;
    case kHashSha512: which = platform::HashAlgorithm::kSha512; break;
    default:
      CryptoLog("CalcHash() returns -3 because hashalg =", algorithm);
      return kStatusInvalidArgument;
  }
  // *out is written only by Value, so an earlier failure leaves it as the caller passed it.
  std::unique_ptr<platform::Hash> hash = platform::Hash::Create(which);
  if (!hash) return Failed("CryptCreateHash");
  if (!hash->Update(data, length)) return Failed("CryptHashData");
  if (!hash->Value(out)) return Failed("CryptGetHashParam");
  return CryptoLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
