#include "commands/image/rle_encoders.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/image/run_finder.h"

namespace vx::commands {
namespace {

// How a byte encoder writes its tokens in one mode.
struct ByteTokenForm {
  size_t maxChunk;     // longest run one token may carry
  bool twoByteHeader;  // 0x40/0xC0 forms with a 14-bit count
  bool shortBelow64;   // whole runs below 64 use the one-byte form instead
};

constexpr ByteTokenForm kNormalBytes{16383, true, true};
constexpr ByteTokenForm kShortRuns1bpp{3, true, false};
constexpr ByteTokenForm kShortRuns8bpp{32, false, false};

constexpr size_t kNormalWordChunk = 32767;
constexpr size_t kShortWordChunk = 64;

// Largest output of the byte encoders: no run costs more than two bytes per
// unit, except a short-run literal of one unit next to a repeat, which two
// spare bytes cover. (Sizing for literal tokens alone is too small: in the
// short-run mode "A BBBB" costs 9 bytes for 5 units.)
size_t ByteBound(size_t units) { return 2 * units + 2; }

// Largest output of the word encoder: two bytes per unit plus one header per
// chunk of literal data and one spare header.
size_t WordBound(size_t units, size_t maxChunk) { return 2 * units + 2 * (units / maxChunk + 1) + 2; }

using detail::WordUnits;

// The byte writer fills a buffer of the largest output plus kSlack spare
// bytes, so that short copies can move a fixed 16 bytes (those past the
// token are written over by the next one).
constexpr size_t kSlack = 16;

class ByteTokenWriter {
 public:
  ByteTokenWriter(std::span<const uint8_t> src, uint8_t* out, ByteTokenForm form)
      : src_(src.data()), size_(src.size()), out_(out), form_(form) {}

  void Single(size_t i) { Put(0x01, src_[i]); }

  void Repeat(size_t i, size_t n) {
    const uint8_t v = src_[i];
    if (form_.shortBelow64 && n < 64) {
      Put(static_cast<uint8_t>(0x80 | n), v);
      return;
    }
    while (n > 0) {
      const size_t c = std::min(n, form_.maxChunk);
      Header(0x80, c);
      *out_++ = v;
      n -= c;
    }
  }

  void Literal(size_t i, size_t n) {
    if (form_.shortBelow64 && n < 64) {
      *out_++ = static_cast<uint8_t>(n);
      Copy(i, n);
      return;
    }
    while (n > 0) {
      const size_t c = std::min(n, form_.maxChunk);
      Header(0x00, c);
      Copy(i, c);
      i += c;
      n -= c;
    }
  }

  uint8_t* end() const { return out_; }

 private:
  void Put(uint8_t a, uint8_t b) {
    out_[0] = a;
    out_[1] = b;
    out_ += 2;
  }

  void Copy(size_t i, size_t n) {
    if (n <= 16 && i + 16 <= size_) {
      std::memcpy(out_, src_ + i, 16);
    } else {
      std::memcpy(out_, src_ + i, n);
    }
    out_ += n;
  }

  // kind is 0x00 for a literal, 0x80 for a repeat.
  void Header(uint8_t kind, size_t c) {
    if (form_.twoByteHeader) {
      Put(static_cast<uint8_t>(kind | 0x40 | (c >> 8)), static_cast<uint8_t>(c & 0xFF));
    } else {
      *out_++ = static_cast<uint8_t>(kind | c);
    }
  }

  const uint8_t* src_;
  size_t size_;
  uint8_t* out_;
  ByteTokenForm form_;
};

// The word writer appends to a vector whose capacity already holds the
// largest output, so that no byte is written twice (zero-filled, then
// overwritten); its tokens are long literals of photographs.
class WordTokenWriter {
 public:
  WordTokenWriter(const uint8_t* src, std::vector<uint8_t>& out, size_t maxChunk)
      : src_(src), out_(out), max_(maxChunk) {}

  void Single(size_t i) { Literal(i, 1); }

