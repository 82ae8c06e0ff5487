/*
 * Links the pad's logging helpers to its ControllerLog. Begin calls raise the depth by one, return
 * calls also record the last result and map the status, and LogScope makes sure every operation
 * logs exactly one return.
 */
#include "controller/cvxpad.h"
#include "controller/status.h"
#include "platform/utf16.h"

namespace vx::controller {

void CVXPad::LogBegin(std::string_view name, std::string_view text) { log_.Line(name, text, +1); }

void CVXPad::LogBegin(std::string_view name, std::string_view text, int value) {
  // The check comes first so no value is converted to text while the log is off.
  if (log_.IsOn()) log_.Line(name, text, std::to_string(value), +1);
}

void CVXPad::LogBegin(std::string_view name, std::string_view text, std::u16string_view value) {
  if (log_.IsOn()) log_.Line(name, text, platform::ToUtf8(value), +1);
}

int CVXPad::LogReturn(int status, std::string_view name, std::string_view text, int depthChange) {
  if (log_.IsOn()) log_.Line(name, text, std::to_string(status), depthChange);
  // Only negative statuses are kept as the last result; anything else is stored as 0.
  lastResult_ = status < 0 ? status : 0;
  return ToPublicStatus(status);
}

void CVXPad::LogValue(std::string_view name, std::string_view text, std::u16string_view value,
                      int depthChange) {
  if (log_.IsOn()) log_.Line(name, text, platform::ToUtf8(value), depthChange);
}

void CVXPad::LogValue(std::string_view name, std::string_view text, std::string_view value,
                      int depthChange) {
  log_.Line(name, text, value, depthChange);
}

void CVXPad::LogText(std::string_view name, std::string_view text) { log_.Line(name, text, 0); }

LogScope::~LogScope() {
  // A scope left without Return, for example by an exception, logs kCtlResource.
  if (returned_) return;
  try {
    pad_.LogReturn(kCtlResource, name_);
  } catch (...) {
    // Already unwinding towards the C boundary; the log line is expendable.
  }
}

int LogScope::Return(int status, std::string_view text) {
  // The flag is set before logging, so the destructor does not log a second return.
  returned_ = true;
  return pad_.LogReturn(status, name_, text);
}

}  // namespace vx::controller
