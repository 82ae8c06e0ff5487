#include <string>

#include "commands/command_log.h"
#include "commands/crypto/crypto_objects.h"
#include "link/pad_model.h"

namespace vx::commands {

namespace {
constexpr std::string_view kCryptoTag = "TolvarinAPICrypto: ";
}

void CryptoLogBegins(std::string_view name) {
  if (!CommandLogEnabled()) return;
  CommandLog(std::string(kCryptoTag) + std::string(name) + "() begins");
}

int CryptoLogReturns(std::string_view name, int status) {
  if (CommandLogEnabled()) CommandLog(std::string(kCryptoTag) + std::string(name) + "() returns", status);
  return status;
}

uint32_t CryptoWait(const PadDesk* pad) { return vx::link::IsBryla(pad) ? 10000 : 2000; }

}  // namespace vx::commands
