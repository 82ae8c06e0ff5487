#pragma once
// UTF-8 (the terminal's text) <-> UTF-16 (the library's VXWCHAR strings).
// Invalid input becomes U+FFFD instead of being dropped, so a bad byte in a
// command-line argument still shows where it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "VXPadLib.h"

namespace vxtool {

using WideString = std::basic_string<VXWCHAR>;

inline WideString ToWide(const std::string& utf8) {
  WideString out;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    uint32_t cp = s[i];
    size_t len = cp < 0x80 ? 1 : (cp >> 5) == 0x6 ? 2 : (cp >> 4) == 0xE ? 3 : (cp >> 3) == 0x1E ? 4 : 0;
    bool ok = len != 0 && i + len <= n;
    if (ok && len > 1) {
      cp &= 0x7Fu >> len;
      for (size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (s[i + k] & 0x3F);
      }
      // Overlong forms, surrogates and values past U+10FFFF are not text.
      static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (!ok) {
      out += static_cast<VXWCHAR>(0xFFFD);
      ++i;
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<VXWCHAR>(0xD800 + (cp >> 10));
      out += static_cast<VXWCHAR>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<VXWCHAR>(cp);
    }
  }
  return out;
}

// Reads up to the terminating zero, or `max` units when the buffer may lack it.
inline std::string ToUtf8(const VXWCHAR* text, size_t max = static_cast<size_t>(-1)) {
  std::string out;
  if (!text) return out;
  for (size_t i = 0; i < max && text[i]; ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < max && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;  // a lone surrogate
    }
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

}  // namespace vxtool
