#pragma once
// Entry points that older library builds lack. They are bound weakly, so
// vxpad still starts against such a build and the commands that need them
// report which function is missing instead of the loader refusing the program.
#include <string>

#include "VXPadLib.h"
#include "library.h"

#pragma weak VXDisplaySetFont
#pragma weak VXDisplaySetText
#pragma weak VXDisplaySetTextInRect
#pragma weak VXDisplaySetImageFromFile
#pragma weak VXSignatureStart
#pragma weak VXSignatureStop
#pragma weak VXSignatureConfirm
#pragma weak VXSignatureCancel
#pragma weak VXSignatureGetSignData
#pragma weak VXSignatureGetIsoData
#pragma weak VXSensorSetSignRect

namespace vxtool {

inline void RequireExport(bool present, const char* name) {
  if (!present) throw ToolError(std::string("this VXPadLib build has no ") + name);
}

}  // namespace vxtool

#define VXTOOL_REQUIRE(fn) ::vxtool::RequireExport(&fn != nullptr, #fn)
