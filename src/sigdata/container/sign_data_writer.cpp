/*
 * Builds a container. Build checks the format, applies an optional header override to a copy of
 * the parameters and validates the sensor values. It then fills the header and obtains the payload
 * from the pad helper (format 11) or from CRawData points (formats 8 and 10). Unless told
 * otherwise it compresses the payload, and it enciphers point payloads last; the reader reverses
 * that order. The header and payload go into a fresh buffer that replaces out only at the end, so
 * any thrown failure leaves out unchanged.
 */
#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "sigdata/bytes.h"
#include "sigdata/container/blowfish.h"
#include "sigdata/container/sign_data.h"
#include "sigdata/container/sign_data_key.h"
#include "sigdata/container/zlib_codec.h"
#include "sigdata/model_types.h"
#include "sigdata/status_guard.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

// Each of the two header counts can hold at most 65535; a 65536th zero-pressure point is rejected.
constexpr size_t kMaxCount = 0xFFFF;  // the header counts are 16 bits wide

void RequirePositive(double value, const char* name) {
  // NaN fails the first test and infinity the second; zero and negative values fail as well.
  if (!(value > 0.0) || !std::isfinite(value)) throw CVXError(kVXErrInvalidArgument, name);
}

// Applies a caller's header (offset 8 on) to a copy of the parameters, so
// the pad's own values are untouched once the container is built.
void ApplyHeaderOverride(SignDataParams& p, std::span<const uint8_t> bytes) {
  if (bytes.size() < SignDataHeader::kOverrideSize) throw CVXError(kVXErrInvalidArgument, "pHeader");
  const SignDataHeader h = SignDataHeader::ReadOverride(bytes.data());
  RequirePositive(h.width, "dSensorWidth");
  RequirePositive(h.height, "dSensorHeight");
  RequirePositive(h.xResolution, "dSensorXResolution");
  RequirePositive(h.yResolution, "dSensorYResolution");
  RequirePositive(h.sampleInterval, "dSampleRate");
  RequirePositive(h.maxPressure, "dMaxPressure");
  p.SensorWidth = h.width;
  p.SensorHeight = h.height;
  p.SensorXResolution = h.xResolution;
  p.SensorYResolution = h.yResolution;
  p.SampleRate = 1000.0 / h.sampleInterval;
  p.MaxPressure = h.maxPressure;
  p.SetModelType(h.modelType);
}

// A helper's result as a status: public codes pass, other failures map.
int HelperStatus(HResult hr) {
  // Non-negative results are success, -1 to -99 pass through as library statuses, and lower values
  // are mapped from their unsigned bit pattern.
  if (hr >= 0) return 0;
  if (hr >= -99) return hr;
  return CVXError::StatusOfResult(static_cast<uint32_t>(hr));
}

std::vector<uint8_t> PadBlockPayload(IAesBioDataHelper* helper) {
  if (helper == nullptr) throw CVXError(-25, "IAesBioDataHelper", "format 11 needs the pad");
  uint32_t size = 0;
  if (int rc = HelperStatus(helper->GetBioDataSize(&size)); rc != 0) throw CVXError(rc, "GetBioDataSize");
  // A pad reporting zero bytes yields -17, not an empty container.
  if (size == 0) throw CVXError(kVXErrNoPoints, "GetBioDataSize", "no biometric data");
  std::vector<uint8_t> block;
  try {
    block.assign(size, 0);
  } catch (const std::bad_alloc&) {
    throw CVXError(kVXErrOutOfMemory, "pbtRawData");
  }
  HResult hr = helper->CreateRsaBioData(block.data(), size);
  // CreateAesBioData is tried only when the RSA call reports it is not implemented; a failure of
  // either is reported under the CreateRsaBioData name.
  if (hr == kHResultNotImpl) hr = helper->CreateAesBioData(block.data(), size);
  if (int rc = HelperStatus(hr); rc != 0) throw CVXError(rc, "CreateRsaBioData");
  return block;
}

std::vector<uint8_t> PointPayload(const SignDataParams& p, SignDataHeader& h) {
  if (p.Points.empty()) throw CVXError(kVXErrNoPoints, "Points");
  CRawData raw;
  const double factor = RawPressureFactor(p.MaxPressure);
  // AddPoint may drop repeated points, so the counts are checked after adding and written into the
  // caller's header h here.
  for (const SignPoint& point : p.Points) raw.AddPoint(point, factor);
  if (raw.ZeroPressureCount() > kMaxCount || raw.PressureCount() > kMaxCount)
    throw CVXError(kVXErrInvalidArgument, "Points", "too many points for one container");
  h.zeroPressureCount = static_cast<uint16_t>(raw.ZeroPressureCount());
  h.pressureCount = static_cast<uint16_t>(raw.PressureCount());
  try {
    return raw.Payload();
  } catch (const std::bad_alloc&) {
    throw CVXError(kVXErrOutOfMemory, "pbtRawData");
  }
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& payload) {
  // The classic buffer is 1.13 times the input; tiny inputs need zlib's own
  // worst case, which is larger.
  const size_t classic = static_cast<size_t>(std::floor(1.13 * static_cast<double>(payload.size()) + 0.5));
  const size_t bound = compressBound(static_cast<uLong>(payload.size()));
  return DeflateZlib(payload, std::max(classic, bound));
}

