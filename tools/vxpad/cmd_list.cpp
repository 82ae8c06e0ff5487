// vxpad list: one line per pad found, with the process that holds it when
// that is another one.
#include <cstdio>

#include "commands.h"
#include "library.h"
#include "pad_names.h"

namespace vxtool {

namespace {

std::string Where(const PadInfo& pad) {
  if (pad.connection == 2) return "COM" + std::to_string(pad.comPort);
  if (pad.connection == 3) return pad.address;
  return "-";
}

std::string HeldBy(const PadInfo& pad) {
  if (pad.holder > 0) return "process " + std::to_string(pad.holder);
  if (pad.holder < 0) return "another process";
  return "-";
}

}  // namespace

int RunList(const Arguments& args) {
  if (!args.Positional().empty()) throw UsageError("list takes no arguments");
  Library library(PortList(args));
  const int count = library.PadCount();
  if (count == 0) {
    std::printf("no pads found\n");
    return 0;
  }
  std::printf("%-5s  %-11s  %-15s  %-8s  %-10s  %-22s  %s\n", "index", "model", "serial", "firmware", "connection",
              "port", "held by");
  for (int i = 0; i < count; ++i) {
    PadInfo pad;
    try {
      pad = ReadPadInfo(i);
    } catch (const LibraryError& e) {
      // One pad gone since the search does not hide the others.
      std::printf("%-5d  %s\n", i, e.what());
      continue;
    }
    const std::string model = std::to_string(pad.model) + " " + ModelFamily(pad.model);
    std::printf("%-5d  %-11s  %-15s  %-8s  %-10s  %-22s  %s\n", i, model.c_str(), pad.serial.c_str(),
                pad.firmware.c_str(), ConnectionName(pad.connection).c_str(), Where(pad).c_str(), HeldBy(pad).c_str());
  }
  return 0;
}

}  // namespace vxtool
