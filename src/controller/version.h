#pragma once
// The library's version as callers and log files see it.
namespace vx::controller {

inline constexpr int kVersionMajor = 8;
inline constexpr int kVersionMinor = 5;
inline constexpr int kVersionRevision = 2;
inline constexpr int kVersionBuild = 10;

// Characters VXControlGetVersion may write, the terminating zero included.
inline constexpr int kVersionBufferChars = 16;

}  // namespace vx::controller
