/*
 * Formats the trace log lines and file names and manages the log file. Write builds each line from
 * a time and thread prefix, depth dashes, a padded name, the text and an optional value. It
 * adjusts the nesting depth before or after the line depending on the sign of the change. Open
 * retries alternate names while another writer holds the file.
 */
#include "controller/log/controller_log.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vx::controller {

namespace {

constexpr int kNameColumns = 45;
constexpr int kMaxAlternateNames = 99;

}  // namespace

std::string LogLinePrefix(const platform::LocalTime& t, uint32_t threadId) {
  char buf[64];
  // Only the low byte of the id is printed, padded to eight digits: 0x1234 shows as 0x00000034.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d:%03d - Thread 0x%08X - ", t.hour, t.minute, t.second,
                t.millisecond, threadId & 0xFFu);
  return buf;
}

std::string ControllerLogFileName(const std::string& directory, const std::string& component,
                                  const platform::LocalTime& d) {
  char date[32];
  std::snprintf(date, sizeof date, "-%04d%02d%02d.log", d.year, d.month, d.day);
  return directory + "/" + component + date;
}

std::string AlternateLogFileName(const std::string& name, int attempt) {
  // Only the file name part is searched: a "$" or "." in a folder name must
  // not cut the path.
  const size_t slash = name.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t cut = name.rfind('$');
  // A previous "$" is cut first, so each retry replaces the number instead of appending another.
  // For example, "dir/pad-X.log" becomes "dir/pad-X$1.log", and on the next attempt that name
  // becomes "dir/pad-X$2.log".
  if (cut == std::string::npos || cut < start) cut = name.rfind('.');
  // A file name with neither "$" nor "." keeps its whole text, and "$<attempt>.log" is appended to
  // it.
  if (cut == std::string::npos || cut < start) cut = name.size();
  return name.substr(0, cut) + "$" + std::to_string(attempt) + ".log";
}

void ControllerLog::Line(std::string_view name, std::string_view text, int depthChange) {
  Write(name, text, nullptr, depthChange);
}

void ControllerLog::Line(std::string_view name, std::string_view text, std::string_view value,
                         int depthChange) {
  Write(name, text, &value, depthChange);
}

void ControllerLog::Write(std::string_view name, std::string_view text, const std::string_view* value,
                          int depthChange) {
  if (!IsOn()) return;
  // A negative change is ignored while the depth is already 0 or less.
  if (depthChange < 0 && depth_ > 0) depth_ += depthChange;

  std::string line = LogLinePrefix(platform::Now(), platform::CurrentThreadId());
  if (depth_ > 0) line.append(static_cast<size_t>(depth_), '-');
  line.append(name);
  // Names longer than 45 columns are not cut; they just push the text to the right.
  if (name.size() < kNameColumns) line.append(kNameColumns - name.size(), ' ');
  line.push_back(' ');
  line.append(text);
  if (value) {
    line.push_back(' ');
    line.append(*value);
  }
  line.push_back('\n');
  // A failed write is not worth failing the operation for.
  std::fwrite(line.data(), 1, line.size(), file_.get());
  std::fflush(file_.get());

  // The depth is raised after the line is written, so the opening line of a call is not indented
  // by its own level.
  if (depthChange > 0) depth_ += depthChange;
}

bool ControllerLog::Open(const std::string& directory, const std::string& component) {
  const std::string first = ControllerLogFileName(directory, component, platform::Now());
  std::string name = first;
  int error = 0;
  platform::FilePtr file = platform::OpenAppendDenyWriters(name, &error);
  for (int attempt = 1; !file && attempt <= kMaxAlternateNames; ++attempt) {
    std::error_code ec;
    // Only a failure with EACCES on a file that exists counts as held by another writer. Any other
    // failure stops at once and no alternate is tried.
    if (error != EACCES || !std::filesystem::exists(name, ec)) break;
    name = AlternateLogFileName(name, attempt);
    file = platform::OpenAppendDenyWriters(name, &error);
  }
  // On failure, the earlier file, path and on state are left as they were.
  if (!file) return false;
  file_ = std::move(file);
  path_ = name;
  on_ = true;
  return true;
}

void ControllerLog::Close() {
  // The closing line is written while the file is still open, before it is released.
  if (IsOn()) Line(kClosingName, "", kClosingDepthChange);
  file_.reset();
  on_ = false;
  path_.clear();
}

}  // namespace vx::controller
