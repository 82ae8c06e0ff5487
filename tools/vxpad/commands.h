#pragma once
// The vxpad subcommands: each one a name, its help text, its options and
// the function that runs it. main() picks one by name.
#include <string>
#include <vector>

#include "options.h"

namespace vxtool {

struct Command {
  const char* name;
  const char* summary;  // one line for the command list
  const char* help;     // usage line and description for "vxpad NAME --help"
  std::vector<OptionDef> options;
  int (*run)(const Arguments& args);
};

const std::vector<Command>& Commands();

// Options shared by every command that talks to a pad.
std::vector<OptionDef> PadOptions(std::vector<OptionDef> more = {});
// --ports, else the environment variable VXPAD_PORTS, else "" (library default).
std::string PortList(const Arguments& args);
// --pad, 0 when absent.
int PadIndex(const Arguments& args);

int RunList(const Arguments& args);
int RunInfo(const Arguments& args);
int RunText(const Arguments& args);
int RunImage(const Arguments& args);
int RunPdf(const Arguments& args);
int RunSign(const Arguments& args);
int RunInspect(const Arguments& args);
int RunStandby(const Arguments& args);
int RunStores(const Arguments& args);

}  // namespace vxtool
