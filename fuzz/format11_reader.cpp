// The format-11 reader and the pad block decoder on arbitrary bytes: the
// input is read as a whole container, as the payload of a format-11
// container (plain and compressed), and as a pad block and a decrypted
// body. Every path must answer with a status, never crash or read outside
// the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sigdata/bytes.h"
#include "sigdata/container/bio_block.h"
#include "sigdata/container/sign_data.h"
#include "sigdata/container/zlib_codec.h"

namespace {

void Log(const std::string&) {}

void ReadContainer(const std::vector<uint8_t>& container) {
  vx::sigdata::SignDataContents contents;
  if (vx::sigdata::ParseSignData(container, contents, Log) != 0 || contents.header.format != 11) return;
  // The reader lets only blocks with the layout's tag through.
  if (contents.block.size() < 4 || vx::sigdata::GetLe32(contents.block.data()) != vx::sigdata::kBioBlockTag)
    std::abort();
  vx::sigdata::BioBlockView view;
  if (vx::sigdata::ReadBioBlock(contents.block, &view) == 0) vx::sigdata::ReadExtraRecords(view.clearExtra);
}

std::vector<uint8_t> Format11(const uint8_t* data, size_t size, bool compressed) {
  std::vector<uint8_t> c(28, 0);
  vx::sigdata::PutLe32(c.data(), 11);
  vx::sigdata::PutLe32(c.data() + 4, 1);
  vx::sigdata::PutLe16(c.data() + 8, 121);
  vx::sigdata::PutLe16(c.data() + 10, compressed ? 0x210 : 0x10);
  if (compressed) {
    try {
      const std::vector<uint8_t> packed = vx::sigdata::DeflateZlib({data, size}, size + size / 8 + 64);
      c.insert(c.end(), packed.begin(), packed.end());
    } catch (...) {
      return {};
    }
  } else {
    c.insert(c.end(), data, data + size);
  }
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadContainer(std::vector<uint8_t>(data, data + size));
  ReadContainer(Format11(data, size, false));
  if (size < 4096) ReadContainer(Format11(data, size, true));
  vx::sigdata::BioBlockView view;
  vx::sigdata::ReadBioBlock({data, size}, &view);
  vx::sigdata::BioBody body;
  vx::sigdata::ReadBioBody({data, size}, &body, Log);
  const uint8_t key[32] = {};
  vx::sigdata::DecryptBioBlock({data, size}, key, &body, Log);
  return 0;
}
