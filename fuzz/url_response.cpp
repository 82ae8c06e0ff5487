// The parts of a URL's response that the library reads itself: the header
// block (the suggested file name, which must stay a plain name inside the
// headers) and the body, which goes to the image decoders like a file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/http/win_http.h"
#include "sigdata/image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string response(reinterpret_cast<const char*>(data), size);
  const size_t split = response.find("\r\n\r\n");
  const std::string headers = response.substr(0, split);
  const std::string name = vx::platform::SuggestedFileName(headers);
  if (name.size() > headers.size() || name.find('"') != std::string::npos) std::abort();
  if (split != std::string::npos) {
    vx::sigdata::VXBitmap out;
    vx::sigdata::DecodeImageToBitmap(data + split + 4, size - split - 4, out);
  }
  return 0;
}
