#pragma once
// Image file types of VXSignatureSaveAsFileEx, chosen by name or extension.
#include <string>

namespace vxtool {

// The file type for `path`: from `format` ("png", "tif", ...) when it is not
// empty, else from the extension. Throws UsageError when neither names one.
int ImageFileType(const std::string& path, const std::string& format);

// `path` without its extension: "out/signature.png" -> "out/signature".
std::string PathStem(const std::string& path);

}  // namespace vxtool
