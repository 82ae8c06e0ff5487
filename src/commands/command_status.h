#pragma once

namespace vx::commands {

// Public status codes the command layer returns directly.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusNullPointer = -1;
inline constexpr int kStatusInvalidArgument = -3;
inline constexpr int kStatusOutOfMemory = -18;

}  // namespace vx::commands
