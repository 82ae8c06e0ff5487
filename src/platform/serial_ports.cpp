/*
 * Builds the list of COM ports by scanning a device folder for three tty families, giving each
 * index a COM number by a fixed offset per family, then merging the entries of the variable text
 * and sorting by number. Entries from the variable win over scanned ports that share their number
 * or device.
 */
#include "platform/serial_ports.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/serial_comm.h"
#include "platform/utf16.h"

namespace vx::platform {
namespace {

struct Family {
  std::string_view prefix;
  int first_com;       // COM number of index 0
  bool check_uart;     // ttyS devices exist whether or not a UART is behind them
};
constexpr Family kFamilies[] = {{"ttyS", 1, true}, {"ttyUSB", 33, false}, {"ttyACM", 65, false}};

// Accepts one to four decimal digits only, so the value is at most 9999 and cannot overflow; an
// empty text, "12a" or "12345" give false and leave *out untouched.
bool ParseIndex(std::string_view digits, int* out) {
  if (digits.empty() || digits.size() > 4) return false;
  int v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

// O_NOCTTY keeps the device from becoming the controlling terminal and O_NONBLOCK avoids waiting
// for carrier; an open or ioctl failure counts as no UART, as does PORT_UNKNOWN.
bool UartPresent(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  serial_struct info{};
  const bool ok = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
  ::close(fd);
  return ok;
}

ComPort MakePort(int number, const std::string& device) {
  return ComPort{number, ToUtf16("COM" + std::to_string(number)), device};
}

// The COMn entries of a VXPAD_SERIALCOMM value; other names are skipped.
std::vector<ComPort> ParseSerialComm(std::string_view text) {
  std::vector<ComPort> out;
  for (const SerialCommPort& p : ParseSerialCommVariable(text)) {
    const std::string_view name = p.name;
    int number = 0;
    // "COM7" gives 7, while "COM", "COM0", "COMx" and "LPT1" are skipped.
    if (name.size() < 4 || name.substr(0, 3) != "COM" || !ParseIndex(name.substr(3), &number) || number < 1) continue;
    out.push_back(MakePort(number, p.device));
  }
  return out;
}

}  // namespace

std::vector<ComPort> ListComPorts(const std::string& dev_dir, const char* serialcomm) {
  std::vector<ComPort> ports;
  if (DIR* dir = ::opendir(dev_dir.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string_view name = e->d_name;
      for (const Family& f : kFamilies) {
        int index = 0;
        // Example: "ttyACM2" matches the third family and becomes COM 65 + 2 = 67; "ttyS10a" fails
        // ParseIndex and is skipped.
        if (name.substr(0, f.prefix.size()) != f.prefix || !ParseIndex(name.substr(f.prefix.size()), &index)) continue;
        const std::string path = dev_dir + "/" + std::string(name);
        if (f.check_uart && !UartPresent(path)) continue;
        ports.push_back(MakePort(f.first_com + index, path));
      }
    }
    ::closedir(dir);
  }
  if (serialcomm) {
    for (const ComPort& p : ParseSerialComm(serialcomm)) {
      // Removing before appending also drops an earlier entry from the variable itself, so of two
      // entries with one number the later one is kept.
      std::erase_if(ports, [&](const ComPort& q) { return q.number == p.number || q.device == p.device; });
      ports.push_back(p);
    }
  }
  // Entries from the variable were appended after the scan, so this sort is what places them among
  // the scanned ports.
  std::sort(ports.begin(), ports.end(), [](const ComPort& a, const ComPort& b) { return a.number < b.number; });
  return ports;
}

// getenv gives null when the variable is unset, and then only scanned ports are returned.
std::vector<ComPort> ListComPorts() { return ListComPorts("/dev", std::getenv("VXPAD_SERIALCOMM")); }

}  // namespace vx::platform
