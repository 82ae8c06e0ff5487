/*
 * Builds CVXError's status, item and display text, and maps system result values to public
 * statuses, keeping the raw value for errors made by FromResult.
 */
#include "sigdata/vx_error.h"

#include <cstdio>

namespace vx::sigdata {

// The text reads item (status): message, e.g. "nPoints (-3): too few"; an empty item becomes
// "error".
CVXError::CVXError(int status, std::string item, std::string message)
    : status_(status), item_(std::move(item)) {
  text_ = item_.empty() ? std::string("error") : item_;
  text_ += " (" + std::to_string(status_) + ")";
  if (!message.empty()) text_ += ": " + message;
}

int CVXError::StatusOfResult(uint32_t result) {
  switch (result) {
    case kResultInvalidArg: return kVXErrInvalidArgument;
    case kResultOutOfMemory: return kVXErrOutOfMemory;
    case kResultPointer: return kVXErrNullPointer;
    case kResultFileNotFound: return kVXErrFile;
    default: break;
  }
  // Other system errors wrapped as results come from file access.
  if ((result & 0xFFFF0000u) == kResultWin32Base) return kVXErrFile;
  return kVXErrOther;
}

CVXError CVXError::FromResult(uint32_t result, std::string item) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", result);
  CVXError e(StatusOfResult(result), std::move(item), hex);
  e.result_ = result;
  return e;
}

}  // namespace vx::sigdata
