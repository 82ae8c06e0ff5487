// Image files come from callers and URLs: every decoder must reject or
// decode any byte string without reading out of bounds.
#include <cstddef>
#include <cstdint>

#include "sigdata/image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::sigdata::VXBitmap out;
  vx::sigdata::DecodeImageToBitmap(data, size, out);
  return 0;
}