void Encipher(std::vector<uint8_t>& payload, const SignDataLog& log) {
  // Blowfish works on 8-byte blocks, so the payload is zero-padded, e.g. from 150 to 152 bytes; a
  // key that cannot be used logs its reason and throws -19.
  payload.resize((payload.size() + 7) / 8 * 8, 0);
  std::string why;
  const int rc = WithSignDataKey(
      [&](std::span<const uint8_t> key) {
        Blowfish cipher(key);
        cipher.EncryptEcbLittleEndian(payload);
      },
      &why);
  if (rc != 0) {
    if (log) log(why);
    throw CVXError(rc, "SignDataKey", why);
  }
}

int Build(std::vector<uint8_t>& out, const SignDataParams& params, uint32_t format, uint32_t options,
          std::span<const uint8_t> headerOverride, IAesBioDataHelper* helper, const SignDataLog& log) {
  if (format != kSignDataFormat8 && format != kSignDataFormat10 && format != kSignDataFormat11)
    throw CVXError(kVXErrInvalidArgument, "nFormat");
  // Works on a copy, so an override never alters the caller's params.
  SignDataParams p = params;
  if (!headerOverride.empty()) ApplyHeaderOverride(p, headerOverride);

  RequirePositive(p.SampleRate, "dSampleRate");
  RequirePositive(p.SensorWidth, "dSensorWidth");
  RequirePositive(p.SensorHeight, "dSensorHeight");
  RequirePositive(p.SensorXResolution, "dSensorXResolution");
  RequirePositive(p.SensorYResolution, "dSensorYResolution");
  RequirePositive(p.MaxPressure, "dMaxPressure");
  if (!IsKnownModelType(p.nModelType)) throw CVXError(kVXErrInvalidArgument, "nModelType");

  SignDataHeader h;
  h.format = format;
  h.modelType = static_cast<uint16_t>(p.nModelType);
  h.xResolution = TruncateToU16(p.SensorXResolution);
  h.yResolution = TruncateToU16(p.SensorYResolution);
  h.width = TruncateToU16(p.SensorWidth);
  h.height = TruncateToU16(p.SensorHeight);
  // Example: 250 Hz gives 4 ms, and 300 Hz gives floor(3.33 + 0.5) = 3 ms.
  h.sampleInterval = TruncateToU16(std::floor(1000.0 / p.SampleRate + 0.5));
  // May throw -3 when the model type has no fallback pressure range.
  h.maxPressure = HeaderMaxPressure(format, p.MaxPressure, p.nModelType);

  std::vector<uint8_t> payload;
  uint16_t type;
  if (format == kSignDataFormat11) {
    payload = PadBlockPayload(helper);
    type = kPayloadPadBlock;
  } else {
    payload = PointPayload(p, h);
    type = (options & kSignDataClearPoints) ? kPayloadClearPoints : kPayloadEncipheredPoints;
  }
  if (!(options & kSignDataNoCompression)) {
    payload = Compress(payload);
    type |= kPayloadCompressed;
  }
  // Bit 8 is set only for point payloads; the compressed bit 0x200 and the pad block value 16
  // never include it.
  if ((type & kPayloadEncipheredPoints) && format != kSignDataFormat11) Encipher(payload, log);
  h.payloadType = type;

  std::vector<uint8_t> container;
  try {
    container.resize(SignDataHeader::kSize + payload.size());
  } catch (const std::bad_alloc&) {
    throw CVXError(kVXErrOutOfMemory, "pbtarrSignData");
  }
  h.Write(container.data());
  std::copy(payload.begin(), payload.end(), container.begin() + SignDataHeader::kSize);
  // out is assigned only here, after every step that can throw.
  out = std::move(container);
  return 0;
}

}  // namespace

int CreateSignData(std::vector<uint8_t>& out, const SignDataParams& params, uint32_t format,
                   uint32_t options, std::span<const uint8_t> headerOverride,
                   IAesBioDataHelper* helper, const SignDataLog& log) {
  return GuardStatus([&] { return Build(out, params, format, options, headerOverride, helper, log); });
}

}  // namespace vx::sigdata
