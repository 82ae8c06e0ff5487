// vxpad inspect: describe a SignData or ISO file; needs no pad.
#include <iostream>

#include "commands.h"
#include "library.h"

#if __has_include("inspect.h")
#include "inspect.h"
#define VXTOOL_HAVE_INSPECT 1
#endif

namespace vxtool {

int RunInspect(const Arguments& args) {
  if (args.Positional().size() != 1) throw UsageError("inspect needs exactly one FILE");
#ifdef VXTOOL_HAVE_INSPECT
  const int rc = InspectFile(args.Positional().front(), std::cout);
  return rc < 0 ? 1 : 0;
#else
  throw ToolError("this vxpad build cannot read signature files");
#endif
}

}  // namespace vxtool
