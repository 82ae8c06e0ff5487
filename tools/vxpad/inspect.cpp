/*
 * Prints a readable dump of a signature data file. InspectFile reads the whole file into memory
 * and hands it to InspectBytes, which tells the two kinds apart by their opening bytes, ISO record
 * first. It then passes them to InspectIso or InspectSignData, which parse with the vx_sigdata
 * readers and print header fields, channels and the first samples. Every path returns 0 or a
 * negative status, and a failing one first prints its own one-line error to the same stream.
 */
#include "inspect.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <vector>

#include "sigdata/container/sign_data.h"
#include "sigdata/iso/iso_writer.h"
#include "sigdata/model_types.h"

namespace vxtool {

namespace {

using vx::sigdata::IsoChannel;

// Caps the sample tables of both kinds at ten rows.
constexpr size_t kFirstSamples = 10;

// The library's statuses for an unreadable file and for data that is neither kind or is malformed.
constexpr int kFileError = -26;
constexpr int kMalformed = -3;

// Little-endian: bytes 0B 00 00 00 read as 11. Callers make sure at + 4 bytes are there.
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Big-endian: bytes 01 2C read as 300; Be32 joins two such halves, high half first.
uint16_t Be16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
uint32_t Be32(std::span<const uint8_t> b, size_t at) { return uint32_t(Be16(b, at)) << 16 | Be16(b, at + 2); }

// A zero-terminated text field of a fixed-size block.
std::string Text(std::span<const uint8_t> b, size_t at, size_t size) {
  // The field must lie inside b; the text stops at the first zero byte, or takes all size bytes
  // when there is none.
  const auto field = b.subspan(at, size);
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return std::string(field.begin(), end);
}

std::string ModelText(int32_t modelType) {
  const char* name = vx::sigdata::ModelTypeName(modelType);
  std::string text = std::to_string(modelType);
  // A null or empty model name leaves just the number, "7" instead of "7 (name)".
  if (name && *name) text += std::string(" (") + name + ")";
  return text;
}

bool LooksLikeIso(std::span<const uint8_t> d) { return d.size() >= 4 && std::memcmp(d.data(), "SDI", 4) == 0; }

bool LooksLikeSignData(std::span<const uint8_t> d) {
  if (d.size() < vx::sigdata::SignDataHeader::kSize) return false;
  const uint32_t format = Le32(d, 0);
  // Only these header words are checked here; full validation is left to ParseSignData in
  // InspectSignData.
  return (format == 8 || format == 10 || format == 11) && Le32(d, 4) == 1;
}

std::string PayloadText(uint16_t type) {
  std::string text;
  // The low byte picks the kind of payload; the kPayloadCompressed flag adds ", compressed" to any
  // of them, unknown included.
  switch (type & 0xFF) {
    case vx::sigdata::kPayloadClearPoints:
      text = "point records in clear";
      break;
    case vx::sigdata::kPayloadEncipheredPoints:
      text = "point records enciphered";
      break;
    case vx::sigdata::kPayloadPadBlock:
      text = "biometric block encrypted by the pad";
      break;
    default:
      text = "unknown";
  }
  if (type & vx::sigdata::kPayloadCompressed) text += ", compressed";
  return text;
}

int InspectSignData(std::span<const uint8_t> data, std::ostream& out) {
  vx::sigdata::SignDataContents c;
  std::string diagnostic;
  // ParseSignData reports problems through the callback; only the last line is kept and shown with
  // the error.
  const int rc = vx::sigdata::ParseSignData(data, c, [&](const std::string& line) { diagnostic = line; });
  const vx::sigdata::SignDataHeader& h = c.header;
  if (rc < 0) {
    // -19 is the status for points that cannot be deciphered or inflated; without a diagnostic the
    // message points at the SignData key setting.
    if (rc == -19 && !diagnostic.empty())
      out << "error: " << diagnostic << "\n";
    else if (rc == -19)
      out << "error: the points cannot be deciphered or inflated; were they written with another SignData "
             "key (VXPAD_SIGDATA_KEY_FILE)?\n";
    else
      out << "error: malformed SignData container (status " << rc << ")"
          << (diagnostic.empty() ? "" : ": " + diagnostic) << "\n";
    return rc;
  }
  const auto hex = [](unsigned v) {
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << v;
    return s.str();
  };
  // The payload size is whatever follows the fixed-size header.
  out << "SignData container, format " << h.format << "\n"
      << "  model type:      " << ModelText(h.modelType) << "\n"
      << "  payload:         " << hex(h.payloadType) << " (" << PayloadText(h.payloadType) << "), "
      << data.size() - vx::sigdata::SignDataHeader::kSize << " bytes\n"
      << "  sensor:          " << h.width << " x " << h.height << " units, " << h.xResolution << " x "
      << h.yResolution << " units per inch\n"
      << "  sample interval: " << h.sampleInterval << " ms\n"
      << "  max pressure:    " << h.maxPressure << "\n";
  // A format 11 container is shown by its wrapped key and encrypted block and has no point table.
  if (h.format == vx::sigdata::kSignDataFormat11) {
    out << "  block version:   " << c.bioDataVersion << "\n"
        << "  wrapped key:     " << c.key.size() << " bytes\n"
        << "  encrypted block: " << c.block.size() << " bytes\n";
    return 0;
  }
  out << "  points:          " << c.records.size() << " (" << h.zeroPressureCount << " stroke starts, "
      << h.pressureCount << " with pressure)\n";
  out << "  later strokes start at records:";
  bool any = false;
  // Zero entries are skipped, so the first stroke is not listed and a single-stroke signature
  // prints "none".
  for (uint32_t s : c.strokeStarts) {
    if (s == 0) continue;
    out << " " << s;
    any = true;
  }
  out << (any ? "" : " none") << "\n";
  const size_t shown = std::min(kFirstSamples, c.records.size());
  out << "  first " << shown << " points:\n"
      << "    " << std::setw(6) << "#" << std::setw(8) << "x" << std::setw(8) << "y" << std::setw(10)
      << "pressure" << std::setw(12) << "time ms" << "\n";
  for (size_t i = 0; i < shown; ++i) {
    const auto& r = c.records[i];
    out << "    " << std::setw(6) << i << std::setw(8) << r.x << std::setw(8) << r.y << std::setw(10) << r.pressure
        << std::setw(12) << r.time << "\n";
  }
  return 0;
}

// Display names indexed by channel number, the same index used for r.channels and for the sampled
// list.
const char* const kChannelNames[vx::sigdata::kIsoChannelCount] = {"X", "Y",  "Z",  "VX", "VY", "AX", "AY", "T",
                                                                   "DT", "F", "S", "TX", "TY", "A",  "E",  "R"};

void PrintVendorBlock(std::span<const uint8_t> v, std::ostream& out) {
  // Recognised only at exactly the writer's vendor block size with the text "KVD" at offset 2; the
  // fields are then read big-endian or as zero-terminated text at fixed offsets.
  if (v.size() != vx::sigdata::CIsoSignatureWriter::kVendorBlockSize || Text(v, 2, 4) != "KVD") {
    out << "  vendor block:    " << v.size() << " bytes, not recognised\n";
    return;
  }
  out << "  vendor block:    version " << Be16(v, 6) << "\n"
      << "    model type:    " << ModelText(static_cast<int32_t>(Be32(v, 8))) << "\n"
      << "    pad id:        " << Text(v, 36, 17) << "\n"
      << "    resolution:    " << Be16(v, 53) << " x " << Be16(v, 55) << " units per inch\n"
      << "    max pressure:  " << Be16(v, 59) << "\n"
      << "    sample rate:   " << Be16(v, 61) << " Hz\n"
      << "    timestamp:     " << Text(v, 63, 24) << "\n"
      << "    library:       " << Be16(v, 87) << "." << Be16(v, 89) << "." << Be16(v, 91) << "." << Be16(v, 93)
      << "\n"
      << "    software:      " << Text(v, 95, 16) << "\n";
}

int InspectIso(std::span<const uint8_t> data, std::ostream& out) {
  vx::sigdata::IsoRecord r;
  if (int rc = vx::sigdata::ReadIsoRecord(data, r); rc < 0) {
    out << "error: malformed ISO/IEC 19794-7 record (status " << rc << ")\n";
    return rc;
  }
  out << "ISO/IEC 19794-7 signature record, version \"" << Text(data, 4, 4) << "\"\n";
  std::vector<int> sampled;  // channels with values in each sample
  // std::hex stays set on the stream, so std::dec right after keeps every later number decimal.
  out << "  channels:        " << std::hex << std::uppercase << "0x" << r.inclusion << std::dec << "\n";
  for (int ch = 0; ch < vx::sigdata::kIsoChannelCount; ++ch) {
    const vx::sigdata::CIsoChDesc* d = r.channels[static_cast<size_t>(ch)].get();
    if (!d) continue;
    out << "    " << std::setw(2) << kChannelNames[ch] << ":" << (d->IsSigned() ? " signed" : " unsigned");
    if (auto s = d->GetScaling()) out << ", scaling " << *s;
    if (auto v = d->GetMinValue()) out << ", min " << *v;
    if (auto v = d->GetMaxValue()) out << ", max " << *v;
    if (auto v = d->GetMeanValue()) out << ", mean " << *v;
    if (auto v = d->GetStdDevValue()) out << ", std dev " << *v;
    // Constant channels get no column; the others form the table heading in channel order.
    if (d->IsConstant())
      out << ", constant";
    else
      sampled.push_back(ch);
    out << "\n";
  }
  out << "  samples:         " << r.sampleCount << "\n";
  const size_t shown = std::min(kFirstSamples, r.samples.size());
  out << "  first " << shown << " samples:\n    " << std::setw(6) << "#";
  for (int ch : sampled) out << std::setw(8) << kChannelNames[ch];
  out << "\n";
  for (size_t i = 0; i < shown; ++i) {
    out << "    " << std::setw(6) << i;
    for (int32_t v : r.samples[i]) out << std::setw(8) << v;
    out << "\n";
  }
  // Without extended data there is no vendor block to show.
  if (!r.extended) {
    out << "  extended data:   none\n";
    return 0;
  }
  out << "  extended data:   " << r.dataBlockCount << " data blocks, " << r.customData.size()
      << " bytes of caller data\n";
  PrintVendorBlock(r.vendorBlock, out);
  return 0;
}

}  // namespace

int InspectBytes(std::span<const uint8_t> data, const std::string& name, std::ostream& out) {
  out << name << ": " << data.size() << " bytes\n";
  // The ISO check comes first; an empty or short file fails both checks and gets -3.
  if (LooksLikeIso(data)) return InspectIso(data, out);
  if (LooksLikeSignData(data)) return InspectSignData(data, out);
  out << "error: neither a SignData container nor an ISO/IEC 19794-7 signature record\n";
  return kMalformed;
}

int InspectFile(const std::string& path, std::ostream& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out << "error: cannot open " << path << "\n";
    return kFileError;
  }
  const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // bad() after reading tells a read failure apart from the normal end of file, so an empty file
  // still reaches InspectBytes.
  if (in.bad()) {
    out << "error: cannot read " << path << "\n";
    return kFileError;
  }
  return InspectBytes(data, path, out);
}

}  // namespace vxtool
