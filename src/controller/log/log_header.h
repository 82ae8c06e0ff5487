#pragma once
// The three lines that open every controller log file: library version,
// operating system, processors.
#include <optional>
#include <string>

#include "platform/system_info.h"

namespace vx::controller {

class ControllerLog;

// "Init - Version 8.5.2.10- RELEASE-CODE - x86"
std::string LogVersionLine();
// "Linux Debian GNU/Linux 12 Build 6.1.0-18-amd64 with no Service Pack
// installed", or "Linux Version not readable" without uname.
std::string LogSystemLine(const std::optional<platform::OsVersion>& os);
// "8 AMD64 processors"
std::string LogProcessorLine(const platform::ProcessorInfo& cpu);

void WriteLogHeader(ControllerLog& log);

}  // namespace vx::controller
