/*
 * Assembles and parses the time-series record. The writer keeps one description per included
 * channel, the inclusion word, a per-sample table of values indexed by channel, and an optional
 * vendor block whose presence makes Write append the extended data. SetChannel and SetSamplesCount
 * come before SetSampleValue. Read walks the same layout into an IsoRecord, and ReadIsoRecord
 * turns its thrown errors into a status.
 */
#include "sigdata/iso/iso_writer.h"

#include <cstring>

#include "sigdata/bytes.h"
#include "sigdata/status_guard.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

constexpr uint8_t kFormatId[4] = {'S', 'D', 'I', 0};
constexpr uint8_t kVersion[4] = {' ', '1', '0', 0};
constexpr uint8_t kExtendedId[4] = {'I', 'C', 'D', 0};
constexpr uint8_t kFlagExtended = 0x80;
constexpr uint16_t kExtendedVersion = 1;
// Extended data length field counts what follows it: 119 + caller data.
constexpr size_t kExtendedAfterLength = CIsoSignatureWriter::kExtendedSize - 2;

IsoChannel ChannelAt(int i) { return static_cast<IsoChannel>(i); }

// The channels that carry a value in every sample.
bool Sampled(const std::unique_ptr<CIsoChDesc>& d) { return d && !d->IsConstant(); }

}  // namespace

CIsoChDesc& CIsoSignatureWriter::SetChannel(IsoChannel channel) {
  auto& slot = channels_[static_cast<int>(channel)];
  // Reuses an existing description, so a second call for the same channel keeps its scaling and
  // values.
  if (!slot) slot = MakeIsoChDesc(channel);
  inclusion_ |= IsoChannelBit(channel);
  return *slot;
}

CIsoChDesc* CIsoSignatureWriter::Channel(IsoChannel channel) const noexcept {
  return channels_[static_cast<int>(channel)].get();
}

void CIsoSignatureWriter::SetSamplesCount(size_t count) {
  if (count > 0xFFFFFF) throw CVXError(kVXErrInvalidArgument, "dwValue");
  // Replaces every sample, so values set before this call are lost; the cap matches the 24-bit
  // sample count.
  samples_.assign(count, {});
}

void CIsoSignatureWriter::SetSampleValue(size_t sample, IsoChannel channel, int32_t value) {
  if (sample >= samples_.size()) throw CVXError(kVXErrInvalidArgument, "nSample");
  samples_[sample][static_cast<int>(channel)] = value;
}

void CIsoSignatureWriter::SetVendorBlock(std::span<const uint8_t> block) {
  if (block.size() != kVendorBlockSize) throw CVXError(kVXErrInvalidArgument, "pTolvarinData");
  vendorBlock_.assign(block.begin(), block.end());
}

// Must match Write byte for byte, since Write sizes its buffer from it. Constant channels add a
// description but no per-sample bytes.
size_t CIsoSignatureWriter::Size(size_t customDataLength) const {
  size_t size = kFixedSize, sampleSize = 0;
  for (const auto& d : channels_) {
    if (!d) continue;
    size += d->Size();
    if (Sampled(d)) sampleSize += CIsoChDesc::kSampleSize;
  }
  size += samples_.size() * sampleSize;
  if (!vendorBlock_.empty()) size += kExtendedSize + customDataLength;
  return size;
}

void CIsoSignatureWriter::Write(std::vector<uint8_t>& out, std::span<const uint8_t> customData,
                                uint32_t customCount) const {
  if (samples_.empty()) throw CVXError(kVXErrOther, "", "No samples set!");
  if (inclusion_ == 0) throw CVXError(kVXErrOther, "", "No channels specified!");
  const bool extended = !vendorBlock_.empty();
  // Caller data is dropped from records without a vendor block.
  if (!extended) customData = {};
  if (extended && kExtendedAfterLength + customData.size() > 0xFFFF)
    throw CVXError(kVXErrInvalidArgument, "nCustomDataSize");
  // The vendor block counts as one data block, so two caller blocks give a count of 3.
  const uint32_t blocks = customData.empty() ? 1 : customCount + 1;
  if (extended && (customCount >= 0xFFFF || blocks > 0xFFFF)) throw CVXError(kVXErrInvalidArgument, "nCustomDataCount");

  // Built in a local buffer and moved into out at the end, so any throw, such as a sample outside
  // its channel's 16-bit range, leaves out unchanged.
  std::vector<uint8_t> record(Size(customData.size()));
  uint8_t* p = record.data();
  std::memcpy(p, kFormatId, 4);
  std::memcpy(p + 4, kVersion, 4);
  PutBe16(p + 8, inclusion_);
  p += 10;
  for (const auto& d : channels_)
    if (d) p += d->Write(p);
  *p++ = 0;  // reserved
  *p++ = extended ? kFlagExtended : 0;
  p += CIsoUInt24(static_cast<int64_t>(samples_.size())).Write(p);
  for (const auto& sample : samples_) {
    for (int c = 0; c < kIsoChannelCount; ++c) {
      const auto& d = channels_[c];
      if (!Sampled(d)) continue;
      if (d->IsSigned())
        p += CIsoInt16(sample[c]).Write(p);
      else
        p += CIsoUInt16(sample[c]).Write(p);
    }
  }
  if (extended) {
    // The length word excludes itself: with 20 bytes of caller data it is 119 + 20 = 139.
    PutBe16(p, static_cast<uint16_t>(kExtendedAfterLength + customData.size()));
    std::memcpy(p + 2, kExtendedId, 4);
    PutBe16(p + 6, kExtendedVersion);
    PutBe16(p + 8, static_cast<uint16_t>(blocks));
    std::memcpy(p + 10, vendorBlock_.data(), kVendorBlockSize);
    if (!customData.empty()) std::memcpy(p + kExtendedSize, customData.data(), customData.size());
  }
  out = std::move(record);
}

