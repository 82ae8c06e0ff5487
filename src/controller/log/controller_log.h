#pragma once
// The controller's trace log: one daily file per component, one line per
// step, nested calls indented with one "-" per level so that a support reader
// can follow which operation ran inside which.
#include <string>
#include <string_view>

#include "platform/exclusive_file.h"
#include "platform/local_time.h"

namespace vx::controller {

class ControllerLog {
 public:
  // Written in place of a name when the file is closed; its depth change of
  // -100 brings any nesting back so it starts at the line's beginning.
  static constexpr std::string_view kClosingName =
      "Exit\n--------------------------------------------------------";
  static constexpr int kClosingDepthChange = -100;

  bool IsOn() const { return file_ && on_; }
  int Depth() const { return depth_; }
  void ResetDepth() { depth_ = 0; }
  // The file that is open, empty while closed.
  const std::string& Path() const { return path_; }

  // "hh:mm:ss:mmm - Thread 0xXXXXXXXX - " + one "-" per level + the name in
  // 45 columns + " " + text [+ " " + value]. A negative depth change applies
  // before the line, a positive one after it. Nothing happens while the log
  // is off, not even to the depth.
  void Line(std::string_view name, std::string_view text, int depthChange);
  void Line(std::string_view name, std::string_view text, std::string_view value, int depthChange);

  // Opens <directory>/<component>-YYYYMMDD.log for appending, denying other
  // writers. When another writer holds that file, tries the names with $1,
  // $2, ... $99 before ".log". Returns whether a file was opened; the log is
  // then on.
  bool Open(const std::string& directory, const std::string& component);

  // Writes the closing line, closes the file and switches the log off.
  void Close();

 private:
  void Write(std::string_view name, std::string_view text, const std::string_view* value,
             int depthChange);

  platform::FilePtr file_;
  bool on_ = false;
  int depth_ = 0;
  std::string path_;
};

// "hh:mm:ss:mmm - Thread 0x000000XX - ": the thread's low eight bits, as the
// log has always shown them.
std::string LogLinePrefix(const platform::LocalTime& time, uint32_t threadId);

// <directory>/<component>-YYYYMMDD.log
std::string ControllerLogFileName(const std::string& directory, const std::string& component,
                                  const platform::LocalTime& date);

// The name to try when `name` is held by another writer: the file name is cut
// at its last "$" (or else its last ".") and "$<attempt>.log" appended.
std::string AlternateLogFileName(const std::string& name, int attempt);

}  // namespace vx::controller
