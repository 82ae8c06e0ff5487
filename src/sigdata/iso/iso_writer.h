#pragma once
// Writer of the time-series record: format identifier "SDI", version " 10",
// channel inclusion word, channel descriptions, samples and the optional
// extended data (vendor block and caller data).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sigdata/iso/iso_channel.h"

namespace vx::sigdata {

class CIsoSignatureWriter {
 public:
  static constexpr size_t kFixedSize = 15;     // identifier, version, inclusion, reserved, flags, count
  static constexpr size_t kExtendedSize = 121; // extended data without caller data
  static constexpr size_t kVendorBlockSize = 111;

  // Adds the channel (or returns its description when present already).
  CIsoChDesc& SetChannel(IsoChannel channel);
  CIsoChDesc* Channel(IsoChannel channel) const noexcept;
  uint16_t ChannelInclusion() const noexcept { return inclusion_; }

  // Samples hold one value per channel; unset values are 0. More than
  // 0xFFFFFF samples is an invalid argument ("dwValue").
  void SetSamplesCount(size_t count);
  size_t SamplesCount() const noexcept { return samples_.size(); }
  void SetSampleValue(size_t sample, IsoChannel channel, int32_t value);

  // The 111-byte vendor block; its presence adds the extended data.
  void SetVendorBlock(std::span<const uint8_t> block);

  // Record size for the given caller data length.
  size_t Size(size_t customDataLength) const;
  // Writes the record into out (resized to Size()). Errors: no samples
  // ("No samples set!") or no channels ("No channels specified!") are
  // unexpected (-19); values that do not fit their channel, caller data or
  // block counts beyond the 16-bit fields are invalid arguments.
  void Write(std::vector<uint8_t>& out, std::span<const uint8_t> customData, uint32_t customCount) const;

 private:
  std::array<std::unique_ptr<CIsoChDesc>, kIsoChannelCount> channels_;
  uint16_t inclusion_ = 0;
  std::vector<std::array<int32_t, kIsoChannelCount>> samples_;
  std::vector<uint8_t> vendorBlock_;
};

// A record read back with the description classes.
struct IsoRecord {
  uint16_t inclusion = 0;
  std::array<std::unique_ptr<CIsoChDesc>, kIsoChannelCount> channels;
  uint32_t sampleCount = 0;
  // Per sample, the value of each present, non-constant channel in channel
  // order (signed channels as signed values); empty when every channel is
  // constant.
  std::vector<std::vector<int32_t>> samples;
  bool extended = false;
  uint16_t dataBlockCount = 0;
  std::vector<uint8_t> vendorBlock;
  std::vector<uint8_t> customData;
};

// Reads a record of the layout CIsoSignatureWriter writes. Returns 0, or -3
// for a malformed record.
int ReadIsoRecord(std::span<const uint8_t> data, IsoRecord& record);

}  // namespace vx::sigdata
