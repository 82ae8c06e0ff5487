// vxpad: drives signature pads from the command line through the library's
// C API (list, info, text, image, sign) and describes signature files (inspect).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "VXPadLib.h"
#include "commands.h"
#include "library.h"
#include "wide_text.h"

namespace {

// A printf format: the one %s receives the command list, so any literal percent sign added to the
// text must be written %%.
const char kMainHelp[] =
    "usage: vxpad COMMAND [OPTIONS] [ARGUMENTS]\n"
    "       vxpad COMMAND --help\n"
    "       vxpad --help | --version\n"
    "\n"
    "Commands:\n"
    "%s"
    "\n"
    "Where pads are searched (--ports LIST or the environment variable\n"
    "VXPAD_PORTS): a list of entries separated by \";\":\n"
    "  HID              pads on USB (the default when no list is given)\n"
    "  7                the pad on serial port COM7; \"all\" for every COM port\n"
    "  IP=HOST:PORT     a network pad\n"
    "  LowSpeed, HighSpeed   fix the serial speed at 115200 or 2000000 baud\n"
    "COM port numbers name the machine's serial devices: COMn+1 is /dev/ttySn,\n"
    "COMn+33 /dev/ttyUSBn, COMn+65 /dev/ttyACMn; VXPAD_SERIALCOMM adds others\n"
    "(\"COM7=/dev/pts/3;COM8=/tmp/pad0\"). This build of the library drives\n"
    "serial and network pads: USB entries are accepted but no pad on them can\n"
    "be opened yet.\n"
    "\n"
    "Examples:\n"
    "  vxpad list --ports \"HID;IP=192.168.1.20:1002\"\n"
    "  vxpad text --size 32 \"Please sign below\"\n"
    "  vxpad sign --prompt \"I agree\" --out contract.png --out contract.tif\n"
    "  vxpad inspect contract.sigdata\n"
    "\n"
    "Exit status: 0 success, 1 a library or file error (the library's message is\n"
    "printed), 2 a wrong command line, 130 interrupted.\n";

void PrintMainHelp(FILE* to) {
  std::string list;
  for (const auto& c : vxtool::Commands()) {
    char line[128];
    // Names are padded to nine columns; a line longer than the buffer is cut at 127 characters.
    std::snprintf(line, sizeof line, "  %-9s %s\n", c.name, c.summary);
    list += line;
  }
  std::fprintf(to, kMainHelp, list.c_str());
}

// Returns 2, the exit status for a wrong command line.
int Usage(const std::string& message, const char* command) {
  std::fprintf(stderr, "vxpad: %s\n", message.c_str());
  if (command)
    std::fprintf(stderr, "Try \"vxpad %s --help\".\n", command);
  else
    std::fprintf(stderr, "Try \"vxpad --help\".\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command given", nullptr);
  const std::string name = args.front();
  args.erase(args.begin());
  if (name == "--help" || name == "-h" || name == "help") {
    PrintMainHelp(stdout);
    return 0;
  }
  if (name == "--version") {
    VXWCHAR version[16] = {};
    const int rc = VXControlGetVersion(version);
    // The version call runs outside any Library object, so the session is ended here before
    // exiting, as Library's destructor does for commands.
    VXControlExit();
    if (rc < 0) return Usage("the library reports no version", nullptr);
    std::printf("vxpad with VXPadLib %s\n", vxtool::ToUtf8(version, 16).c_str());
    return 0;
  }
  const vxtool::Command* command = nullptr;
  for (const auto& c : vxtool::Commands())
    if (name == c.name) command = &c;
  if (!command) return Usage("unknown command \"" + name + "\"", nullptr);
  // --help is looked for before the options are parsed, so it works even beside options the
  // command would reject. The scan stops at "--", after which "--help" is an ordinary argument.
  for (const auto& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      std::fputs(command->help, stdout);
      return 0;
    }
  }
  // Arguments is parsed inside the try so its UsageError reaches the handler below with this
  // command's name.
  try {
    const vxtool::Arguments parsed(args, command->options);
    return command->run(parsed);
  } catch (const vxtool::UsageError& e) {
    return Usage(e.what(), command->name);
  } catch (const vxtool::Interrupted&) {
    std::fprintf(stderr, "vxpad: interrupted\n");
    return 130;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vxpad %s: %s\n", command->name, e.what());
    return 1;
  }
}
