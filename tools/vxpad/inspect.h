#pragma once
// `vxpad inspect FILE`: a readable dump of a signature data file, either a
// SignData container (VXSignatureGetSignData) or an ISO/IEC 19794-7 record
// (VXSignatureGetIsoData). Built from tools/vxpad/inspect.cpp; needs the
// vx_sigdata library (its readers) and nothing of the pad side.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

namespace vxtool {

// Reads `path`, recognises the kind of file and prints its header fields,
// channels, point count and the first samples to `out`. Returns 0, or a
// library status with a one-line explanation already printed: -26 the file
// cannot be read, -3 neither kind or malformed, -19 enciphered points that
// the configured SignData key (VXPAD_SIGDATA_KEY_FILE) does not open.
int InspectFile(const std::string& path, std::ostream& out);

// The same for bytes already in memory; `name` only labels the output.
int InspectBytes(std::span<const uint8_t> data, const std::string& name, std::ostream& out);

}  // namespace vxtool
