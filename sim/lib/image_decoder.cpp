/*
 * Decodes image data in one of five encodings into RGB565 pixels, row by row, as the data arrives.
 * Create checks the header and sizes the output; Feed then routes each byte by type: aligned bit
 * rows for type 0, little-endian words for type 2, byte tokens for type 3, and for type 4 a
 * palette followed by byte tokens. Every path ends in EmitPixel, which stops at width * height
 * pixels. Fail keeps the first error, and DecodeImage runs one decoder over a whole block.
 */
#include "image_decoder.h"

namespace vxsim {

namespace {
constexpr uint16_t kWhite = 0xFFFF, kBlack = 0x0000;
// Refuse images no display of any model could hold; keeps allocations sane.
constexpr uint64_t kMaxPixels = 4096ull * 4096ull;
}  // namespace

ImageStreamDecoder::ImageStreamDecoder(const ImageHeader& hdr) : hdr_(hdr) {}

std::unique_ptr<ImageStreamDecoder> ImageStreamDecoder::Create(const ImageHeader& hdr, std::string* error) {
  auto refuse = [&](const char* why) {
    if (error) *error = why;
    return std::unique_ptr<ImageStreamDecoder>();
  };
  if (hdr.type > 4) return refuse("unknown encoding type");
  // The product is taken in 64 bits, so a large width times height cannot wrap round and slip
  // under the limit.
  if (static_cast<uint64_t>(hdr.width) * hdr.height > kMaxPixels) return refuse("image too large");
  if (hdr.type == 4 && (hdr.param < 1 || hdr.param > 256)) return refuse("bad palette size");
  std::unique_ptr<ImageStreamDecoder> d(new ImageStreamDecoder(hdr));
  d->total_ = static_cast<size_t>(hdr.width) * hdr.height;
  d->px_.reserve(d->total_);
  // The empty type and zero-pixel images are complete from the start, so Feed ignores all of their
  // bytes.
  if (hdr.type == 1 || d->total_ == 0) d->done_ = true;
  return d;
}

void ImageStreamDecoder::Fail(const std::string& why) {
  if (!failed_) error_ = why;
  failed_ = true;
}

void ImageStreamDecoder::EmitPixel(uint16_t c) {
  // Once the image is full, further pixels are dropped, so a run longer than what remains is cut
  // short.
  if (done_) return;
  px_.push_back(c);
  if (px_.size() == total_) done_ = true;
}

void ImageStreamDecoder::EmitUnit(uint8_t b) {
  if (hdr_.type == 3) {
    uint16_t c0 = static_cast<uint16_t>(hdr_.param & 0xFFFF), c1 = static_cast<uint16_t>(hdr_.param >> 16);
    // Each byte gives eight pixels, most significant bit first.
    for (int bit = 7; bit >= 0 && !done_; --bit) EmitPixel(((b >> bit) & 1) ? c1 : c0);
  } else {
    if (b >= palette_.size()) {
      Fail("palette index out of range");
      return;
    }
    EmitPixel(palette_[b]);
  }
}

void ImageStreamDecoder::FeedByteTokens(uint8_t b) {
  switch (tok_) {
    case Tok::kHeader:
      // The top two bits of a header choose the token: 00 is a literal run of 0 to 63 bytes (0 is
      // a no-op), 01 a literal with a 14-bit count, 10 a short repeat, 11 a repeat with a 14-bit
      // count. For example, 0x85 followed by v repeats v five times.
      if (b < 0x40) {
        runLeft_ = b;
        if (runLeft_) tok_ = Tok::kLiteral;
      } else if (b < 0x80) {
        firstByte_ = b;
        pendingRepeat_ = false;
        tok_ = Tok::kHeader2;
      } else if (b < 0xC0) {
        runLeft_ = b & 0x3F;
        tok_ = Tok::kRepeatValue;
      } else {
        firstByte_ = b;
        pendingRepeat_ = true;
        tok_ = Tok::kHeader2;
      }
      break;
    case Tok::kHeader2:
      // For example, 0x41 0x00 gives a count of 256.
      runLeft_ = (static_cast<uint32_t>(firstByte_ & 0x3F) << 8) | b;
      if (pendingRepeat_) tok_ = Tok::kRepeatValue;
      else tok_ = runLeft_ ? Tok::kLiteral : Tok::kHeader;
      break;
    case Tok::kLiteral:
      EmitUnit(b);
      if (--runLeft_ == 0) tok_ = Tok::kHeader;
      break;
    case Tok::kRepeatValue:
      for (uint32_t i = 0; i < runLeft_ && !done_ && !failed_; ++i) EmitUnit(b);
      tok_ = Tok::kHeader;
      break;
  }
}

void ImageStreamDecoder::FeedWordTokens(uint16_t w) {
  switch (tok_) {
    case Tok::kHeader:
      // The high bit marks a repeat of the next word; the low 15 bits are the count.
      runLeft_ = w & 0x7FFF;
      if (w & 0x8000) tok_ = Tok::kRepeatValue;
      else if (runLeft_) tok_ = Tok::kLiteral;
      break;
    case Tok::kLiteral:
      EmitPixel(w);
      if (--runLeft_ == 0) tok_ = Tok::kHeader;
      break;
    case Tok::kRepeatValue:
      for (uint32_t i = 0; i < runLeft_ && !done_; ++i) EmitPixel(w);
      tok_ = Tok::kHeader;
      break;
    default:
      break;
  }
}

void ImageStreamDecoder::FeedAligned(uint8_t b) {
  uint32_t s = static_cast<uint32_t>(hdr_.x) & 7;
  // For example, width 10 and x 3 give s = 3 and rowBytes = (9 + 3) / 8 + 1 = 2. Bits 0 to 2 are
  // skipped, bits 3 to 12 are pixels, and bits 13 to 15 are padding.
  size_t rowBytes = (hdr_.width - 1 + s) / 8 + 1;
  size_t col = alignedPos_ % rowBytes;
  ++alignedPos_;
  for (int bit = 7; bit >= 0; --bit) {
    size_t pos = col * 8 + (7 - bit);  // bit position within the row
    if (pos < s || pos - s >= hdr_.width) continue;
    EmitPixel(((b >> bit) & 1) ? kBlack : kWhite);
  }
}

void ImageStreamDecoder::Feed(const uint8_t* data, size_t len) {
  for (size_t i = 0; i < len && !done_ && !failed_; ++i) {
    uint8_t b = data[i];
    switch (hdr_.type) {
      case 0:
        FeedAligned(b);
        break;
      case 2:
        if (!haveLow_) {
          low_ = b;
          haveLow_ = true;
        } else {
          haveLow_ = false;
          FeedWordTokens(static_cast<uint16_t>(low_ | (b << 8)));
        }
        break;
      case 3:
        FeedByteTokens(b);
        break;
      case 4:
        // The first param * 2 bytes fill the palette, low byte first, before any token is read.
        if (palette_.size() < hdr_.param) {
          if (paletteBytes_++ % 2 == 0) paletteLow_ = b;
          else palette_.push_back(static_cast<uint16_t>(paletteLow_ | (b << 8)));
        } else {
          FeedByteTokens(b);
        }
        break;
      default:
        Fail("unknown encoding type");
        break;
    }
  }
}

bool DecodeImage(const ImageHeader& hdr, const uint8_t* data, size_t len, std::vector<uint16_t>& out,
                 std::string* error) {
  auto d = ImageStreamDecoder::Create(hdr, error);
  if (!d) return false;
  d->Feed(data, len);
  if (d->failed()) {
    if (error) *error = d->error();
    return false;
  }
  // The data ran out before width * height pixels were decoded.
  if (!d->done()) {
    if (error) *error = "data ends before the image is complete";
    return false;
  }
  out = d->pixels();
  return true;
}

}  // namespace vxsim
