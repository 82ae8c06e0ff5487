#pragma once
#include <string_view>

namespace vx::commands {

// Lines of the command layer's log. They go to the link layer's log file
// unless another sink is set (tests read the lines that way). Texts are
// complete ("TolvarinAPIPad:    X() begins"); a value is appended after one
// blank, as decimal or as 0x-hex.
using CommandLogSink = void (*)(std::string_view line);

// nullptr restores the log file.
void SetCommandLogSink(CommandLogSink sink);
bool CommandLogEnabled();

void CommandLog(std::string_view text);
void CommandLog(std::string_view text, long long value);
void CommandLogHex(std::string_view text, unsigned long long value);

// The "TolvarinAPIPad:" tag padded to 19 columns, as every pad-command line starts.
inline constexpr std::string_view kPadTag = "TolvarinAPIPad:    ";

// "TolvarinAPIPad:    <function>() begins" / "... returns <status>".
void PadLogBegins(std::string_view function);
int PadLogReturns(std::string_view function, int status);

}  // namespace vx::commands
