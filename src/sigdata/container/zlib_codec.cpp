/*
 * Wraps zlib for one-shot whole-buffer work: each call initializes a stream with the same window
 * bits, makes a single Z_FINISH call into a buffer of fixed capacity, frees the stream and trims
 * the output to the bytes written. Output that does not fit the given capacity counts as failure;
 * the buffer is never grown.
 */
#include "sigdata/container/zlib_codec.h"

#include <zlib.h>

#include <climits>

#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

constexpr int kLevel = 6;
constexpr int kWindowBits = 15;  // 32 KB window, zlib header and trailer
constexpr int kMemLevel = 8;

}  // namespace

std::vector<uint8_t> DeflateZlib(std::span<const uint8_t> data, size_t outCapacity) {
  // zlib's avail fields are uInt, so larger sizes are refused before the casts below.
  if (data.size() > UINT_MAX || outCapacity > UINT_MAX)
    throw CVXError(kVXErrOther, "pbtRawData", "too large to compress");
  std::vector<uint8_t> out(outCapacity);
  z_stream zs{};
  if (deflateInit2(&zs, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    throw CVXError(kVXErrOther, "deflateInit2");
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  // When the output buffer fills first, deflate returns something other than Z_STREAM_END; the
  // stream is freed before that check, so no path after init leaks it.
  const int rc = deflate(&zs, Z_FINISH);
  const size_t written = zs.total_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw CVXError(kVXErrOther, "deflate", "compressed data does not fit");
  out.resize(written);
  return out;
}

bool InflateZlib(std::span<const uint8_t> data, size_t outCapacity, std::vector<uint8_t>& out) {
  if (data.size() > UINT_MAX || outCapacity > UINT_MAX) return false;
  // out is overwritten even when false is returned.
  out.assign(outCapacity, 0);
  z_stream zs{};
  if (inflateInit2(&zs, kWindowBits) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  const size_t written = zs.total_out;
  inflateEnd(&zs);
  // Corrupt data, truncated input and output beyond capacity all end without Z_STREAM_END; input
  // after a complete stream is left unread.
  if (rc != Z_STREAM_END) return false;
  out.resize(written);
  return true;
}

}  // namespace vx::sigdata
