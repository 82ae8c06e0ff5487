/*
 * Validates and stores the string and model-type fields of SignDataParams, throwing CVXError with
 * the argument's name on a bad value. The string setters share Limited, which turns null into an
 * empty string and rejects text longer than the field.
 */
#include "sigdata/sign_data_params.h"

#include <cstring>

#include "sigdata/model_types.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

// The limit counts bytes through strlen, so exactly maxChars passes and one more throws.
std::string Limited(const char* value, size_t maxChars, const char* name, const char* message) {
  if (value == nullptr) return {};
  if (std::strlen(value) > maxChars) throw CVXError(kVXErrInvalidArgument, name, message);
  return value;
}

}  // namespace

void SignDataParams::SetPadId(const char* padId) {
  // Checked here because Limited would accept null as an empty string.
  if (padId == nullptr) throw CVXError(kVXErrInvalidArgument, "szPadId", "must not be null");
  padId_ = Limited(padId, 16, "szPadId", "Must not be longer than 16 characters!");
}

void SignDataParams::SetSoftwareName(const char* softwareName) {
  softwareName_ = Limited(softwareName, 15, "szSoftwareName", "Must not be longer than 15 characters!");
}

void SignDataParams::SetTimestamp(const char* timestamp) {
  timestamp_ = Limited(timestamp, 23, "szTimestamp", "Must not be longer than 23 characters!");
}

void SignDataParams::SetModelType(int32_t modelType) {
  if (!IsKnownModelType(modelType)) throw CVXError(kVXErrInvalidArgument, "nModelType");
  nModelType = modelType;
}

}  // namespace vx::sigdata
