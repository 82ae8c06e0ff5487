// vxdemo: shows the library's version and one message text in each of the
// four languages of its message table.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "VXPadLib.h"

namespace {

// UTF-16 to UTF-8 for the terminal.
std::string ToUtf8(const VXWCHAR* text) {
  std::string out;
  for (size_t i = 0; text[i]; ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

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
