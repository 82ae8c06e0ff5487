// What the simulated pad reports about itself: one entry per family, from
// which the identity blocks (parameters 20, 31, 3 and 4) are built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxsim {

enum class Family { kUnknown, kVaren, kQuil, kMorva, kTrell, kFaxon, kBryla };

Family FamilyOf(int model);
const char* FamilyName(Family f);
// All model numbers the pad can pretend to be.
const std::vector<int>& KnownModels();

// Manufacturing capability bits the simulator uses.
namespace mfgcap {
constexpr uint32_t kBacklight = 0x8;
constexpr uint32_t kPenScrolling = 0x4000;
constexpr uint32_t kNfc = 0x10000;
constexpr uint32_t kKeypad = 0x40000;
// Pad cryptography (PadConfig::rsa and its companions).
constexpr uint32_t kEncryptedPen = 0x5;  // bits 0 and 2 together
constexpr uint32_t kRsa = 0x10;
constexpr uint32_t kRsaKeygen = 0x20;
constexpr uint32_t kBioData = 0x40;
constexpr uint32_t kEncryptionCert = 0x80;
constexpr uint32_t kHashSigning = 0x100;
constexpr uint32_t kEncryptedBio = 0x400;
constexpr uint32_t kBigKeys = 0x2000;
constexpr uint32_t kSignPassword = 0x20000;
}  // namespace mfgcap

struct ModelInfo {
  int model = 0;
  Family family = Family::kUnknown;
  int fwMajor = 0;
  int fwMinor = 0;
  // Display memory size and the visible part of it.
  uint32_t memWidth = 0, memHeight = 0;
  uint32_t visWidth = 0, visHeight = 0;
  uint32_t colourDepth = 1;  // 1 monochrome, 24 colour (RGB565 inside the pad)
  uint32_t sensorResX = 0, sensorResY = 0;
  uint32_t pressureLevels = 1024;   // raw sensor levels
  uint32_t pressureLevels2 = 1024;  // output scale
  uint32_t sensorFormat = 1;
  uint32_t ledMask = 0x7;
  uint32_t physWidthUm = 0, physHeightUm = 0;
  uint32_t displayCount = 2;
  uint32_t fullStores = 1;
  uint32_t displayStores = 0;
  uint32_t mfgCaps = 0;
  std::vector<uint32_t> sampleRates;  // supported, first is the default
  uint32_t mfg2Value = 0;
  int mfg2Major = 1, mfg2Minor = 5;
  // Pressure window the host applies to stored pressures (see docs).
  uint32_t pressureMin = 0, pressureMax = 1023, pressureOut = 1024;

  uint32_t totalStores() const { return fullStores + displayStores; }
  bool colour() const { return colourDepth != 1; }
};

// The identity of `model` with firmware major.minor; family defaults apply.
ModelInfo MakeModelInfo(int model, int fwMajor, int fwMinor);

}  // namespace vxsim
