// vxpad info: the pad list's record of one pad, then its display as seen
// after opening it.
#include <cstdio>

#include "VXPadLib.h"
#include "commands.h"
#include "library.h"
#include "pad_names.h"

namespace vxtool {

int RunInfo(const Arguments& args) {
  if (!args.Positional().empty()) throw UsageError("info takes no arguments");
  const int index = PadIndex(args);
  Library library(PortList(args));
  library.PadCount();
  const PadInfo pad = ReadPadInfo(index);
  std::printf("pad %d\n", index);
  std::printf("  model          %d (%s)\n", pad.model, ModelFamily(pad.model).c_str());
  std::printf("  serial         %s\n", pad.serial.c_str());
  std::printf("  firmware       %s\n", pad.firmware.c_str());
  std::printf("  connection     %s", ConnectionName(pad.connection).c_str());
  if (pad.connection == 2) std::printf(", COM%d", pad.comPort);
  if (pad.connection == 3) std::printf(", %s", pad.address.c_str());
  std::printf("\n  capabilities   0x%08X\n", static_cast<unsigned>(pad.capabilities));
  for (const auto& name : CapabilityNames(pad.capabilities)) std::printf("                 %s\n", name.c_str());

  // Opening without erasing leaves what the pad shows alone.
  OpenPad open(index, false);
  const int width = Check(VXDisplayGetWidth(), "display width");
  const int height = Check(VXDisplayGetHeight(), "display height");
  std::printf("  display        %d x %d pixels", width, height);
  const double dpi = VXDisplayGetResolution();
  if (dpi > 0) std::printf(", %.0f dpi", dpi);
  std::printf("\n");
  return 0;
}

}  // namespace vxtool
