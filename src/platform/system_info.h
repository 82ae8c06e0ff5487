#pragma once
// What the log header says about the machine: the operating system with its
// release and build, and the processors.
#include <optional>
#include <string>

namespace vx::platform {

struct OsVersion {
  std::string system;   // uname sysname, e.g. "Linux"
  std::string name;     // os-release NAME, e.g. "Debian GNU/Linux"; may be empty
  std::string version;  // os-release VERSION_ID, e.g. "12"; may be empty
  std::string build;    // uname release (the kernel build), e.g. "6.1.0-18-amd64"
};

// None when uname fails. A missing os-release leaves name and version empty.
std::optional<OsVersion> ReadOsVersion();

// Processor architectures, numbered as Windows numbers them.
inline constexpr int kArchIntel = 0;
inline constexpr int kArchArm = 5;
inline constexpr int kArchIa64 = 6;
inline constexpr int kArchAmd64 = 9;
inline constexpr int kArchArm64 = 12;
inline constexpr int kArchUnknown = 0xFFFF;

struct ProcessorInfo {
  int count;         // processors configured
  int architecture;  // one of kArch*
};

ProcessorInfo ReadProcessorInfo();

// The architecture number of a uname machine name ("x86_64" -> kArchAmd64).
int ArchitectureOfMachine(const std::string& machine);

// Reads NAME and VERSION_ID from os-release text (quotes removed).
void ParseOsRelease(const std::string& text, OsVersion& into);

}  // namespace vx::platform
