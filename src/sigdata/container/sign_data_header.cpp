/*
 * Writes and reads the 28-byte container header in little-endian order: the format and the
 * constant word at offsets 0 and 4, then ten 16-bit words from offset 8 in field order. Read
 * builds on ReadOverride, so the full header and a caller's override share one word layout.
 * HeaderMaxPressure chooses the offset-26 value, falling back to a per-model table when the
 * computed value is zero.
 */
#include "sigdata/container/sign_data_header.h"

#include <cmath>

#include "sigdata/bytes.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {

void SignDataHeader::Write(uint8_t* out) const {
  PutLe32(out, format);
  PutLe32(out + 4, one);
  const uint16_t words[] = {modelType, payloadType,  xResolution,       yResolution,   width,
                            height,    sampleInterval, zeroPressureCount, pressureCount, maxPressure};
  for (size_t i = 0; i < 10; ++i) PutLe16(out + 8 + 2 * i, words[i]);
}

// ReadOverride leaves format at 0 and one at 1, so both are set afterwards from the first eight
// bytes.
SignDataHeader SignDataHeader::Read(const uint8_t* in) {
  SignDataHeader h = ReadOverride(in + 8);
  h.format = GetLe32(in);
  h.one = GetLe32(in + 4);
  return h;
}

SignDataHeader SignDataHeader::ReadOverride(const uint8_t* in) {
  SignDataHeader h;
  h.modelType = GetLe16(in);
  h.payloadType = GetLe16(in + 2);
  h.xResolution = GetLe16(in + 4);
  h.yResolution = GetLe16(in + 6);
  h.width = GetLe16(in + 8);
  h.height = GetLe16(in + 10);
  h.sampleInterval = GetLe16(in + 12);
  h.zeroPressureCount = GetLe16(in + 14);
  h.pressureCount = GetLe16(in + 16);
  h.maxPressure = GetLe16(in + 18);
  return h;
}

namespace {

// Pressure range by model type when the parameters give none.
int FallbackMaxPressure(uint32_t format, int32_t modelType) {
  // Example: model 121 gives 2047 for every format, while model 5 gives 128 only for format 10 and
  // throws for format 11; model 7 under format 10 returns 0, which is written as is.
  switch (modelType) {
    case 101: case 102: case 105: case 106: case 111: case 112:
    case 115: case 116: case 131: case 132: case 133:
      return 1023;
    case 121: case 122: case 123: case 124: case 125: case 128: case 134:
      return 2047;
    default:
      break;
  }
  if (format == kSignDataFormat10) {
    switch (modelType) {
      case 5: case 6: return 128;
      case 7: return 0;
      case 21: return 255;
      case 23: return 512;
      case 57: return 1000;
      default: break;
    }
  }
  throw CVXError(kVXErrInvalidArgument, "nModelType");
}

}  // namespace

uint16_t HeaderMaxPressure(uint32_t format, double maxPressure, int32_t modelType) {
  if (format == kSignDataFormat8) return 0;
  uint16_t value;
  // Format 10 writes 1023 for any MaxPressure up to 1023 (512 gives 1023), while format 11 with
  // 2047 writes 2047; only a rounded value of 0 reaches the fallback.
  if (format == kSignDataFormat10 && maxPressure <= 1023.0)
    value = 1023;
  else
    value = RoundToU16(maxPressure);
  if (value >= 1) return value;
  return static_cast<uint16_t>(FallbackMaxPressure(format, modelType));
}

}  // namespace vx::sigdata
