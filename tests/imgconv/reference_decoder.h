/*
 * Turns a PadImage stream back into one RGB565 value per pixel, choosing the layout from its type.
 * For type 3, byte tokens give packed bits, most significant first, that pick colour0 or colour1.
 * For type 4, parameter little-endian palette words come first, then byte tokens of palette
 * indices. For type 2, word tokens carry the pixels themselves. Each token's kind, count and
 * header size is kept, so tests can check token limits as well as pixels. A malformed or short
 * stream throws std::runtime_error through Need instead of reading past the end.
 */
#pragma once
// An independent decoder of the pad's transfer encodings, written from the
// token tables, used to check what the encoders produce.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "commands/image/pad_image.h"

namespace imgconv_test {

struct Token {
  bool repeat;
  size_t count;
  size_t headerBytes;  // 1 or 2 for byte tokens, 2 for word tokens
};

struct Decoded {
  std::vector<uint16_t> pixels;  // RGB565 per pixel
  std::vector<Token> tokens;
  std::vector<uint16_t> palette;  // type 4 only
};

inline void Need(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Byte tokens: 00-3F literal n, 40-7F literal 14-bit n, 80-BF repeat n, C0-FF repeat 14-bit n.
inline std::vector<uint8_t> DecodeByteTokens(const uint8_t* p, const uint8_t* end, std::vector<Token>& tokens) {
  std::vector<uint8_t> out;
  while (p < end) {
    const uint8_t t = *p++;
    // The low six bits are the count; with 0x40 set, the next byte is appended as the low byte, so
    // 0xC0 0x40 is a repeat of 64 and 0x41 0x2C a literal of 300.
    size_t n = t & 0x3F;
    size_t header = 1;
    if (t & 0x40) {
      Need(p < end, "truncated count");
      n = (n << 8) | *p++;
      header = 2;
    }
    if (t & 0x80) {
      Need(p < end, "truncated repeat");
      // A repeat carries a single value byte, copied n times.
      out.insert(out.end(), n, *p++);
      tokens.push_back({true, n, header});
    } else {
      Need(static_cast<size_t>(end - p) >= n, "truncated literal");
      out.insert(out.end(), p, p + n);
      p += n;
      tokens.push_back({false, n, header});
    }
  }
  return out;
}

inline uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline Decoded Decode(const vx::commands::PadImage& img, size_t pixelCount) {
  Decoded d;
  const uint8_t* p = img.data.data();
  const uint8_t* end = p + img.data.size();
  switch (img.type) {
    case 3: {
      const auto bytes = DecodeByteTokens(p, end, d.tokens);
      // Ten pixels, for example, need (10 + 7) / 8 = 2 bytes.
      Need(bytes.size() == (pixelCount + 7) / 8, "type 3 byte count");
      for (size_t i = 0; i < pixelCount; ++i) {
        const bool one = (bytes[i / 8] >> (7 - i % 8)) & 1;
        d.pixels.push_back(one ? img.colour1 : img.colour0);
      }
      // Bits past the last pixel must be zero: with 10 pixels, 10 % 8 = 2 and the mask 0xFF >> 2 =
      // 0x3F covers the six unused bits.
      if (pixelCount % 8 != 0) Need((bytes.back() & (0xFF >> (pixelCount % 8))) == 0, "type 3 unused bits set");
      break;
    }
    case 4: {
      const size_t count = static_cast<size_t>(img.parameter);
      Need(img.data.size() >= 2 * count, "type 4 palette");
      for (size_t k = 0; k < count; ++k) d.palette.push_back(Word(p + 2 * k));
      const auto idx = DecodeByteTokens(p + 2 * count, end, d.tokens);
      Need(idx.size() == pixelCount, "type 4 pixel count");
      for (uint8_t i : idx) {
        Need(i < count, "type 4 index outside palette");
        d.pixels.push_back(d.palette[i]);
      }
      break;
    }
    case 2: {
      while (p < end) {
        Need(end - p >= 2, "truncated header");
        const uint16_t h = Word(p);
        p += 2;
        // The top bit selects a repeat and the low 15 bits count pixels, so 0x8064 repeats the
        // next word 100 times.
        const size_t n = h & 0x7FFF;
        if (h & 0x8000) {
          Need(end - p >= 2, "truncated repeat");
          d.pixels.insert(d.pixels.end(), n, Word(p));
          p += 2;
          d.tokens.push_back({true, n, 2});
        } else {
          Need(static_cast<size_t>(end - p) >= 2 * n, "truncated literal");
          for (size_t k = 0; k < n; ++k, p += 2) d.pixels.push_back(Word(p));
          d.tokens.push_back({false, n, 2});
        }
      }
      Need(d.pixels.size() == pixelCount, "type 2 pixel count");
      break;
    }
    default:
      throw std::runtime_error("not a run-length type");
  }
  return d;
}

}  // namespace imgconv_test
