// Feeds arbitrary bytes to the SignData reader: it must answer with a status,
// never crash or read outside the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sigdata/container/sign_data.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Enciphered containers are read with the library's own key.
  unsetenv("VXPAD_SIGDATA_KEY_FILE");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::sigdata::SignDataContents contents;
  const int rc = vx::sigdata::ParseSignData({data, size}, contents, [](const std::string&) {});
  if (rc == 0 && contents.header.format != 11 && contents.records.empty()) std::abort();
  return 0;
}
