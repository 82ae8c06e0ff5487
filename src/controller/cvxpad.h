#pragma once
// CVXPad: the object behind the exported functions. One instance exists per
// process (created on first use, destroyed by VXControlExit); every exported
// call runs one of its operations with the library lock held.
//
// The class is organised by area; each area's operations live in their own
// source files (control.cpp, two_call.cpp, log_lines.cpp, ...).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "controller/log/controller_log.h"
#include "controller/temp_data.h"
#include "platform/thread.h"

namespace vx::controller {

class CVXPad {
 public:
  CVXPad();
  virtual ~CVXPad();
  CVXPad(const CVXPad&) = delete;
  CVXPad& operator=(const CVXPad&) = delete;

  // ---- Frame (cvxpad.cpp) --------------------------------------------------

  // Held by every exported call for its whole duration (recursive, like a
  // critical section, so an operation may call another on the same thread).
  platform::CriticalSection& LibraryLock() { return libraryLock_; }
  // Taken by the worker threads before the library lock.
  platform::CriticalSection& EventLock() { return eventLock_; }

  // The status of the most recent operation step (negative, or 0).
  int LastResult() const { return lastResult_; }

  // The result a getter keeps between its two calls (standby id, keypad
  // entries).
  int StoredResult() const { return storedResult_; }
  void SetStoredResult(int value) { storedResult_ = value; }

  // The name SignData records as the producing software.
  const std::u16string& SoftwareName() const { return softwareName_; }
  // The application name of VXControlSetAppName.
  const std::u16string& AppName() const { return appName_; }

  // Controllers alive now, and built since the process started.
  static int LiveControllers();
  static uint64_t ControllersCreated();

  // ---- Retained results (two_call.cpp) --------------------------------------

  enum class CopyOut {
    kStrict,      // a buffer that is too small gets -3 and the data is kept
    kTruncating,  // a buffer that is too small gets the first bytes
  };
  // Fills an empty slot with the getter's result; returns its status.
  using SlotProducer = std::function<int(TempSlot&)>;

  // The two-call contract of the getter `getter` (its name in the retained
  // result list): with a NULL buffer runs `produce` unless the slot is full
  // and reports the size; with a buffer copies the retained result out.
  // Returns the public status.
  int RunTwoCallGetter(std::string_view getter, void* buffer, int* size, CopyOut mode,
                       const SlotProducer& produce);
  // Copies a full slot into the caller's buffer and empties it.
  int CopyTempData(TempSlot* slot, void* buffer, int* size, CopyOut mode);
  // The retained-result store; null until the derived constructor built it.
  TempData* Temp() { return tempData_.get(); }

  // ---- Control (control.cpp, log_directory.cpp) ---------------------------

  void ControlSetAppName(const char16_t* name);
  int ControlGetVersion(char16_t* buffer);
  // Fills `slot` with the message of `errorId` (0: the last result).
  int ControlGetErrorString(TempSlot& slot, int errorId);

  // ---- Logging (log_lines.cpp) ----------------------------------------------
  // Every operation opens with LogBegin and ends with LogReturn (or uses a
  // LogScope, which does both); lines written in between are indented one
  // level deeper.

  void LogBegin(std::string_view name, std::string_view text = "begins");
  void LogBegin(std::string_view name, std::string_view text, int value);
  void LogBegin(std::string_view name, std::string_view text, std::u16string_view value);
  // Writes `status` and records it as the last result; returns the public
  // status the caller receives. With depthChange 0 it writes a value line.
  int LogReturn(int status, std::string_view name, std::string_view text = "returns",
                int depthChange = -1);
  // A line with a text value (paths, serial numbers, version strings).
  void LogValue(std::string_view name, std::string_view text, std::u16string_view value,
                int depthChange = 0);
  void LogValue(std::string_view name, std::string_view text, std::string_view value,
                int depthChange = 0);
  // A line without value.
  void LogText(std::string_view name, std::string_view text);

  ControllerLog& Log() { return log_; }

 protected:
  std::unique_ptr<TempData> tempData_;
  std::u16string softwareName_;
  // Names this component's log files ("VXPadLib-YYYYMMDD.log").
  std::string componentName_ = "Component name unknown";

 private:
  platform::CriticalSection libraryLock_;
  platform::CriticalSection eventLock_;
  int lastResult_ = 0;
  int storedResult_ = 0;
  std::u16string appName_;
  ControllerLog log_;
};

// Logs "begins" on construction and, unless Return was called, a "returns"
// line with -119 when the scope is left early (an exception on its way to
// the C boundary), so the nesting in the log stays right.
class LogScope {
 public:
  LogScope(CVXPad& pad, std::string_view name) : pad_(pad), name_(name) { pad.LogBegin(name); }
  template <typename Value>
  LogScope(CVXPad& pad, std::string_view name, std::string_view text, const Value& value)
      : pad_(pad), name_(name) {
    pad.LogBegin(name, text, value);
  }
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;
  ~LogScope();

  // Writes the "returns" line; returns the public status for the caller.
  int Return(int status, std::string_view text = "returns");
  std::string_view Name() const { return name_; }

 private:
  CVXPad& pad_;
  std::string_view name_;
  bool returned_ = false;
};

}  // namespace vx::controller
