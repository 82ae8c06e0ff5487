// vxpad inspect: describe a SignData or ISO file; needs no pad.
#include <iostream>

#include "commands.h"
#include "inspect.h"
#include "library.h"

namespace vxtool {

int RunInspect(const Arguments& args) {
  if (args.Positional().size() != 1) throw UsageError("inspect needs exactly one FILE");
  const int rc = InspectFile(args.Positional().front(), std::cout);
  return rc < 0 ? 1 : 0;
}

}  // namespace vxtool
