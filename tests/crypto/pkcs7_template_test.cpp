// CreatePkcs7FromTemplate: the shape checks, and a message whose signature
// the pad makes over the content's hash.
#include <gtest/gtest.h>

#include "commands/command_log.h"
#include "commands/crypto/pad_crypto.h"
#include "commands/crypto/sign_message.h"
#include "crypto/crypto_fixture.h"
#include "link/pad_desk.h"
#include "platform/hash.h"

namespace crypto = vx::platform::crypto;
using namespace vx::commands;
using vxtest::ReadFile;
using vxtest::WriteFile;

namespace {

// Tests CreatePkcs7FromTemplate by capturing the command log into g_lines through Capture and
// checking both the return code and the logged reason. CertificateOfLength builds self-signed
// certificates of an exact DER length, so each test can feed the template a certificate of the
// size it needs. The last test acts as the pad: it signs the SHA-256 digest of some content with
// the certificate's key, passes the signature back through WriteSignature and CreateSignedMessage,
// and has OpenSSL verify the resulting CMS message against the detached content.
std::vector<std::string> g_lines;
void Capture(std::string_view line) { g_lines.emplace_back(line); }

// A self-signed certificate of exactly `length` bytes (the common name's
// and the serial number's lengths are varied until it fits); empty when
// none fits.
std::vector<uint8_t> CertificateOfLength(const crypto::RsaKey& key, size_t length) {
  crypto::SelfSignedRequest request;
  request.notBefore = 1700000000;
  request.notAfter = 1900000000;
  // Serial lengths run from 1 to 20 bytes and, for each, common names from 1 to 64 characters, so
  // the search stops at the first pair whose DER hits `length` exactly.
  for (size_t serial = 1; serial <= 20; ++serial) {
    request.serial.assign(serial, 0x11);
    for (size_t n = 1; n <= 64; ++n) {
      request.commonName.assign(n, 'P');
      auto cert = crypto::Certificate::CreateSelfSigned(key, request);
      // A failed creation or a DER already longer than `length` ends the inner loop, and the next
      // serial length is tried with a one-character name again.
      if (!cert) break;
      const auto der = cert->Der();
      if (der.size() == length) return der;
      if (der.size() > length) break;
    }
  }
  return {};
}

}  // namespace

// The fixture provides dir_ and the OpenSsl helpers that the last test uses.
class Pkcs7TemplateTest : public vxtest::CryptoDir {};

TEST_F(Pkcs7TemplateTest, ShapeChecksRefuseWithTheirLogLines) {
  auto key = crypto::RsaKey::Generate(2048);
  ASSERT_TRUE(key);
  const auto cert = CertificateOfLength(*key, 781);
  ASSERT_EQ(cert.size(), 781u);
  const auto len = static_cast<uint32_t>(cert.size());
  PadDesk pad;
  pad.info.modelnumber = 21;
  // The sink stays set for the whole case loop and is reset before the final check, so no later
  // test writes into g_lines.
  SetCommandLogSink(&Capture);
  // Each case changes one input against the accepted 2048-bit, hash 2, 781-byte combination and
  // names the log line expected for that refusal. For example, 1024 bits with the same 781-byte
  // certificate is refused on certlen, not keylen.
  struct Case {
    uint32_t model;
    int bits;
    int hash;
    uint32_t length;
    std::string line;
  } cases[] = {
      {21, 1536, 2, len, "CreatePkcs7FromTemplate() returns -3 because keylen = 1536"},
      {21, 1024, 2, len, "CreatePkcs7FromTemplate() returns -3 because certlen = 781"},
      {21, 2048, 2, len - 1, "CreatePkcs7FromTemplate() returns -3 because certlen = 780"},
      {21, 2048, 4, len, "CreatePkcs7FromTemplate() returns -3 because hashalg = 4"},
      {7, 2048, 2, len, "CreatePkcs7FromTemplate() returns -3 because modelnumber = 7"},
      {5, 2048, 2, len, "CreatePkcs7FromTemplate() returns -3 because certlen = 781"},  // Quil lengths differ
  };
  for (const auto& c : cases) {
    // The lines are cleared for each case, so a match can only come from this call.
    g_lines.clear();
    pad.info.modelnumber = c.model;
    EXPECT_EQ(CreatePkcs7FromTemplate(&pad, c.bits, c.hash, cert.data(), c.length), -3) << c.line;
    bool found = false;
    // A substring match is used, so the expected text may appear anywhere inside a longer log
    // line.
    for (const auto& l : g_lines) found |= l.find(c.line) != std::string::npos;
    EXPECT_TRUE(found) << c.line;
  }
  SetCommandLogSink(nullptr);
  // None of the refused calls leaves a PKCS#7 template in the pad's crypto state.
  EXPECT_TRUE(CryptoOf(&pad)->pkcs7.empty());
}

