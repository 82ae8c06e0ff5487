#include "commands/command_log.h"

#include <atomic>
#include <string>

namespace vx::commands {
namespace {

std::atomic<CommandLogSink> g_sink{nullptr};

void Emit(std::string_view line) {
  if (CommandLogSink sink = g_sink.load(std::memory_order_acquire)) sink(line);
}

}  // namespace

void SetCommandLogSink(CommandLogSink sink) { g_sink.store(sink, std::memory_order_release); }

bool CommandLogEnabled() { return g_sink.load(std::memory_order_acquire) != nullptr; }

void CommandLog(std::string_view text) { Emit(text); }

void CommandLog(std::string_view text, long long value) {
  if (!CommandLogEnabled()) return;
  std::string line(text);
  line += ' ';
  line += std::to_string(value);
  Emit(line);
}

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

int PadLogReturns(std::string_view function, int status) {
  if (!CommandLogEnabled()) return status;
  std::string line(kPadTag);
  line += function;
  line += "() returns";
  CommandLog(line, status);
  return status;
}

}  // namespace vx::commands