namespace {

[[noreturn]] void Malformed(const char* what) { throw CVXError(kVXErrInvalidArgument, "pbtIsoData", what); }

class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> data) : data_(data) {}
  // data_.size() - pos_ cannot underflow because pos_ never passes the size.
  const uint8_t* Take(size_t n) {
    if (data_.size() - pos_ < n) Malformed("record truncated");
    const uint8_t* at = data_.data() + pos_;
    pos_ += n;
    return at;
  }
  std::span<const uint8_t> Rest() const { return data_.subspan(pos_); }
  void Skip(size_t n) { Take(n); }
  size_t Remaining() const { return data_.size() - pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

int Read(std::span<const uint8_t> data, IsoRecord& out) {
  // Parsed into a local record, so out changes only on success.
  IsoRecord r;
  Cursor in(data);
  if (std::memcmp(in.Take(4), kFormatId, 4) != 0) Malformed("format identifier");
  if (std::memcmp(in.Take(4), kVersion, 4) != 0) Malformed("version");
  r.inclusion = GetBe16(in.Take(2));
  if (r.inclusion == 0) Malformed("no channels");
  size_t sampled = 0;
  for (int c = 0; c < kIsoChannelCount; ++c) {
    if (!(r.inclusion & IsoChannelBit(ChannelAt(c)))) continue;
    r.channels[c] = MakeIsoChDesc(ChannelAt(c));
    // The description's Read checks its own bytes and returns how many it used, which are then
    // skipped.
    in.Skip(r.channels[c]->Read(in.Rest()));
    if (!r.channels[c]->IsConstant()) ++sampled;
  }
  in.Skip(1);  // reserved
  const uint8_t flags = *in.Take(1);
  const uint32_t count = CIsoUInt24::Read(in.Take(3)).Value();
  // When every channel is constant, samples stays empty while sampleCount still holds the stored
  // count.
  r.sampleCount = count;
  // Constant channels only: the samples carry no bytes.
  if (sampled != 0) {
    // Dividing rather than multiplying avoids overflow: 40 bytes left with 4 sampled channels hold
    // 5 samples, so a count of 6 is rejected.
    if (in.Remaining() / (CIsoChDesc::kSampleSize * sampled) < count) Malformed("fewer samples than counted");
    r.samples.resize(count);
  }
  for (auto& sample : r.samples) {
    sample.reserve(sampled);
    for (int c = 0; c < kIsoChannelCount; ++c) {
      const auto& d = r.channels[c];
      if (!Sampled(d)) continue;
      const uint8_t* v = in.Take(2);
      sample.push_back(d->IsSigned() ? CIsoInt16::Read(v).Value() : CIsoUInt16::Read(v).Value());
    }
  }
  if (flags & kFlagExtended) {
    r.extended = true;
    const size_t length = GetBe16(in.Take(2));
    // The length must cover exactly the bytes after it, and at least the fixed extended part.
    if (length < kExtendedAfterLength || length != in.Remaining()) Malformed("extended data length");
    if (std::memcmp(in.Take(4), kExtendedId, 4) != 0) Malformed("extended data identifier");
    if (GetBe16(in.Take(2)) != kExtendedVersion) Malformed("extended data version");
    // Stored as read, without checking it against the caller data that follows.
    r.dataBlockCount = GetBe16(in.Take(2));
    const uint8_t* vendor = in.Take(CIsoSignatureWriter::kVendorBlockSize);
    if (GetBe16(vendor) != CIsoSignatureWriter::kVendorBlockSize) Malformed("vendor block length");
    r.vendorBlock.assign(vendor, vendor + CIsoSignatureWriter::kVendorBlockSize);
    const auto rest = in.Rest();
    // Everything after the vendor block is taken as caller data.
    r.customData.assign(rest.begin(), rest.end());
  } else if (in.Remaining() != 0) {
    Malformed("bytes after the last sample");
  }
  out = std::move(r);
  return 0;
}

}  // namespace

int ReadIsoRecord(std::span<const uint8_t> data, IsoRecord& record) {
  return GuardStatus([&] { return Read(data, record); });
}

}  // namespace vx::sigdata
