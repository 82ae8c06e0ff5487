// Feeds arbitrary bytes to the channel-description reader and the record
// reader. Whatever a description accepts must write back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sigdata/iso/iso_ch_desc.h"
#include "sigdata/iso/iso_writer.h"
#include "sigdata/vx_error.h"

namespace {

void CheckDescription(vx::sigdata::CIsoChDesc& d, const uint8_t* data, size_t size) {
  size_t used = 0;
  try {
    used = d.Read({data, size});
  } catch (const vx::sigdata::CVXError&) {
    return;
  }
  if (used == 0 || used > size || used != d.Size()) std::abort();
  if (data[0] & 0x03) return;  // reserved bits are not kept
  std::vector<uint8_t> out(d.Size());
  d.Write(out.data());
  if (std::memcmp(out.data(), data, used) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::sigdata::CIsoChDescSigned s;
  vx::sigdata::CIsoChDescUnsigned u;
  CheckDescription(s, data, size);
  CheckDescription(u, data, size);
  vx::sigdata::IsoRecord record;
  (void)vx::sigdata::ReadIsoRecord({data, size}, record);
  return 0;
}
