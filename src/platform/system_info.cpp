/*
 * Gathers the machine description: uname supplies the system name, kernel release and machine
 * type; os-release text adds the distribution name and version; the machine type maps to an
 * architecture number.
 */
#include "platform/system_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace vx::platform {

namespace {

std::string Unquote(std::string value) {
  // A value wrapped in one matching pair of double or single quotes loses them; a lone or
  // unmatched quote stays.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

void ParseOsRelease(const std::string& text, OsVersion& into) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    // Lines without '=' are skipped; keys match exactly, and a repeated key overwrites the earlier
    // value.
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    if (key == "NAME") into.name = Unquote(line.substr(eq + 1));
    if (key == "VERSION_ID") into.version = Unquote(line.substr(eq + 1));
  }
}

std::optional<OsVersion> ReadOsVersion() {
  utsname uts{};
  if (::uname(&uts) != 0) return std::nullopt;
  OsVersion v;
  v.system = uts.sysname;
  v.build = uts.release;
  // The standard location first, then the one the standard names as fallback.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream file(path);
    if (!file) continue;
    std::stringstream text;
    text << file.rdbuf();
    ParseOsRelease(text.str(), v);
    // Only the first file that opens is parsed; the second is read only when the first cannot be
    // opened.
    break;
  }
  return v;
}

int ArchitectureOfMachine(const std::string& m) {
  if (m == "x86_64" || m == "amd64") return kArchAmd64;
  if (m == "i386" || m == "i486" || m == "i586" || m == "i686" || m == "x86") return kArchIntel;
  if (m == "ia64") return kArchIa64;
  if (m == "aarch64" || m == "arm64") return kArchArm64;
  // Comes after the arm64 check because "arm64" also begins with "arm"; "armv7l" lands here.
  if (m.rfind("arm", 0) == 0) return kArchArm;
  return kArchUnknown;
}

ProcessorInfo ReadProcessorInfo() {
  const long n = ::sysconf(_SC_NPROCESSORS_CONF);
  utsname uts{};
  const int arch = ::uname(&uts) == 0 ? ArchitectureOfMachine(uts.machine) : kArchUnknown;
  // sysconf gives -1 on failure, and the count then falls back to 1.
  return ProcessorInfo{n > 0 ? static_cast<int>(n) : 1, arch};
}

}  // namespace vx::platform