  void Repeat(size_t i, size_t n) {
    while (n > 0) {
      const size_t c = std::min(n, max_);
      Word(static_cast<uint16_t>(0x8000 | c));
      out_.insert(out_.end(), src_ + 2 * i, src_ + 2 * i + 2);
      n -= c;
    }
  }

  void Literal(size_t i, size_t n) {
    while (n > 0) {
      const size_t c = std::min(n, max_);
      Word(static_cast<uint16_t>(c));
      out_.insert(out_.end(), src_ + 2 * i, src_ + 2 * (i + c));
      i += c;
      n -= c;
    }
  }

 private:
  void Word(uint16_t w) {
    out_.push_back(static_cast<uint8_t>(w));
    out_.push_back(static_cast<uint8_t>(w >> 8));
  }

  const uint8_t* src_;
  std::vector<uint8_t>& out_;
  size_t max_;
};

// Run-length encodes bytes after `offset` bytes already in out.data.
void EncodeBytes(std::vector<uint8_t>& data, size_t offset, std::span<const uint8_t> units, ByteTokenForm form) {
  // Not zero-filled: every byte up to the writer's end is written first.
  const auto tokens = std::make_unique_for_overwrite<uint8_t[]>(ByteBound(units.size()) + kSlack);
  ByteTokenWriter writer(units, tokens.get(), form);
  detail::FindRuns(detail::MarkedByteUnits(units.data(), units.size()), writer);
  data.resize(offset);
  data.insert(data.end(), tokens.get(), writer.end());
}

template <class Body>
int Guarded(std::string_view name, PadImage& out, Body body) {
  PadLogBegins(name);
  try {
    body();
  } catch (const std::bad_alloc&) {
    out.data = {};
    return PadLogReturns(name, kStatusOutOfMemory);
  } catch (const std::length_error&) {
    out.data = {};
    return PadLogReturns(name, kStatusOutOfMemory);
  }
  return PadLogReturns(name, kStatusOk);
}

}  // namespace

int Compress1bpprle(PadImage& out, std::span<const uint8_t> indices, uint16_t colour0, uint16_t colour1, int mode) {
  out = PadImage{};
  out.type = kPadImageRle1;
  out.chunkLayout = 1;
  out.parameter = 2;
  out.colour0 = colour0;
  out.colour1 = colour1;
  return Guarded("Compress1bpprle", out, [&] {
    const size_t n = indices.size();
    std::vector<uint8_t> packed((n + 7) / 8, 0);
    for (size_t i = 0; i < n; ++i) {
      if (indices[i] != 0) packed[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
    }
    EncodeBytes(out.data, 0, packed, mode == kCompressShortRuns ? kShortRuns1bpp : kNormalBytes);
  });
}

int Compress8bpprle(PadImage& out, std::span<const uint8_t> indices, std::span<const uint16_t> palette, int mode) {
  out = PadImage{};
  out.type = kPadImageRle8;
  out.chunkLayout = 1;
  out.parameter = static_cast<int32_t>(palette.size());
  return Guarded("Compress8bpprle", out, [&] {
    const size_t head = 2 * palette.size();
    out.data.resize(head);
    for (size_t k = 0; k < palette.size(); ++k) {
      out.data[2 * k] = static_cast<uint8_t>(palette[k]);
      out.data[2 * k + 1] = static_cast<uint8_t>(palette[k] >> 8);
    }
    EncodeBytes(out.data, head, indices, mode == kCompressShortRuns ? kShortRuns8bpp : kNormalBytes);
  });
}

int Compress16bpprle(PadImage& out, std::span<const uint8_t> pixels, int mode) {
  out = PadImage{};
  out.type = kPadImageRle16;
  out.chunkLayout = 2;
  out.parameter = 0;
  return Guarded("Compress16bpprle", out, [&] {
    const size_t n = pixels.size() / 2;
    const size_t maxChunk = mode == kCompressShortRuns ? kShortWordChunk : kNormalWordChunk;
    out.data.reserve(WordBound(n, maxChunk));
    WordTokenWriter writer(pixels.data(), out.data, maxChunk);
    detail::FindRuns(WordUnits{pixels.data(), n}, writer);
  });
}

}  // namespace vx::commands
