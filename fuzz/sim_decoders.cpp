// Feeds arbitrary bytes to the virtual pad's image decoders and deframer.
// The first bytes choose the image header; the rest is the data, split into
// chunks the way transfers arrive.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame_codec.h"
#include "image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  vxsim::ImageHeader h;
  h.type = data[0] % 6;
  h.width = 1 + data[1] % 200;
  h.height = 1 + data[2] % 64;
  h.x = data[3];
  h.param = h.type == 3 ? (static_cast<uint32_t>(data[4]) << 16 | data[5]) : data[4] + (data[5] & 1 ? 256 : 0);
  size_t chunk = 1 + data[6] % 62;
  const uint8_t* body = data + 8;
  size_t len = size - 8;

  if (auto d = vxsim::ImageStreamDecoder::Create(h, nullptr)) {
    for (size_t at = 0; at < len && !d->done() && !d->failed(); at += chunk)
      d->Feed(body + at, std::min(chunk, len - at));
    if (h.type != 1 && d->done() && d->pixels().size() != static_cast<size_t>(h.width) * h.height) __builtin_trap();
  }

  // Whatever the deframer accepts must carry a matching CRC and fit a message.
  vxsim::FrameDecoder fd;
  fd.Feed(body, len, [](const vxsim::Bytes& msg) {
    if (msg.size() + 2 > vxsim::FrameDecoder::kMaxFrameBytes) __builtin_trap();
    vxsim::Bytes again = vxsim::EncodeFrame(msg);
    if (again.size() < msg.size() + 4) __builtin_trap();
  });
  return 0;
}
