/*
 * Maps model numbers to families and builds the identity a simulated pad reports for a model and
 * firmware version. FamilyOf groups model numbers into families. MakeModelInfo calls it, then
 * fills the display, sensor, pressure, store, capability and sample-rate fields from one case per
 * family. A firmware major of 2 or above changes the Morva entries. KnownModels lists exactly the
 * numbers FamilyOf recognises, and FamilyName gives each family a printable name.
 */
#include "model_table.h"

namespace vxsim {

// Any number not listed here, including 0 and negatives, yields kUnknown, which the Pad
// constructor rejects with an exception.
Family FamilyOf(int model) {
  switch (model) {
    case 1: case 2: return Family::kVaren;
    case 5: case 6: return Family::kQuil;
    case 11: case 12: return Family::kMorva;
    case 15: case 16: return Family::kTrell;
    case 21: case 22: case 23: return Family::kFaxon;
    case 31: case 32: case 33: return Family::kBryla;
    default: return Family::kUnknown;
  }
}

const char* FamilyName(Family f) {
  switch (f) {
    case Family::kVaren: return "Varen";
    case Family::kQuil: return "Quil";
    case Family::kMorva: return "Morva";
    case Family::kTrell: return "Trell";
    case Family::kFaxon: return "Faxon";
    case Family::kBryla: return "Bryla";
    default: return "unknown";
  }
}

// Built once on the first call and returned by reference; it holds the same fourteen numbers the
// cases of FamilyOf accept.
const std::vector<int>& KnownModels() {
  static const std::vector<int> models = {1, 2, 5, 6, 11, 12, 15, 16, 21, 22, 23, 31, 32, 33};
  return models;
}

// Fields that a family case does not set keep the ModelInfo defaults. Quil, for instance, keeps
// ledMask 0x7 and the 0..1023 pressure window until the rescale below.
ModelInfo MakeModelInfo(int model, int fwMajor, int fwMinor) {
  using namespace mfgcap;
  ModelInfo m;
  m.model = model;
  m.family = FamilyOf(model);
  m.fwMajor = fwMajor;
  m.fwMinor = fwMinor;
  // Memory width always equals visible width; only the height may exceed the visible part, e.g.
  // Trell shows 800x480 out of 960 rows of memory.
  auto display = [&](uint32_t w, uint32_t h, uint32_t memH, uint32_t depth) {
    m.visWidth = m.memWidth = w;
    m.visHeight = h;
    m.memHeight = memH;
    m.colourDepth = depth;
  };
  switch (m.family) {
    case Family::kVaren:
      display(320, 160, 160, 1);
      m.sensorResX = 3200; m.sensorResY = 1600;
      m.pressureLevels = 8192;  // raw resistive scale; host window 1828..4900
      m.pressureLevels2 = 1024;
      m.sensorFormat = 1;
      m.ledMask = 0x3;
      m.physWidthUm = 64000; m.physHeightUm = 32000;
      m.displayCount = 2; m.fullStores = 1; m.displayStores = 0;
      m.mfgCaps = kBacklight;
      m.sampleRates = {125, 250};
      m.pressureMin = 1828; m.pressureMax = 4900; m.pressureOut = 1024;
      break;
    case Family::kQuil:
      display(320, 200, 200, 1);
      m.sensorResX = 3200; m.sensorResY = 2000;
      m.pressureLevels = m.pressureLevels2 = 1024;
      m.sensorFormat = 2;
      m.physWidthUm = 72000; m.physHeightUm = 45000;
      m.displayCount = 2; m.fullStores = 1; m.displayStores = 0;
      m.mfgCaps = kBacklight | kKeypad;
      m.sampleRates = {250, 125, 500};
      break;
    case Family::kMorva: {
      // Firmware major 2 or above doubles the memory height to 960 rows, selects sensor format 2,
      // adds 8 display stores and sets the pen-scrolling and keypad bits.
      bool morva2 = fwMajor >= 2;
      display(640, 480, morva2 ? 960 : 480, 24);
      m.sensorResX = 3200; m.sensorResY = 2400;
      m.pressureLevels = 8192;  // raw resistive scale; host window 2984..5544
      m.pressureLevels2 = 1024;
      m.sensorFormat = morva2 ? 2 : 1;
      m.physWidthUm = 115200; m.physHeightUm = 86400;
      m.displayCount = 3; m.fullStores = 2; m.displayStores = morva2 ? 8 : 0;
      m.mfgCaps = kBacklight | (morva2 ? (kPenScrolling | kKeypad) : 0);
      m.sampleRates = {250, 125, 280, 500};
      m.pressureMin = 2984; m.pressureMax = 5544; m.pressureOut = 1024;
      break;
    }
    case Family::kTrell:
      display(800, 480, 960, 24);
      m.sensorResX = 4000; m.sensorResY = 2400;
      m.pressureLevels = m.pressureLevels2 = 1024;
      m.sensorFormat = 2;
      m.physWidthUm = 154000; m.physHeightUm = 92400;
      m.displayCount = 3; m.fullStores = 2; m.displayStores = 8;
      m.mfgCaps = kBacklight | kPenScrolling | kKeypad;
      m.sampleRates = {280, 125, 250, 500};
      break;
    case Family::kFaxon:
      display(1280, 800, 1600, 24);
      m.sensorResX = 5120; m.sensorResY = 3200;
      m.pressureLevels = m.pressureLevels2 = 1024;
      m.sensorFormat = 2;
      m.physWidthUm = 216000; m.physHeightUm = 135000;
      m.displayCount = 3; m.fullStores = 2; m.displayStores = 16;
      m.mfgCaps = kBacklight | kPenScrolling | kNfc | kKeypad;
      m.sampleRates = {500, 125, 250, 280};
      break;
    case Family::kBryla:
      display(768, 1366, 2732, 24);
      m.sensorResX = 6144; m.sensorResY = 10928;
      m.pressureLevels = m.pressureLevels2 = 4096;
      m.sensorFormat = 2;
      m.physWidthUm = 147500; m.physHeightUm = 262300;
      m.displayCount = 3; m.fullStores = 2; m.displayStores = 16;
      m.mfgCaps = kBacklight | kPenScrolling | kNfc | kKeypad;
      m.sampleRates = {500, 125, 250, 280};
      break;
    // An unknown family still gets a minimal monochrome identity with the single rate 125 rather
    // than an error.
    case Family::kUnknown:
      display(320, 160, 160, 1);
      m.sensorResX = 3200; m.sensorResY = 1600;
      m.sampleRates = {125};
      break;
  }
  // Families that left the default window (0..1023 out to 1024) get it widened to their raw scale.
  // Bryla, with 4096 levels, ends with pressureMax 4095 and pressureOut 4096. Varen and Morva set
  // their own window and are untouched; 1024-level families come out unchanged.
  if (m.pressureMin == 0 && m.pressureMax == 1023 && m.pressureOut == 1024) {
    m.pressureMax = m.pressureLevels - 1;
    m.pressureOut = m.pressureLevels;
  }
  m.mfg2Value = 0x00010005;
  return m;
}

}  // namespace vxsim
