#pragma once
// SignData: the library's container for the biometric data of a signature.
// Format 10 holds the captured points (compressed and, by default,
// enciphered with the configured key, see sign_data_key.h); format 11 holds a
// block the pad encrypted itself.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "sigdata/container/aes_bio_data_helper.h"
#include "sigdata/container/raw_data.h"
#include "sigdata/container/sign_data_header.h"
#include "sigdata/sign_data_params.h"

namespace vx::sigdata {

enum SignDataOption : uint32_t {
  kSignDataNoCompression = 0x1,
  kSignDataClearPoints = 0x2,  // format 10 point records not enciphered
};

// Receives diagnostic lines for the log (the reason a configured SignData
// key cannot be used, "AesBioDataVersion = ..." of the format-11 reader).
using SignDataLog = std::function<void(const std::string&)>;

// Builds a container from params (and params.Points for formats 8 and 10)
// into out. headerOverride, when not empty, is a container header from
// offset 8 on (SignDataHeader::kOverrideSize bytes) whose sensor, rate,
// pressure and model values replace those of params for this container only.
// Format 11 needs helper. Returns 0 or a negative status; out is only
// changed on success:
//   -3 bad argument (format, override, parameter, model type),
//   -17 no points / no pad data, -18 memory, -25 format 11 without helper,
//   -19 compression failure or a configured SignData key file that cannot
//   be used (log, when set, receives the reason).
int CreateSignData(std::vector<uint8_t>& out, const SignDataParams& params, uint32_t format,
                   uint32_t options, std::span<const uint8_t> headerOverride = {},
                   IAesBioDataHelper* helper = nullptr, const SignDataLog& log = {});

// A container read back.
struct SignDataContents {
  SignDataHeader header;
  // Formats 8 and 10: the point records and the stroke table (record index
  // per slot, 0 for an unused slot).
  std::vector<RawPointRecord> records;
  std::vector<uint32_t> strokeStarts;
  // Format 11: layout version (1 or 2), the RSA-wrapped AES key (may be
  // empty) and the encrypted biometric block.
  uint16_t bioDataVersion = 0;
  std::vector<uint8_t> key;
  std::vector<uint8_t> block;
};

// Reads a container of format 8, 10 or 11. Returns 0 or a negative status:
// -3 malformed container, -19 failed decompression or (enciphered points)
// a configured SignData key file that cannot be used, -18 memory. log, when
// set, receives the diagnostic lines.
int ParseSignData(std::span<const uint8_t> container, SignDataContents& contents,
                  const SignDataLog& log = {});

}  // namespace vx::sigdata
