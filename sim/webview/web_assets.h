// The page's files (sim/web/), compiled into the simulator at build time so
// that it serves them from the build tree and after installation alike.
#pragma once

#include <cstddef>

namespace vxsim {

struct WebAsset {
  const char* path;  // "/vxpad.js"; index.html is also served as "/"
  const char* type;  // Content-Type
  const unsigned char* data;
  size_t size;
};

extern const WebAsset kWebAssets[];
extern const size_t kWebAssetCount;

}  // namespace vxsim
