#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vx::link {

// The command layer's process-wide log ("VXPad-YYYYMMDD.log"). Every line is
// "hh:mm:ss:mmm - Thread 0x000000XX - <message>" and is flushed at once.
// Lines are dropped while the log is closed or suspended.

// Opens the log in `directory` for appending, denying other writers. When the
// day's file is held by another writer, "$1", "$2", ... is put before ".log"
// (at most 100 names in all). Writes the "Init - Version ..." header line.
// False when no file could be opened (logging then stays off).
bool OpenApiLog(std::u16string_view directory);
// Writes the closing "Exit" line and closes the log; nothing when closed.
void CloseApiLog();
bool ApiLogIsOpen();
std::u16string ApiLogDirectory();  // the directory of the open log, empty when closed

// Suspends or resumes writing (nestable), for copying text from elsewhere
// without interleaving the layer's own lines.
void SuspendApiLog(bool suspend);

// Message forms: "<text> <decimal>", "<text> 0x<hex>", "<text> <text>", "<text>".
void ApiLog(std::string_view text, int value);
void ApiLogHex(std::string_view text, uint32_t value);
void ApiLog(std::string_view text, std::u16string_view value);
void ApiLogText(std::string_view text);

// The file name for a directory, a date and a retry number (0 = none).
std::string ApiLogFileName(const std::string& directory, int year, int month, int day, int retry);

}  // namespace vx::link