TEST_F(Pkcs7TemplateTest, QuilCertificatesNeedTheirLayout) {
  auto key = crypto::RsaKey::Generate(1024);
  ASSERT_TRUE(key);
  std::vector<uint8_t> cert = CertificateOfLength(*key, 518);
  ASSERT_EQ(cert.size(), 518u);
  PadDesk pad;
  pad.info.modelnumber = 6;
  // A 518-byte certificate with a 1024-bit key passes the length check for model 6, but its bytes
  // do not have the layout this model requires.
  EXPECT_EQ(CreatePkcs7FromTemplate(&pad, 1024, 2, cert.data(), 518), -3)
      << "no organisation or common name where the Quil has it";
  // The same length with the common-name attribute where the Quil puts it
  // (the bytes are only looked at, the certificate is not parsed then).
  const uint8_t cn[] = {0x06, 0x03, 0x55, 0x04, 0x03, 0x13, 0x22};
  // The seven bytes are written at offset 168 in place, so the length stays 518. The test checks
  // only that the return code is no longer -3.
  std::copy(std::begin(cn), std::end(cn), cert.begin() + 168);
  EXPECT_NE(CreatePkcs7FromTemplate(&pad, 1024, 2, cert.data(), 518), -3) << "layout accepted";
}

TEST_F(Pkcs7TemplateTest, PadSignatureOverTheContentHashVerifies) {
  auto padKey = crypto::RsaKey::Generate(2048);
  ASSERT_TRUE(padKey);
  const auto cert = CertificateOfLength(*padKey, 781);
  ASSERT_EQ(cert.size(), 781u);
  PadDesk pad;
  // Model 33 with 2048 bits, hash 2 and 781 bytes is the combination the template accepts here, so
  // the call must return 0.
  pad.info.modelnumber = 33;
  ASSERT_EQ(CreatePkcs7FromTemplate(&pad, 2048, 2, cert.data(), 781), 0);
  // The vector starts out non-empty so that the empty check below proves
  // GetAuthenticatedAttributes cleared it.
  std::vector<uint8_t> attributes = {1};
  ASSERT_EQ(GetAuthenticatedAttributes(&pad, &attributes), 0);
  EXPECT_TRUE(attributes.empty()) << "the template form signs the content's hash itself";
  const std::string text = "Hash eines Dokuments";
  const std::vector<uint8_t> content(text.begin(), text.end());
  auto hash = vx::platform::Hash::Create(vx::platform::HashAlgorithm::kSha256);
  std::vector<uint8_t> digest, signature, message;
  // The pad's side is simulated here: the content is hashed with SHA-256 and signed with the key
  // inside the certificate.
  ASSERT_TRUE(hash->Update(content.data(), content.size()) && hash->Value(&digest));
  ASSERT_TRUE(padKey->SignDigest(crypto::DigestAlgorithm::kSha256, digest, &signature));
  ASSERT_EQ(WriteSignature(&pad, signature), 0);
  ASSERT_EQ(CreateSignedMessage(&pad, &message), 0);
  WriteFile(dir_ / "m.der", message);
  WriteFile(dir_ / "content.bin", content);
  WriteFile(dir_ / "pad.der", cert);
  // OpenSSL receives the pad certificate in PEM form as the trusted CA. This works because the
  // certificate is self-signed.
  ASSERT_EQ(OpenSsl("x509 -inform DER -in pad.der -out pad.pem"), 0);
  // The content is passed separately with -content, so the message is expected to be detached.
  // `-purpose any` keeps OpenSSL's key-usage checks from failing the self-signed certificate.
  EXPECT_EQ(
      OpenSsl("cms -verify -inform DER -in m.der -content content.bin -CAfile pad.pem -purpose any -out /dev/null"), 0)
      << OpenSslOutput();
}
