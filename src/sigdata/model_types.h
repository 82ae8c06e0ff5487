#pragma once
#include <cstdint>

namespace vx::sigdata {

// Model types recorded in signature data: pad model number + 100, plus the
// two foreign tablet kinds 20 and 23.
bool IsKnownModelType(int32_t modelType) noexcept;

// Display name of a model type for the ISO vendor block; "" when unknown.
const char* ModelTypeName(int32_t modelType) noexcept;

}  // namespace vx::sigdata
