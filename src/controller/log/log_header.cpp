/*
 * Builds the three header lines (version, system and processors) from the version constants and
 * the platform's system information, and writes them at depth 0.
 */
#include "controller/log/log_header.h"

#include "controller/log/controller_log.h"
#include "controller/version.h"

namespace vx::controller {

std::string LogVersionLine() {
  // No blank before the dash: readers of old logs match this exact text.
  return "Init - Version " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
         std::to_string(kVersionRevision) + "." + std::to_string(kVersionBuild) + "- " + "RELEASE-CODE" +
         " - " + "x86";
}

std::string LogSystemLine(const std::optional<platform::OsVersion>& os) {
  if (!os) return "Linux Version not readable";
  // An empty system name falls back to "Linux". The version is added only when a name is present.
  std::string line = (os->system.empty() ? std::string("Linux") : os->system) + " ";
  if (!os->name.empty()) {
    line += os->name + " ";
    if (!os->version.empty()) line += os->version + " ";
  }
  // Same shape as on Windows, where a service pack follows the build.
  line += "Build " + os->build + " " + "with no Service Pack installed";
  return line;
}

std::string LogProcessorLine(const platform::ProcessorInfo& cpu) {
  std::string line = std::to_string(cpu.count);
  switch (cpu.architecture) {
    case platform::kArchAmd64: return line + " AMD64 processors";
    case platform::kArchIntel: return line + " Intel processors";
    case platform::kArchIa64: return line + " IA64 processors";
    case platform::kArchUnknown: return line + " unknown processors";
    // An architecture with no name is shown as its number.
    default: return line + " processors of type " + std::to_string(cpu.architecture);
  }
}

void WriteLogHeader(ControllerLog& log) {
  // The name field carries the whole line, and a depth change of 0 keeps the header lines from
  // nesting.
  log.Line(LogVersionLine(), "", 0);
  log.Line(LogSystemLine(platform::ReadOsVersion()), "", 0);
  log.Line(LogProcessorLine(platform::ReadProcessorInfo()), "", 0);
}

}  // namespace vx::controller
