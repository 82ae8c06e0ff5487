// Test-side image encoders and data-message chunking, written from the wire
// format so that the pad's decoders are checked against an independent
// encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "pty_host.h"

namespace simtest {

// Run-length tokens over bytes. mode 0: one-byte forms below 64, two-byte
// forms up to 16383; mode 1: runs of at most 3 in the two-byte forms.
inline Bytes RleBytes(const Bytes& u, int mode) {
  Bytes out;
  size_t maxRun = mode == 0 ? 16383 : 3;
  auto repeat = [&](size_t n, uint8_t v) {
    while (n) {
      size_t k = std::min(n, maxRun);
      if (mode == 0 && k < 64) {
        out.push_back(static_cast<uint8_t>(0x80 | k));
      } else {
        out.push_back(static_cast<uint8_t>(0xC0 | (k >> 8)));
        out.push_back(static_cast<uint8_t>(k & 0xFF));
      }
      out.push_back(v);
      n -= k;
    }
  };
  auto literal = [&](size_t from, size_t n) {
    while (n) {
      size_t k = std::min(n, maxRun);
      if (mode == 0 && k < 64) {
        out.push_back(static_cast<uint8_t>(k));
      } else {
        out.push_back(static_cast<uint8_t>(0x40 | (k >> 8)));
        out.push_back(static_cast<uint8_t>(k & 0xFF));
      }
      out.insert(out.end(), u.begin() + from, u.begin() + from + k);
      from += k;
      n -= k;
    }
  };
  size_t i = 0;
  while (i < u.size()) {
    if (i + 1 < u.size() && u[i] == u[i + 1]) {
      size_t j = i;
      while (j < u.size() && u[j] == u[i]) ++j;
      repeat(j - i, u[i]);
      i = j;
    } else {
      size_t j = i + 1;
      while (j < u.size() && !(j + 2 < u.size() && u[j] == u[j + 1] && u[j] == u[j + 2])) ++j;
      literal(i, j - i);
      i = j;
    }
  }
  return out;
}

// 16-bit tokens: bit 15 set = repeat of the next word.
inline Bytes Rle16(const std::vector<uint16_t>& px, size_t maxRun) {
  Bytes out;
  auto word = [&](uint16_t w) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  };
  size_t i = 0;
  while (i < px.size()) {
    size_t j = i;
    if (i + 1 < px.size() && px[i] == px[i + 1]) {
      while (j < px.size() && px[j] == px[i] && j - i < maxRun) ++j;
      word(static_cast<uint16_t>(0x8000 | (j - i)));
      word(px[i]);
    } else {
      while (j < px.size() && j - i < maxRun && !(j + 1 < px.size() && px[j] == px[j + 1])) ++j;
      if (j == i) ++j;
      word(static_cast<uint16_t>(j - i));
      for (size_t k = i; k < j; ++k) word(px[k]);
    }
    i = j;
  }
  return out;
}

inline Bytes PackBits(const std::vector<uint8_t>& idx) {
  Bytes out((idx.size() + 7) / 8, 0);
  for (size_t i = 0; i < idx.size(); ++i)
    if (idx[i]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  return out;
}

// Data messages of an image drawn with 0x84: always 63 (layout 1) or 62
// (layout 2) bytes, the last one padded with zeros.
inline std::vector<Bytes> DrawChunks(const Bytes& data, int layout) {
  std::vector<Bytes> out;
  size_t per = layout == 1 ? 62 : 60;
  for (size_t at = 0; at < data.size(); at += per) {
    Bytes m(layout == 1 ? 63 : 62, 0);
    m[0] = 0x60;
    size_t n = std::min(per, data.size() - at);
    std::copy(data.begin() + at, data.begin() + at + n, m.begin() + (layout == 1 ? 1 : 2));
    out.push_back(m);
  }
  return out;
}

// Data messages of an image stored with 0x89: not padded; layout 2 repeats
// the low byte of x in byte 1.
inline std::vector<Bytes> StoreChunks(const Bytes& data, int layout, uint8_t xLow) {
  std::vector<Bytes> out;
  size_t per = layout == 1 ? 62 : 60;
  for (size_t at = 0; at < data.size(); at += per) {
    size_t n = std::min(per, data.size() - at);
    Bytes m{0x70};
    if (layout == 2) m.push_back(xLow);
    m.insert(m.end(), data.begin() + at, data.begin() + at + n);
    out.push_back(m);
  }
  return out;
}

inline Bytes Header(uint8_t type, std::initializer_list<uint32_t> words) {
  Bytes m{type};
  for (uint32_t w : words) Put32(m, w);
  return m;
}

}  // namespace simtest
