#pragma once
// Log lines of the pad cryptography helpers: "TolvarinAPICrypto: X() begins",
// "... returns <status>" and reasons with a value. Keys, passwords and
// hashes never go into these lines.
#include <string_view>

namespace vx::commands {

inline constexpr std::string_view kCryptoTag = "TolvarinAPICrypto: ";

void CryptoLogBegins(std::string_view function);
int CryptoLogReturns(std::string_view function, int status);
// "TolvarinAPICrypto: <text>" and, when given, " <value>".
void CryptoLog(std::string_view text);
void CryptoLog(std::string_view text, long long value);
void CryptoLogHex(std::string_view text, unsigned long long value);

}  // namespace vx::commands
