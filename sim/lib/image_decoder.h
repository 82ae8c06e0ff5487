// Decoders for the five image transfer encodings the pad accepts:
//   0 aligned 1-bpp rows (shifted by x mod 8), 1 empty image,
//   2 16-bit run-length, 3 1-bit run-length with two colours,
//   4 8-bit palette run-length.
// Data arrives in chunks; the decoder is fed as it comes and reports done
// once every pixel of the image is known. Bytes after that (padding of the
// last chunk) are ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bytes.h"

namespace vxsim {

struct ImageHeader {
  uint32_t type = 0;
  uint32_t param = 0;  // type 3: colour of 0 bits (low 16) and of 1 bits (high 16); type 4: palette size
  uint32_t width = 0, height = 0;
  int32_t x = 0;  // type 0 only: rows are shifted by x mod 8 bits
};

class ImageStreamDecoder {
 public:
  // Refuses (null, with a reason) unknown types and bad parameters.
  static std::unique_ptr<ImageStreamDecoder> Create(const ImageHeader& hdr, std::string* error);

  void Feed(const uint8_t* data, size_t len);
  bool done() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // width * height RGB565 pixels, row by row (complete once done()); none
  // for the empty image.
  const std::vector<uint16_t>& pixels() const { return px_; }
  // Data message layout: 2 for the 16-bit encoding, 1 for the others.
  int chunkLayout() const { return hdr_.type == 2 ? 2 : 1; }
  const ImageHeader& hdr() const { return hdr_; }

 private:
  explicit ImageStreamDecoder(const ImageHeader& hdr);
  void Fail(const std::string& why);
  void EmitPixel(uint16_t c);
  void EmitUnit(uint8_t b);  // one decoded byte of a type 3 or 4 stream
  void FeedByteTokens(uint8_t b);
  void FeedWordTokens(uint16_t w);
  void FeedAligned(uint8_t b);

  ImageHeader hdr_;
  size_t total_ = 0;
  std::vector<uint16_t> px_;
  bool done_ = false, failed_ = false;
  std::string error_;

  // Byte token state (types 3, 4).
  enum class Tok { kHeader, kHeader2, kLiteral, kRepeatValue } tok_ = Tok::kHeader;
  bool pendingRepeat_ = false;
  uint32_t runLeft_ = 0;
  uint8_t firstByte_ = 0;
  // Word assembly (type 2).
  bool haveLow_ = false;
  uint8_t low_ = 0;
  // Palette (type 4).
  std::vector<uint16_t> palette_;
  size_t paletteBytes_ = 0;
  uint8_t paletteLow_ = 0;
  // Aligned rows (type 0).
  size_t alignedPos_ = 0;
};

// One-shot decode of a complete data block; false when the data is invalid
// or too short.
bool DecodeImage(const ImageHeader& hdr, const uint8_t* data, size_t len, std::vector<uint16_t>& out,
                 std::string* error);

}  // namespace vxsim
