#pragma once
// Builds the time-series record of a signature from the exporter parameters
// and their points: channels X, Y, T and F, optionally the extended data with
// the vendor block and caller data.
#include <cstdint>
#include <span>
#include <vector>

#include "sigdata/sign_data_params.h"

namespace vx::sigdata {

enum IsoOption : uint32_t {
  kIsoExtendedData = 0x1,  // add the vendor block (and the caller data)
};

// Writes the record into out. customData and customCount are attached with
// kIsoExtendedData when customData is not empty and customCount >= 1.
// Returns 0 or a negative status (out unchanged): -3 bad parameters or values
// that do not fit the record, -19 no points, -18 memory.
int CreateIsoData(std::vector<uint8_t>& out, const SignDataParams& params, uint32_t options,
                  std::span<const uint8_t> customData = {}, int32_t customCount = 0);

// The 111-byte vendor block for params (model, pad, sensor, time, versions).
std::vector<uint8_t> BuildIsoVendorBlock(const SignDataParams& params);

}  // namespace vx::sigdata
