// vxpad inspect: describe a SignData or ISO file; needs no pad.
#include <iostream>

#include "commands.h"
#include "inspect.h"
#include "library.h"

namespace vxtool {

int RunInspect(const Arguments& args) {
  if (args.Positional().size() != 1) throw UsageError("inspect needs exactly one FILE");
  const std::string& path = args.Positional().front();
  const int rc = InspectFile(path, std::cout);
  if (rc < 0) {
    // The message table lives in the library; a session just for the text.
    Library library("");
    throw LibraryError("reading " + path, rc);
  }
  return 0;
}

}  // namespace vxtool
