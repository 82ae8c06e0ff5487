#pragma once
// zlib-format deflate and inflate of whole buffers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vx::sigdata {

// Compresses data (level 6, 32 KB window, zlib wrapper) into an output
// buffer of outCapacity bytes. Throws CVXError (-19) when it does not fit.
std::vector<uint8_t> DeflateZlib(std::span<const uint8_t> data, size_t outCapacity);

// Inflates one zlib stream into at most outCapacity bytes; bytes after the
// end of the stream are ignored. Returns false when the stream is corrupt,
// incomplete or larger than outCapacity.
bool InflateZlib(std::span<const uint8_t> data, size_t outCapacity, std::vector<uint8_t>& out);

}  // namespace vx::sigdata
