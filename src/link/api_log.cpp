/*
 * Keeps one process-wide log file behind a mutex. OpenApiLog tries the names from ApiLogFileName
 * with retry 0, 1, ... while opening fails with EACCES, then writes the header and installs a
 * thread-abandon hook that logs. The atomic `writable` flag mirrors "file open and suspension
 * count zero" and is updated under the lock on every change. This lets the public ApiLog functions
 * return before formatting when nothing would be written. WriteLocked rechecks both conditions,
 * since the flag is read without the lock.
 */
#include "link/api_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <atomic>
#include <mutex>

#include "platform/exclusive_file.h"
#include "platform/local_time.h"
#include "platform/thread.h"
#include "platform/utf16.h"

namespace vx::link {
namespace {

// Counts retry 0 too, so names run up to "$99".
constexpr int kMaxAttempts = 100;
// The directory is cut to this many UTF-16 units before the file name is added.
constexpr size_t kMaxDirectory = 236;

struct ApiLogState {
  std::mutex lock;
  std::atomic<bool> writable{false};  // open and not suspended: lets callers skip formatting
  platform::FilePtr file;
  std::u16string directory;
  // Nesting count of SuspendApiLog calls; lines are written only at zero.
  int suspended = 0;
};

ApiLogState& State() {
  static ApiLogState state;
  return state;
}

// Caller holds the lock.
void WriteLocked(ApiLogState& s, const std::string& message, bool newline) {
  if (!s.file || s.suspended > 0) return;
  const platform::LocalTime t = platform::Now();
  std::fprintf(s.file.get(), "%02d:%02d:%02d:%03d - Thread 0x%08hhX - %s%s", t.hour, t.minute, t.second,
               t.millisecond, static_cast<unsigned char>(platform::CurrentThreadId()), message.c_str(),
               newline ? "\n" : "");
  std::fflush(s.file.get());
}

// Called under the lock after every change to `file` or `suspended`, so the flag stays in step
// with WriteLocked's own check.
void UpdateWritable(ApiLogState& s) { s.writable.store(s.file && s.suspended == 0); }

// Relaxed is enough: a stale value only costs one formatting or one dropped line, and WriteLocked
// decides under the lock.
bool Writable() { return State().writable.load(std::memory_order_relaxed); }

void Write(const std::string& message) {
  ApiLogState& s = State();
  std::lock_guard guard(s.lock);
  WriteLocked(s, message, true);
}

}  // namespace

// The base name built here never contains '$', so the cut falls at ".log": retry 3 gives
// "<directory>/VXPad-YYYYMMDD$3.log".
std::string ApiLogFileName(const std::string& directory, int year, int month, int day, int retry) {
  char base[32];
  std::snprintf(base, sizeof base, "VXPad-%04d%02d%02d.log", year, month, day);
  std::string name = base;
  if (retry > 0) {
    // From the first "$" (or else from ".log") on, the name becomes "$<n>.log".
    size_t cut = name.find('$');
    if (cut == std::string::npos) cut = name.find(".log");
    name = name.substr(0, cut) + "$" + std::to_string(retry) + ".log";
  }
  return directory + "/" + name;
}

bool OpenApiLog(std::u16string_view directory) {
  ApiLogState& s = State();
  std::lock_guard guard(s.lock);
  // An open log is kept even when a different directory is passed.
  if (s.file) return true;
  const std::u16string dir(directory.substr(0, kMaxDirectory));
  const std::string dir8 = platform::ToUtf8(dir);
  // Taken once, so every attempt uses the same date.
  const platform::LocalTime t = platform::Now();
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    int error = 0;
    platform::FilePtr f =
        platform::OpenAppendDenyWriters(ApiLogFileName(dir8, t.year, t.month, t.day, attempt), &error);
    if (f) {
      s.file = std::move(f);
      s.directory = dir;
      UpdateWritable(s);
      break;
    }
    // Only EACCES means the name is held by another writer; any other error ends the search.
    if (error != EACCES) break;
  }
  if (!s.file) return false;
  char header[96];
  std::snprintf(header, sizeof header, "Init - Version 8.0.%d.%d - %s - %s", 41, 2, "RELEASE-CODE", "x86");
  WriteLocked(s, header, true);
  // Installed on each successful open.
  platform::SetThreadAbandonHook([](const std::string& name) {
    ApiLogText("TolvarinAPIComm: thread did not end in time and was left running: " + name);
  });
  return true;
}

void CloseApiLog() {
  ApiLogState& s = State();
  std::lock_guard guard(s.lock);
  if (!s.file) return;
  // Suspension is lifted just for the "Exit" line, then restored so that the nesting count
  // survives a later reopen.
  const int suspended = s.suspended;
  s.suspended = 0;
  WriteLocked(s, "Exit\n----------------------------\n", false);
  s.suspended = suspended;
  s.file.reset();
  s.directory.clear();
  UpdateWritable(s);
}

bool ApiLogIsOpen() {
  ApiLogState& s = State();
  std::lock_guard guard(s.lock);
  return s.file != nullptr;
}

std::u16string ApiLogDirectory() {
  ApiLogState& s = State();
  std::lock_guard guard(s.lock);
  return s.directory;
}

void SuspendApiLog(bool suspend) {
  ApiLogState& s = State();
  std::lock_guard guard(s.lock);
  s.suspended += suspend ? 1 : -1;
  // Clamped so that an unmatched resume cannot leave a negative count that later suspends would
  // first have to cancel.
  if (s.suspended < 0) s.suspended = 0;
  UpdateWritable(s);
}

void ApiLog(std::string_view text, int value) {
  if (!Writable()) return;
  Write(std::string(text) + " " + std::to_string(value));
}

void ApiLogHex(std::string_view text, uint32_t value) {
  if (!Writable()) return;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", value);
  Write(std::string(text) + " " + hex);
}

void ApiLog(std::string_view text, std::u16string_view value) {
  if (!Writable()) return;
  Write(std::string(text) + " " + platform::ToUtf8(value));
}

void ApiLogText(std::string_view text) {
  if (!Writable()) return;
  Write(std::string(text));
}

}  // namespace vx::link
