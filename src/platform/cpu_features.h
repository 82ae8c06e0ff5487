#pragma once
// Instruction set extensions beyond the build's baseline that hot pixel loops
// may use, checked once at run time.

namespace vx::platform {

// SSSE3 (byte shuffles): every x86-64 processor of the last fifteen years
// has it, the x86-64 baseline does not promise it.
inline bool CpuHasSsse3() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
#else
  return false;
#endif
}

}  // namespace vx::platform
