#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sigdata/sign_point.h"

namespace vx::sigdata {

// Parameter block of the signature exporters (SignData, ISO record, image).
// The controller fills it from the open pad (InitSigUtils) and installs the
// captured points before calling an exporter.
struct SignDataParams {
  double SampleRate = 0.0;         // Hz
  double MaxPressure = 0.0;        // highest pressure value of the points
  double SensorWidth = 0.0;        // sensor units
  double SensorHeight = 0.0;
  double SensorXResolution = 0.0;  // sensor units per inch
  double SensorYResolution = 0.0;
  double DisplayWidth = 0.0;       // pixels
  double DisplayHeight = 0.0;
  double DisplayResolution = 0.0;  // pixels per inch

  int32_t nModelType = 0;          // pad model number + 100
  // Library version as two words, low half first: 8, 5, 2, 10.
  uint32_t VersionWords[2] = {0x50008, 0xA0002};

  std::vector<SignPoint> Points;

  // String setters enforce the field sizes of the ISO vendor block; they throw
  // CVXError (invalid argument) when a value does not fit.
  void SetPadId(const char* padId);               // not null, at most 16 characters
  void SetSoftwareName(const char* softwareName); // at most 15 characters (null = empty)
  void SetTimestamp(const char* timestamp);       // at most 23 characters (null = empty)
  // Accepts only the known model types; anything else names "nModelType".
  void SetModelType(int32_t modelType);

  const std::string& PadId() const noexcept { return padId_; }
  const std::string& SoftwareName() const noexcept { return softwareName_; }
  const std::string& Timestamp() const noexcept { return timestamp_; }

 private:
  std::string padId_;
  std::string softwareName_;
  std::string timestamp_;
};

}  // namespace vx::sigdata
