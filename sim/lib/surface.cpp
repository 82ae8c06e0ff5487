/*
 * Implements a lazily allocated RGB565 pixel store. px_ stays empty until a non-white pixel must
 * be stored, and Get, Blit, PadFormatBytes, Md5 and ToRgb read an empty px_ as all white. Set,
 * Fill, FillRect and PutImage pass colours through Normalise, so a monochrome surface holds only
 * black or white. They also skip allocation when white is written onto an unallocated surface.
 * Areas are clipped with Rect::Intersect against the bounds before any index is computed, and Md5
 * hashes the pad-format bytes, with a cached shortcut for unallocated surfaces.
 */
#include "surface.h"

#include <openssl/evp.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

namespace vxsim {

// Overlap of two half-open rectangles; a result with no area becomes the zero Rect, so callers
// only need empty(). Example: {0,0,10,10} and {5,5,20,20} give {5,5,10,10}.
Rect Rect::Intersect(const Rect& o) const {
  Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  if (r.empty()) return Rect{};
  return r;
}

// Widens each channel to 8 bits by copying its top bits into the freed low bits, so full scale
// maps to 255 and zero to 0: red 31 gives (31<<3)|(31>>2) = 248|7 = 255.
void Rgb565ToRgb(uint16_t c, uint8_t& r, uint8_t& g, uint8_t& b) {
  uint8_t r5 = (c >> 11) & 0x1F, g6 = (c >> 5) & 0x3F, b5 = c & 0x1F;
  r = static_cast<uint8_t>((r5 << 3) | (r5 >> 2));
  g = static_cast<uint8_t>((g6 << 2) | (g6 >> 4));
  b = static_cast<uint8_t>((b5 << 3) | (b5 >> 2));
}

Surface::Surface(uint32_t width, uint32_t height, bool mono) : width_(width), height_(height), mono_(mono) {}

uint16_t Surface::Normalise(uint16_t c) const {
  if (!mono_) return c;
  // A monochrome panel shows black only for pure black; everything else is white.
  return c == kBlack565 ? kBlack565 : kWhite565;
}

void Surface::Materialise() {
  if (px_.empty()) px_.assign(static_cast<size_t>(width_) * height_, kWhite565);
}

uint16_t Surface::Get(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= width_ || static_cast<uint32_t>(y) >= height_) return kWhite565;
  if (px_.empty()) return kWhite565;
  return px_[static_cast<size_t>(y) * width_ + x];
}

// Writes outside the grid are ignored, and a white write onto an unallocated surface returns
// before allocating, since it would change nothing.
void Surface::Set(int32_t x, int32_t y, uint16_t c) {
  if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= width_ || static_cast<uint32_t>(y) >= height_) return;
  c = Normalise(c);
  if (px_.empty()) {
    if (c == kWhite565) return;
    Materialise();
  }
  px_[static_cast<size_t>(y) * width_ + x] = c;
}

// White releases the pixel block and its capacity, returning the surface to its unallocated state;
// any other colour allocates and overwrites every pixel.
void Surface::Fill(uint16_t c) {
  c = Normalise(c);
  if (c == kWhite565) {
    px_.clear();
    px_.shrink_to_fit();
    return;
  }
  px_.assign(static_cast<size_t>(width_) * height_, c);
}

void Surface::FillRect(const Rect& r, uint16_t c) {
  Rect a = r.Intersect(Rect{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)});
  if (a.empty()) return;
  c = Normalise(c);
  if (px_.empty() && c == kWhite565) return;
  Materialise();
  for (int32_t y = a.top; y < a.bottom; ++y)
    std::fill_n(px_.begin() + static_cast<size_t>(y) * width_ + a.left, a.width(), c);
}

// Bitwise NOT of an RGB565 value inverts all three channels, and on a monochrome surface it swaps
// 0x0000 and 0xFFFF. An unallocated surface is allocated first because inverted white is black.
void Surface::InvertRect(const Rect& r) {
  Rect a = r.Intersect(Rect{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)});
  if (a.empty()) return;
  Materialise();
  for (int32_t y = a.top; y < a.bottom; ++y)
    for (int32_t x = a.left; x < a.right; ++x) {
      uint16_t& p = px_[static_cast<size_t>(y) * width_ + x];
      p = static_cast<uint16_t>(~p);
    }
}

void Surface::FillPattern(uint32_t seed) {
  // A checkerboard of square blocks; the block size and the ink colour
  // change with the seed, so that two patterns are told apart.
  static constexpr uint16_t kInk[] = {0xF800, 0x07E0, 0x001F, kBlack565};
  // Example: seed 5 gives ink 0x07E0 (index 1) and 16-pixel blocks; at (0,0) the parity (0+0+5)%2
  // is 1, so that block is white and the next block across is ink.
  const uint16_t ink = mono_ ? kBlack565 : kInk[seed % 4];
  const uint32_t block = 8 + (seed % 3) * 4;
  Materialise();
  for (uint32_t y = 0; y < height_; ++y)
    for (uint32_t x = 0; x < width_; ++x)
      px_[static_cast<size_t>(y) * width_ + x] = (x / block + y / block + seed) % 2 == 0 ? ink : kWhite565;
}

