// The small Control operations: version, message texts, application name.
#include <algorithm>
#include <cstdio>

#include "controller/cvxpad.h"
#include "controller/messages/message_table.h"
#include "controller/status.h"
#include "controller/version.h"
#include "platform/utf16.h"

namespace vx::controller {

// Writes the four version parts as dotted decimal UTF-16 text with a terminator; the buffer must
// have room for kVersionBufferChars characters.
int CVXPad::ControlGetVersion(char16_t* buffer) {
  LogScope scope(*this, "CVXPad::ControlGetVersion()");
  if (!buffer) return scope.Return(kCtlNullPointer);
  char text[kVersionBufferChars];
  // snprintf cuts the text to kVersionBufferChars - 1 characters, which bounds the copy below.
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", kVersionMajor, kVersionMinor, kVersionRevision,
                kVersionBuild);
  const std::u16string wide = platform::ToUtf16(text);
  std::copy(wide.begin(), wide.end(), buffer);
  buffer[wide.size()] = u'\0';
  LogValue(scope.Name(), "Version:", wide);
  return scope.Return(kOk);
}

int CVXPad::ControlGetErrorString(TempSlot& slot, int errorId) {
  LogScope scope(*this, "CVXPad::ControlGetErrorString()", "begins; nErrorId =", errorId);
  // Only 0 and negative ids are served: 0 stands for the last result, and any positive id gets
  // kCtlInvalidArgument.
  if (errorId >= 1) return scope.Return(kCtlInvalidArgument);
  const int code = ToPublicStatus(errorId == 0 ? LastResult() : errorId);
  const std::u16string text = StatusMessage(code);
  // The size is in bytes and counts the terminator, so a 10-character message fills 22 bytes.
  slot.Fill(text.c_str(), static_cast<int>((text.size() + 1) * sizeof(char16_t)));
  return scope.Return(kOk);
}

void CVXPad::ControlSetAppName(const char16_t* name) {
  LogScope scope(*this, "CVXPad::ControlSetAppName()");
  // A null name clears the application name instead of failing.
  appName_ = name ? std::u16string(name) : std::u16string();
  LogValue(scope.Name(), "szAppName =", appName_);
  // Nothing is returned to the caller; Return only writes the closing log line.
  scope.Return(kOk);
}

}  // namespace vx::controller
