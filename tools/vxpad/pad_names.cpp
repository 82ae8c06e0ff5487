/*
 * Turns the numbers a device reports into display text: model numbers into a family name,
 * connection types into a transport name, and a capability bitmask into a list of names. The first
 * two fall back to "unknown"; the third checks every set bit against a table.
 */
#include "pad_names.h"

#include <cstdio>

namespace vxtool {

std::string ModelFamily(int model) {
  switch (model) {
    case 1: case 2: return "Varen";
    case 5: case 6: return "Quil";
    case 11: case 12: return "Morva";
    case 15: case 16: return "Trell";
    case 21: case 22: case 23: return "Faxon";
    case 31: case 32: case 33: return "Bryla";
    default: return "unknown";
  }
}

std::string ConnectionName(int connectionType) {
  switch (connectionType) {
    case 0: return "USB HID";
    case 1: return "USB";
    case 2: return "serial";
    case 3: return "TCP/IP";
    default: return "unknown";
  }
}

std::vector<std::string> CapabilityNames(int capabilities) {
  struct Bit {
    unsigned value;
    const char* name;
  };
  static const Bit kBits[] = {
      {0x1, "colour display"},        {0x2, "backlight"},
      {0x10, "pen scrolling"},        {0x20, "service mode"},
      {0x40, "biometric data and RSA"}, {0x100, "RSA signing"},
      {0x800, "encryption certificate"}, {0x1000, "document hash signing"},
      {0x2000, "device password"},    {0x4000, "secure signing"},
      {0x10000, "NFC reader"},        {0x20000, "display targets and keypad"},
      {0x80000, "service functions"},
  };
  std::vector<std::string> names;
  // Converting to unsigned keeps a negative mask's bits, including the top one, testable.
  const auto bits = static_cast<unsigned>(capabilities);
  // Visits each bit lowest first; shifting past the top bit yields 0 and ends the loop.
  for (unsigned bit = 1; bit != 0; bit <<= 1) {
    if (!(bits & bit)) continue;
    const char* name = nullptr;
    for (const auto& b : kBits)
      if (b.value == bit) name = b.name;
    if (name) {
      names.emplace_back(name);
    } else {
      // A bit missing from kBits shows as hex, e.g. 0x8 gives "0x8".
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%X", bit);
      names.emplace_back(hex);
    }
  }
  return names;
}

}  // namespace vxtool
