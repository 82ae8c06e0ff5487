// vxdemo: shows the library's version and one message text in each of the
// four languages of its message table.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "VXPadLib.h"
#include "wide_text.h"

namespace {

using vxtool::ToUtf8;

// The message of `code`, fetched the two-call way.
std::string ErrorText(int code) {
  int size = 0;
  int rc = VXControlGetErrorString(nullptr, &size, code);
  if (rc != 0) return "(VXControlGetErrorString failed: " + std::to_string(rc) + ")";
  std::vector<VXWCHAR> text(static_cast<size_t>(size) / sizeof(VXWCHAR) + 1, 0);
  rc = VXControlGetErrorString(text.data(), &size, code);
  if (rc != 0) return "(VXControlGetErrorString failed: " + std::to_string(rc) + ")";
  return ToUtf8(text.data());
}

}  // namespace

int main() {
  VXWCHAR version[16] = {};
  const int rc = VXControlGetVersion(version);
  if (rc != 0) {
    std::fprintf(stderr, "VXControlGetVersion failed: %d\n", rc);
    return 1;
  }
  std::printf("VXPadLib version %s\n\n", ToUtf8(version).c_str());

  // The library answers in the language of the calling thread's locale.
  const char* languages[][2] = {
      {"en_US.UTF-8", "English"}, {"fr_FR.UTF-8", "French"}, {"it_IT.UTF-8", "Italian"}, {"de_DE.UTF-8", "German"}};
  std::printf("Error -5:\n");
  for (const auto& lang : languages) {
    setenv("LANGUAGE", lang[0], 1);
    std::printf("  %-8s %s\n", lang[1], ErrorText(-5).c_str());
  }
  VXControlExit();
  return 0;
}
