#pragma once
// The 28-byte little-endian header in front of every SignData payload.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vx::sigdata {

enum SignDataFormat : uint32_t {
  kSignDataFormat8 = 8,    // points, as format 10 but without a maximum pressure
  kSignDataFormat10 = 10,  // points, compressed and enciphered by the library
  kSignDataFormat11 = 11,  // biometric block encrypted by the pad
};

// Payload type word (offset 10).
enum SignDataPayload : uint16_t {
  kPayloadClearPoints = 1,
  kPayloadEncipheredPoints = 8,
  kPayloadPadBlock = 16,
  kPayloadCompressed = 0x200,
};

struct SignDataHeader {
  static constexpr size_t kSize = 28;
  // Size of the part a caller may pass as a header override (offset 8 on).
  static constexpr size_t kOverrideSize = kSize - 8;

  uint32_t format = 0;
  uint32_t one = 1;
  uint16_t modelType = 0;
  uint16_t payloadType = 0;
  uint16_t xResolution = 0;
  uint16_t yResolution = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t sampleInterval = 0;  // ms
  uint16_t zeroPressureCount = 0;
  uint16_t pressureCount = 0;
  uint16_t maxPressure = 0;

  void Write(uint8_t* out) const;             // kSize bytes
  static SignDataHeader Read(const uint8_t* in);  // kSize bytes
  // Reads the fields from offset 8 on (kOverrideSize bytes); format stays 0.
  static SignDataHeader ReadOverride(const uint8_t* in);
};

// Maximum pressure value recorded at offset 26 (see the header rules):
// format 8 writes 0; format 10 writes 1023 up to a MaxPressure of 1023, else
// round(MaxPressure); format 11 round(MaxPressure); a value below 1 falls
// back to the model type's pressure range. Throws CVXError (-3, "nModelType")
// when the model type has none.
uint16_t HeaderMaxPressure(uint32_t format, double maxPressure, int32_t modelType);

}  // namespace vx::sigdata
