#pragma once
#include <bit>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vx::commands::detail {

// Splits a sequence of units (bytes or pixel words) into the runs all pad
// encoders share, and hands each run to the writer:
//  - exactly one unit left: writer.Single(i);
//  - two equal units: a repeat of every following equal unit, writer.Repeat(i, n);
//  - otherwise a literal that grows until three equal units begin (looked for
//    only where three units remain) or the data ends, writer.Literal(i, n).
// Units offer size(), operator[] returning a comparable value,
// RepeatEnd(i, v) (the first index from i whose unit is not v, or size())
// and TripleStart(i) (the first index from i where three equal units
// begin, or size()).
template <class Units, class Writer>
void FindRuns(const Units& u, Writer& writer) {
  const size_t n = u.size();
  size_t pos = 0;
  while (pos < n) {
    if (n - pos == 1) {
      writer.Single(pos);
      return;
    }
    const auto first = u[pos];
    if (u[pos + 1] == first) {
      const size_t end = u.RepeatEnd(pos + 2, first);
      writer.Repeat(pos, end - pos);
      pos = end;
      continue;
    }
    const size_t end = u.TripleStart(pos + 1);
    writer.Literal(pos, end - pos);
    pos = end;
  }
}

// Eight bytes at p as one number, the byte at p lowest.
inline uint64_t LoadLittle64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Index of the lowest 16-bit lane of v that is zero; v must have one. (The
// borrow of the subtraction can mark lanes above the lowest zero lane,
// never below it.)
inline size_t LowestZeroWord(uint64_t v) {
  const uint64_t marks = (v - 0x0001000100010001ull) & ~v & 0x8000800080008000ull;
  return static_cast<size_t>(std::countr_zero(marks)) / 16;
}

// Units that are little-endian 16-bit words, four to a 64-bit look.
struct WordUnits {
  const uint8_t* p;
  size_t n;
  size_t size() const { return n; }
  uint16_t operator[](size_t i) const { return static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8)); }

  size_t RepeatEnd(size_t i, uint16_t v) const {
    const uint64_t pattern = 0x0001000100010001ull * v;
    for (; i + 4 <= n; i += 4) {
      const uint64_t d = LoadLittle64(p + 2 * i) ^ pattern;
      if (d != 0) return i + static_cast<size_t>(std::countr_zero(d)) / 16;
    }
    while (i < n && (*this)[i] == v) ++i;
    return i;
  }

  size_t TripleStart(size_t i) const {
    // Words i .. i+5 hold the triples starting at i .. i+3.
    for (; i + 6 <= n; i += 4) {
      const uint64_t x = LoadLittle64(p + 2 * i);
      const uint64_t t = (x ^ LoadLittle64(p + 2 * i + 2)) | (x ^ LoadLittle64(p + 2 * i + 4));
      if (((t - 0x0001000100010001ull) & ~t & 0x8000800080008000ull) != 0) return i + LowestZeroWord(t);
    }
    for (; i + 3 <= n; ++i) {
      const uint16_t v = (*this)[i];
      if ((*this)[i + 1] == v && (*this)[i + 2] == v) return i;
    }
    return n;
  }
};

// Byte units with every run boundary found beforehand, 64 to a word: bit i
// of `equal` is set when unit i equals unit i+1. The scans are then bit
// searches instead of comparisons that each depend on where the run
// before ended, which is what bounds the encoding of text on a screen (a
// run every few pixels). RepeatEnd(i, v) expects unit i-1 to be v, as
// FindRuns calls it.
class MarkedByteUnits {
 public:
  explicit MarkedByteUnits(const uint8_t* p, size_t n) : p_(p), n_(n), words_((n + 63) / 64 + 1) {
    equal_ = std::make_unique<uint64_t[]>(words_);
    triple_ = std::make_unique<uint64_t[]>(words_);
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 17 <= n; i += 16) {
      const __m128i eq = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1)));
      equal_[i >> 6] |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(eq))) << (i & 63);
    }
#endif
    for (; i + 1 < n; ++i) {
      if (p[i] == p[i + 1]) equal_[i >> 6] |= uint64_t{1} << (i & 63);
    }
    // Three equal units from e: units e, e+1 and e+1, e+2 equal.
    for (size_t w = 0; w + 1 < words_; ++w) triple_[w] = equal_[w] & ((equal_[w] >> 1) | (equal_[w + 1] << 63));
  }

  size_t size() const { return n_; }
  uint8_t operator[](size_t i) const { return p_[i]; }

  size_t RepeatEnd(size_t i, uint8_t) const {
    // The first unit from i-1 that differs from the next one ends the run.
    const size_t last = NextSet(equal_.get(), i - 1, true);
    return last < n_ ? last + 1 : n_;
  }

  size_t TripleStart(size_t i) const { return std::min(n_, NextSet(triple_.get(), i, false)); }

 private:
  // The first bit from i that is set (clear when `clear`), or past the end.
  size_t NextSet(const uint64_t* bits, size_t i, bool clear) const {
    size_t w = i >> 6;
    if (w + 1 >= words_) return n_;
    uint64_t m = (clear ? ~bits[w] : bits[w]) & (~uint64_t{0} << (i & 63));
    while (m == 0) {
      if (++w + 1 >= words_) return n_;
      m = clear ? ~bits[w] : bits[w];
    }
    return (w << 6) + static_cast<size_t>(std::countr_zero(m));
  }

  const uint8_t* p_;
  size_t n_;
  size_t words_;  // one spare word of zeros past the units
  std::unique_ptr<uint64_t[]> equal_;
  std::unique_ptr<uint64_t[]> triple_;
};

}  // namespace vx::commands::detail
