/*
 * Writes the crypto layer's log lines through the command log, each one prefixed with the crypto
 * tag.
 */
#include "commands/crypto/crypto_log.h"

#include <string>

#include "commands/command_log.h"

namespace vx::commands {
namespace {

std::string Line(std::string_view text) {
  std::string line(kCryptoTag);
  line += text;
  return line;
}

}  // namespace

void CryptoLogBegins(std::string_view function) {
  // Each function checks CommandLogEnabled before building its string, so disabled logging costs
  // no allocation.
  if (CommandLogEnabled()) CommandLog(Line(std::string(function) + "() begins"));
}

int CryptoLogReturns(std::string_view function, int status) {
  // Hands the status back unchanged, so callers can log and return in one statement.
  if (CommandLogEnabled()) CommandLog(Line(std::string(function) + "() returns"), status);
  return status;
}

void CryptoLog(std::string_view text) {
  if (CommandLogEnabled()) CommandLog(Line(text));
}

void CryptoLog(std::string_view text, long long value) {
  if (CommandLogEnabled()) CommandLog(Line(text), value);
}

void CryptoLogHex(std::string_view text, unsigned long long value) {
  if (CommandLogEnabled()) CommandLogHex(Line(text), value);
}

}  // namespace vx::commands
