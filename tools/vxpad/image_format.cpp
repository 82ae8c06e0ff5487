/*
 * Maps a format name or a file extension to the numeric image type used for saving, and strips
 * extensions from paths. An explicit format wins over the extension, names match regardless of
 * case, and an unknown name becomes a UsageError.
 */
#include "image_format.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "options.h"

namespace vxtool {

namespace {

// Takes the name by value so it can lowercase its own copy; -1 means no match.
int TypeByName(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name == "tif" || name == "tiff") return 0;
  if (name == "png") return 1;
  if (name == "bmp") return 2;
  if (name == "jpg" || name == "jpeg") return 3;
  if (name == "gif") return 4;
  return -1;
}

}  // namespace

int ImageFileType(const std::string& path, const std::string& format) {
  if (!format.empty()) {
    const int type = TypeByName(format);
    if (type < 0) throw UsageError("unknown image format \"" + format + "\" (png, tif, bmp, jpg or gif)");
    return type;
  }
  // extension() keeps the dot, so ".PNG" becomes "PNG" before the lookup; a path with no extension
  // gives an empty name and so the error below.
  std::string ext = std::filesystem::path(path).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  const int type = TypeByName(ext);
  if (type < 0)
    throw UsageError("cannot tell the image format of \"" + path + "\"; name it .png, .tif, .bmp, .jpg or .gif or give --format");
  return type;
}

std::string PathStem(const std::string& path) {
  std::filesystem::path p(path);
  return p.has_extension() ? p.replace_extension().string() : path;
}

}  // namespace vxtool
