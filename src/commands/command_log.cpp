/*
 * Routes command-layer log lines through one replaceable sink kept in an atomic function pointer,
 * by default the link layer's API log. Each formatting helper first asks CommandLogEnabled, so no
 * string is built while the default sink is set and the API log is closed. The plain
 * CommandLog(text) skips that check and emits directly. Pad lines are built from kPadTag, the
 * function name, then "() begins" or "() returns" followed by the status in decimal.
 */
#include "commands/command_log.h"

#include <atomic>
#include <string>

#include "link/api_log.h"

namespace vx::commands {
namespace {

void LinkLogSink(std::string_view line) { vx::link::ApiLogText(line); }

// Starts on the link sink. The acquire loads pair with the release store in SetCommandLogSink, so
// a sink set on one thread is seen whole on others.
std::atomic<CommandLogSink> g_sink{&LinkLogSink};

void Emit(std::string_view line) {
  if (CommandLogSink sink = g_sink.load(std::memory_order_acquire)) sink(line);
}

}  // namespace

void SetCommandLogSink(CommandLogSink sink) {
  // A null sink is replaced by the default, so the pointer never holds null after a set.
  g_sink.store(sink != nullptr ? sink : &LinkLogSink, std::memory_order_release);
}

bool CommandLogEnabled() {
  const CommandLogSink sink = g_sink.load(std::memory_order_acquire);
  // Any sink other than the default counts as enabled, whatever the state of the log file.
  return sink != &LinkLogSink || vx::link::ApiLogIsOpen();
}

void CommandLog(std::string_view text) { Emit(text); }

void CommandLog(std::string_view text, long long value) {
  if (!CommandLogEnabled()) return;
  std::string line(text);
  line += ' ';
  line += std::to_string(value);
  Emit(line);
}

// Example: 0x2A first yields 'a', then '2' is inserted in front, giving "0x2a". The do-while makes
// a value of 0 print as "0x0".
void CommandLogHex(std::string_view text, unsigned long long value) {
  if (!CommandLogEnabled()) return;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  do {
    hex.insert(hex.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  std::string line(text);
  line += " 0x";
  line += hex;
  Emit(line);
}

void PadLogBegins(std::string_view function) {
  if (!CommandLogEnabled()) return;
  std::string line(kPadTag);
  line += function;
  line += "() begins";
  Emit(line);
}

// Returns status unchanged whether or not the line is logged, so callers can wrap a return
// expression in it.
int PadLogReturns(std::string_view function, int status) {
  if (!CommandLogEnabled()) return status;
  std::string line(kPadTag);
  line += function;
  line += "() returns";
  CommandLog(line, status);
  return status;
}

}  // namespace vx::commands
