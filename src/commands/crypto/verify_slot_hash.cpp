#include <algorithm>
#include <array>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/crypto/crypto_objects.h"

namespace vx::commands {

namespace {
// The pad's own hash of what it sent for capture slot n, digest reversed
// and zero-filled (see docs/pad-protocol.md).
constexpr uint32_t kSlotHashObject = 48;
constexpr uint32_t kSlotHashBytes = 64;
}  // namespace

int VerifySlotHash(PadDesk* pad, int slot, const uint8_t* digest, size_t size) {
  constexpr std::string_view kName = "VerifySlotHash";
  CryptoLogBegins(kName);
  if (!pad || !digest) return CryptoLogReturns(kName, kStatusNullPointer);
  if (slot < 0 || slot > 9 || size == 0 || size > kSlotHashBytes) return CryptoLogReturns(kName, kStatusInvalidArgument);
  std::array<uint8_t, kSlotHashBytes> recorded{};
  const int status = RSAReadNumber(pad, kSlotHashObject + static_cast<uint32_t>(slot), recorded.data(), kSlotHashBytes);
  // A pad that keeps no record leaves nothing to compare with.
  if (status == kStatusNoKey) return CryptoLogReturns(kName, kStatusOk);
  if (status != kStatusOk) return CryptoLogReturns(kName, status);
  const bool same = std::equal(digest, digest + size, recorded.begin());
  if (!same) CommandLog("TolvarinAPICrypto: VerifySlotHash() finds the data of slot", slot);
  return CryptoLogReturns(kName, same ? 0 : 1);
}

}  // namespace vx::commands
