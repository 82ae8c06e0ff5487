// Decrypting a pad-encrypted (format-11) container on the host with the
// recipient's PKCS#12, and the extra data it carries.
#include <algorithm>
#include <memory>

#include "controller/cvxpad.h"
#include "controller/exception_status.h"
#include "platform/crypto/pkcs12.h"
#include "platform/hash.h"
#include "platform/secure_wipe.h"
#include "platform/utf16.h"
#include "sigdata/bytes.h"
#include "sigdata/container/bio_block.h"
#include "sigdata/container/sign_data.h"
#include "sigdata/container/sign_data_header.h"

namespace vx::controller {
namespace {

namespace crypto = platform::crypto;

// Identifies a container for the extra-data deposit.
std::vector<uint8_t> ContainerDigest(std::span<const uint8_t> container) {
  // Left empty on any hash failure. RSAExtractExtraData treats an empty digest as no deposit, so
  // the decrypted records are then never exported.
  std::vector<uint8_t> digest;
  auto hash = platform::Hash::Create(platform::HashAlgorithm::kSha256);
  if (!hash || !hash->Update(container.data(), container.size()) || !hash->Value(&digest)) digest.clear();
  return digest;
}

// Unwraps the AES key with the PKCS#12's private key: the RSA result must
// be 32 bytes, the key's bytes reversed. Empty when it cannot be had.
std::vector<uint8_t> DecryptAesKey(const std::vector<uint8_t>& wrapped, std::span<const uint8_t> pkcs12,
                                   const char16_t* password) {
  // A null password becomes an empty string. The UTF-8 copy is overwritten as soon as the import
  // is done, before any result is checked.
  std::string utf8 = password ? platform::ToUtf8(std::u16string_view(password)) : std::string();
  std::optional<crypto::Pkcs12Contents> contents = crypto::ImportPkcs12(pkcs12, utf8);
  platform::SecureWipe(utf8.data(), utf8.size());
  std::vector<uint8_t> key;
  // An import failure, a bundle without a private key, or an empty wrapped key all yield an empty
  // key and make no RSA call.
  if (!contents || !contents->key || wrapped.empty()) return key;
  // Any size other than kBioAesKeySize counts as failure. The partial result is overwritten first
  // because clear() alone leaves its bytes in memory.
  if (!contents->key->DecryptPkcs1(wrapped, &key) || key.size() != sigdata::kBioAesKeySize) {
    platform::SecureWipe(key.data(), key.size());
    key.clear();
    return key;
  }
  std::reverse(key.begin(), key.end());
  return key;
}

// Each record's x, y and pressure become doubles; the time is copied unchanged and the order is
// kept.
std::vector<sigdata::SignPoint> PointsOf(const std::vector<sigdata::RawPointRecord>& records) {
  std::vector<sigdata::SignPoint> points;
  points.reserve(records.size());
  for (const auto& r : records) points.push_back({double(r.x), double(r.y), double(r.pressure), r.time});
  return points;
}

}  // namespace

int CVXPad::RSADecryptSignData(std::vector<uint8_t>* out, std::span<const uint8_t> container,
                               std::span<const uint8_t> pkcs12, const char16_t* password, int options) {
  constexpr std::string_view kName = "CVXPad::RSADecryptSignData()";
  LogScope scope(*this, kName, "begins; nOptions =", options);
  // A null out and an empty container or PKCS#12 all report kCtlNullPointer.
  if (!out || container.empty() || pkcs12.empty()) return scope.Return(kCtlNullPointer);
  // Any bit outside the no-compression and clear-points flags is refused.
  if (options & ~int(sigdata::kSignDataNoCompression | sigdata::kSignDataClearPoints))
    return scope.Return(kCtlInvalidArgument);
  try {
    const auto log = [&](const std::string& line) { LogText(kName, line); };
    sigdata::SignDataContents contents;
    if (int rc = sigdata::ParseSignData(container, contents, log); rc != 0)
      return scope.Return(ToControllerStatus(rc));
    // Only format 11 carries the wrapped key and the encrypted block; every other format reports
    // no biometric data.
    if (contents.header.format != sigdata::kSignDataFormat11) return scope.Return(kCtlNoBioData);
    std::vector<uint8_t> key = DecryptAesKey(contents.key, pkcs12, password);
    // The key is overwritten on every way out below, a thrown exception included.
    const platform::WipeOnExit keyWipe(key);
    if (key.empty()) return scope.Return(kCtlAesKeyNotDecryptable);
    sigdata::BioBody body;
    if (int rc = sigdata::DecryptBioBlock(contents.block, key, &body, log); rc != 0)
      return scope.Return(ToControllerStatus(rc));
    const platform::WipeOnExit extraWipe(body.extraRecords);
    if (body.points.empty()) return scope.Return(kCtlNoBioData);
    // The block's own header values describe the points.
    sigdata::SignDataParams params;
    params.Points = PointsOf(body.points);
    // The bytes right after the container's first 8, kOverrideSize of them, go in as the header
    // override, so the rebuilt container keeps the input's header values.
    const auto headerOverride = container.subspan(8, sigdata::SignDataHeader::kOverrideSize);
    std::vector<uint8_t> result;
    // The result is an unencrypted format-10 container made from the decrypted points, and options
    // pass through as its flags.
    if (int rc = sigdata::CreateSignData(result, params, sigdata::kSignDataFormat10, static_cast<uint32_t>(options),
                                         headerOverride, nullptr, log);
        rc != 0)
      return scope.Return(ToControllerStatus(rc));
    sigdata::BioBlockView view;
    sigdata::ReadBioBlock(contents.block, &view);
    // The deposit is replaced only once the rebuild has succeeded; any earlier failure keeps the
    // previous deposit.
    rsa_.extraData.Clear();
    // The digest ties the encrypted records to this exact container for the later export.
    rsa_.extraData.containerDigest = ContainerDigest(container);
    rsa_.extraData.clearRecords.assign(view.clearExtra.begin(), view.clearExtra.end());
    rsa_.extraData.encryptedRecords = body.extraRecords;
    *out = std::move(result);
    return scope.Return(kOk);
  } catch (...) {
    return scope.Return(ToControllerStatus(StatusOfCurrentException()));
  }
}

int CVXPad::RSAExtractExtraData(std::vector<uint8_t>* out, std::span<const uint8_t> container) {
  constexpr std::string_view kName = "CVXPad::RSAExtractExtraData()";
  LogScope scope(*this, kName);
  if (!out || container.empty()) return scope.Return(kCtlNullPointer);
  try {
    sigdata::SignDataContents contents;
    if (int rc = sigdata::ParseSignData(container, contents, [&](const std::string& line) { LogText(kName, line); });
        rc != 0)
      return scope.Return(ToControllerStatus(rc));
    if (contents.header.format != sigdata::kSignDataFormat11) return scope.Return(kCtlNoBioData);
    sigdata::BioBlockView view;
    if (sigdata::ReadBioBlock(contents.block, &view) != 0 || sigdata::ReadExtraRecords(view.clearExtra) != 0)
      return scope.Return(kCtlInvalidArgument);
    // The decrypted records are included only when the last successful RSADecryptSignData saw a
    // byte-identical container. Otherwise that section is empty, with length 0.
    const bool decrypted = !rsa_.extraData.containerDigest.empty() &&
                           rsa_.extraData.containerDigest == ContainerDigest(container);
    const std::vector<uint8_t> none;
    const std::vector<uint8_t>& secret = decrypted ? rsa_.extraData.encryptedRecords : none;
    // u32 length and the clear records, u32 length and the decrypted ones.
    std::vector<uint8_t> result(8 + view.clearExtra.size() + secret.size());
    // Clear records of 10 bytes and no decrypted ones give 18 bytes: the length 10, the 10 bytes,
    // then the length 0.
    sigdata::PutLe32(result.data(), static_cast<uint32_t>(view.clearExtra.size()));
    std::copy(view.clearExtra.begin(), view.clearExtra.end(), result.begin() + 4);
    // Offset of the second length word, just past the first word and the clear records.
    const size_t at = 4 + view.clearExtra.size();
    sigdata::PutLe32(result.data() + at, static_cast<uint32_t>(secret.size()));
    std::copy(secret.begin(), secret.end(), result.begin() + at + 4);
    *out = std::move(result);
    return scope.Return(kOk);
  } catch (...) {
    return scope.Return(ToControllerStatus(StatusOfCurrentException()));
  }
}

}  // namespace vx::controller