// Clips the source to `from` and shifts the destination by as much as the source's left/top edge
// moved. It then clips the destination against this surface and moves the source by the same
// amount, so both rectangles keep one size. Example: src {-2,0,10,5} at x = 0 becomes source left
// 0 and dx = 2.
void Surface::Blit(const Surface& from, const Rect& src, int32_t x, int32_t y) {
  Rect s = src.Intersect(Rect{0, 0, static_cast<int32_t>(from.width_), static_cast<int32_t>(from.height_)});
  if (s.empty()) return;
  int32_t dx = x + (s.left - src.left), dy = y + (s.top - src.top);
  // Clip against this surface too, moving the source along.
  Rect d = Rect{dx, dy, dx + s.width(), dy + s.height()}.Intersect(
      Rect{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)});
  if (d.empty()) return;
  s = Rect{s.left + (d.left - dx), s.top + (d.top - dy), s.left + (d.left - dx) + d.width(),
           s.top + (d.top - dy) + d.height()};
  // An unallocated source is all white, so the copy becomes a white fill of the destination area.
  if (from.px_.empty()) {
    FillRect(d, kWhite565);
    return;
  }
  // Copy through a temporary so that overlapping copies within one surface work.
  std::vector<uint16_t> tmp(static_cast<size_t>(s.width()) * s.height());
  for (int32_t r = 0; r < s.height(); ++r)
    std::copy_n(from.px_.begin() + static_cast<size_t>(s.top + r) * from.width_ + s.left, s.width(),
                tmp.begin() + static_cast<size_t>(r) * s.width());
  PutImage(d.left, d.top, s.width(), s.height(), tmp);
}

// Ignores empty images and vectors shorter than w*h. An all-white image onto an unallocated
// surface changes nothing and allocates nothing. Columns are clipped once to [c0, c1) and rows one
// by one, so only the visible part is written.
void Surface::PutImage(int32_t x, int32_t y, uint32_t w, uint32_t h, const std::vector<uint16_t>& px) {
  if (w == 0 || h == 0 || px.size() < static_cast<size_t>(w) * h) return;
  bool anyInk = !px_.empty() || std::any_of(px.begin(), px.end(), [](uint16_t c) { return c != kWhite565; });
  if (!anyInk) return;
  Materialise();
  // Example: x = -3, w = 10 on a 100-wide surface gives c0 = 3 and c1 = 10, so image columns 3..9
  // land on surface columns 0..6.
  int32_t c0 = std::max<int32_t>(0, -x), c1 = std::min<int32_t>(static_cast<int32_t>(w), static_cast<int32_t>(width_) - x);
  if (c1 <= c0) return;
  for (uint32_t r = 0; r < h; ++r) {
    int32_t ty = y + static_cast<int32_t>(r);
    if (ty < 0 || static_cast<uint32_t>(ty) >= height_) continue;
    auto in = px.begin() + static_cast<size_t>(r) * w + c0;
    auto out = px_.begin() + static_cast<size_t>(ty) * width_ + (x + c0);
    if (mono_) std::transform(in, in + (c1 - c0), out, [this](uint16_t c) { return Normalise(c); });
    else std::copy(in, in + (c1 - c0), out);
  }
}

// Monochrome rows are padded to whole bytes: width 10 gives 2-byte rows, and pixel x = 9 sets bit
// 0x80 >> 1 = 0x40 of the second byte. An unallocated surface gives all-zero bytes, meaning white.
Bytes Surface::PadFormatBytes() const {
  Bytes out;
  if (mono_) {
    size_t row = (width_ + 7) / 8;
    out.assign(row * height_, 0);
    if (px_.empty()) return out;
    for (uint32_t y = 0; y < height_; ++y)
      for (uint32_t x = 0; x < width_; ++x)
        if (px_[static_cast<size_t>(y) * width_ + x] == kBlack565) out[y * row + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  } else {
    // Colour pixels go low byte first: 0xF800 becomes 0x00, 0xF8.
    out.resize(static_cast<size_t>(width_) * height_ * 2);
    for (size_t i = 0; i < static_cast<size_t>(width_) * height_; ++i) {
      uint16_t c = px_.empty() ? kWhite565 : px_[i];
      out[2 * i] = static_cast<uint8_t>(c);
      out[2 * i + 1] = static_cast<uint8_t>(c >> 8);
    }
  }
  return out;
}

namespace {
// Digest of an all-white surface, streamed row by row and kept per size:
// every untouched store of a model has it.
std::array<uint8_t, 16> WhiteMd5(uint32_t width, uint32_t height, bool mono) {
  static std::mutex mu;
  static std::map<std::tuple<uint32_t, uint32_t, bool>, std::array<uint8_t, 16>> cache;
  std::lock_guard<std::mutex> lk(mu);
  auto key = std::make_tuple(width, height, mono);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // One white row in pad format (zero bits for monochrome, 0xFF bytes for colour) is hashed height
  // times. This gives the digest PadFormatBytes would yield without building the whole buffer, and
  // the lock covers the computation so concurrent first requests compute it once.
  Bytes row(mono ? (width + 7) / 8 : static_cast<size_t>(width) * 2, mono ? 0x00 : 0xFF);
  std::array<uint8_t, 16> digest{};
  unsigned int len = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
  for (uint32_t y = 0; y < height; ++y) EVP_DigestUpdate(ctx, row.data(), row.size());
  EVP_DigestFinal_ex(ctx, digest.data(), &len);
  EVP_MD_CTX_free(ctx);
  cache[key] = digest;
  return digest;
}
}  // namespace

std::array<uint8_t, 16> Surface::Md5() const {
  // Otherwise the full pad-format buffer is built and hashed in one call.
  if (px_.empty()) return WhiteMd5(width_, height_, mono_);
  Bytes data = PadFormatBytes();
  std::array<uint8_t, 16> digest{};
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &len, EVP_md5(), nullptr);
  return digest;
}

void Surface::ToRgb(std::vector<uint8_t>& rgb) const {
  rgb.resize(static_cast<size_t>(width_) * height_ * 3);
  for (size_t i = 0; i < static_cast<size_t>(width_) * height_; ++i) {
    uint16_t c = px_.empty() ? kWhite565 : px_[i];
    Rgb565ToRgb(c, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  }
}

}  // namespace vxsim
