/*
 * Walks a HID report descriptor item by item, tracking the global Report Size, Report Count and
 * Report ID, including Push and Pop. It adds up the bits of Input and Output main items per report
 * id, and the longest report of each kind becomes a byte length.
 */
#include "platform/hid_report_lengths.h"

#include <map>
#include <vector>

namespace vx::platform {

namespace {

struct Globals {
  uint32_t reportSize = 0;
  uint32_t reportCount = 0;
  uint32_t reportId = 0;
};

uint32_t ItemValue(const uint8_t* p, size_t n) {
  uint32_t v = 0;
  // Item data is little-endian and read unsigned, so a one-byte 0xFF is 255, not -1.
  for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

uint32_t LongestReport(const std::map<uint32_t, uint64_t>& bits) {
  uint64_t longest = 0;
  // Bits round up to bytes and one id byte is added. For example, Report Size 8 times Report Count
  // 63 gives 504 bits, which is 63 bytes and a length of 64. An empty map gives 0.
  for (const auto& [id, b] : bits) longest = std::max(longest, (b + 7) / 8);
  // The id byte comes in front of every report, numbered or not.
  return longest == 0 ? 0 : static_cast<uint32_t>(longest + 1);
}

}  // namespace

std::optional<HidReportLengths> ParseHidReportLengths(const uint8_t* desc, size_t size) {
  Globals g;
  std::vector<Globals> stack;
  std::map<uint32_t, uint64_t> inputBits, outputBits;
  size_t i = 0;
  while (i < size) {
    const uint8_t prefix = desc[i];
    // A long item takes three bytes plus the data size given in its second byte.
    if (prefix == 0xFE) {  // long item: size byte, tag byte, data
      if (i + 2 >= size) return std::nullopt;
      i += 3 + desc[i + 1];
      if (i > size) return std::nullopt;
      continue;
    }
    static constexpr size_t kSizes[4] = {0, 1, 2, 4};
    // The low two bits of a short item's prefix encode its data size, where 3 means four bytes.
    const size_t n = kSizes[prefix & 0x03];
    if (i + 1 + n > size) return std::nullopt;
    const uint32_t value = ItemValue(desc + i + 1, n);
    // The size bits are masked off so only tag and type select the case. Local items, Feature
    // items and collection items fall to default and are skipped.
    switch (prefix & 0xFC) {
      case 0x80: inputBits[g.reportId] += static_cast<uint64_t>(g.reportSize) * g.reportCount; break;   // Input
      case 0x90: outputBits[g.reportId] += static_cast<uint64_t>(g.reportSize) * g.reportCount; break;  // Output
      case 0x74: g.reportSize = value; break;
      case 0x94: g.reportCount = value; break;
      case 0x84: g.reportId = value; break;
      case 0xA4: stack.push_back(g); break;  // Push
      case 0xB4:                              // Pop
        if (stack.empty()) return std::nullopt;
        g = stack.back();
        stack.pop_back();
        break;
      default: break;
    }
    i += 1 + n;
  }
  return HidReportLengths{LongestReport(inputBits), LongestReport(outputBits)};
}

}  // namespace vx::platform
