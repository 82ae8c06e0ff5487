// The pad cryptography's host-side helpers with real OpenSSL objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_log.h"
#include "commands/crypto/calc_hash.h"
#include "commands/crypto/cert_chain.h"
#include "commands/crypto/pad_crypto.h"
#include "commands/crypto/sign_message.h"
#include "commands/crypto/signing_context.h"
#include "crypto/bio_block_encoder.h"
#include "crypto/crypto_fixture.h"
#include "link/pad_desk.h"
#include "platform/crypto/chain.h"
#include "platform/crypto/key_store.h"
#include "platform/hash.h"

namespace crypto = vx::platform::crypto;
using namespace vx::commands;
using vxtest::ReadFile;
using vxtest::WriteFile;

namespace {

std::vector<std::string> g_lines;
// Collects every command log line while a LogCapture is alive.
void Capture(std::string_view line) { g_lines.emplace_back(line); }

// Clears the collected lines and installs the sink on construction, and removes the sink on
// destruction. All instances share g_lines, so only one should exist at a time.
struct LogCapture {
  LogCapture() {
    g_lines.clear();
    SetCommandLogSink(&Capture);
  }
  ~LogCapture() { SetCommandLogSink(nullptr); }
  bool Has(const std::string& text) const {
    for (const auto& l : g_lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

// Writes two lowercase hex digits per byte, high nibble first.
std::string Hex(const std::vector<uint8_t>& v) {
  std::string s;
  for (uint8_t b : v) {
    s += "0123456789abcdef"[b >> 4];
    s += "0123456789abcdef"[b & 15];
  }
  return s;
}

}  // namespace

TEST(CalcHash, DigestsOfTheThreeAlgorithmsAndTheRefusals) {
  LogCapture log;
  const std::string abc = "abc";
  const auto* data = reinterpret_cast<const uint8_t*>(abc.data());
  struct Case {
    int algorithm;
    std::string digest;
  } cases[] = {
      {1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {2, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {3,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    // Algorithms 1, 2 and 3 give 20-, 32- and 64-byte digests of the three bytes.
    ASSERT_EQ(CalcHash(c.algorithm, data, 3, &out), 0) << c.algorithm;
    EXPECT_EQ(Hex(out), c.digest) << c.algorithm;
  }
  // out holds one marker byte, to show that refused calls leave it untouched.
  std::vector<uint8_t> out = {9};
  for (int algorithm : {0, 4, -1}) {
    g_lines.clear();
    EXPECT_EQ(CalcHash(algorithm, data, 3, &out), -3) << algorithm;
    EXPECT_TRUE(log.Has("CalcHash() returns -3 because hashalg = " + std::to_string(algorithm)));
    // These algorithms are refused before any hash object is created, as the absent log line
    // shows.
    EXPECT_FALSE(log.Has("CryptCreateHash")) << "no hash object is made for algorithm " << algorithm;
  }
  EXPECT_EQ(out, std::vector<uint8_t>{9}) << "a refused call leaves the output alone";
  // Null data or a null output gives -1. Data of zero length gives -3.
  EXPECT_EQ(CalcHash(2, nullptr, 3, &out), -1);
  EXPECT_EQ(CalcHash(2, data, 3, nullptr), -1);
  EXPECT_EQ(CalcHash(2, data, 0, &out), -3);
}

// A root, an intermediate and a pad certificate signed by the intermediate.
class ChainTest : public vxtest::CryptoDir {
 protected:
  // Uses the openssl command line to make a self-signed root with CA extensions, an intermediate
  // signed by the root, and a pad certificate signed by the intermediate. Only the root is copied
  // into the trust directory.
  void SetUp() override {
    CryptoDir::SetUp();
    // ca.ext gives the intermediate the CA and certificate-signing extensions that the root gets
    // through -addext.
    WriteFile(dir_ / "ca.ext", Bytes("basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"));
    ASSERT_EQ(OpenSsl("req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -subj /CN=TestRoot "
                      "-days 30 -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign"),
              0)
        << OpenSslOutput();
    ASSERT_EQ(OpenSsl("req -newkey rsa:2048 -nodes -keyout inter.key -out inter.csr -subj /CN=TestIntermediate"), 0);
    ASSERT_EQ(OpenSsl("x509 -req -in inter.csr -CA root.pem -CAkey root.key -CAcreateserial -days 30 "
                      "-extfile ca.ext -outform DER -out inter.der"),
              0)
        << OpenSslOutput();
    ASSERT_EQ(OpenSsl("x509 -inform DER -in inter.der -out inter.pem"), 0);
    ASSERT_EQ(OpenSsl("req -newkey rsa:2048 -nodes -keyout pad.key -out pad.csr -subj /O=Tolvarin/CN=Pad4711"), 0);
    ASSERT_EQ(OpenSsl("x509 -req -in pad.csr -CA inter.pem -CAkey inter.key -CAcreateserial -days 30 "
                      "-outform DER -out pad.der"),
              0)
        << OpenSslOutput();
    ASSERT_EQ(OpenSsl("x509 -inform DER -in pad.der -out pad.pem"), 0);
    std::filesystem::create_directory(dir_ / "trust");
    std::filesystem::copy_file(dir_ / "root.pem", dir_ / "trust" / "root.pem");
    // rehash creates the subject-hash links by which a hashed trust directory is searched.
    ASSERT_EQ(OpenSsl("rehash trust"), 0) << OpenSslOutput();
    padCert_ = ReadFile(dir_ / "pad.der");
    intermediate_ = ReadFile(dir_ / "inter.der");
    SetTrustDirectory((dir_ / "trust").string());
  }
  void TearDown() override {
    // Restores the system trust directory before the temporary one is removed.
    SetTrustDirectory(crypto::kSystemTrustDirectory);
    CryptoDir::TearDown();
  }
  static std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
  std::vector<uint8_t> padCert_, intermediate_;
  PadDesk pad_;
};

TEST_F(ChainTest, WithoutItsRootTheChainIsPartialAndRefusedOnlyWhenChecking) {
  SetTrustDirectory("");  // nothing trusted: the root cannot be found
  ASSERT_EQ(CreateCertChain(&pad_, padCert_.data(), static_cast<uint32_t>(padCert_.size()),
                            std::vector<std::vector<uint8_t>>{intermediate_}),
            0);
  ASSERT_TRUE(CryptoOf(&pad_)->chain);
  // The chain is still built, with kChainPartial set in its error status.
  EXPECT_NE(CryptoOf(&pad_)->chain->errorStatus & crypto::kChainPartial, 0u);
  EXPECT_EQ(CheckCertChain(&pad_), 0) << "a partial chain is no time, revocation or signature error";
  ASSERT_EQ(CreateSigningContext(&pad_), 0);
  LogCapture log;
  const std::vector<uint8_t> content = {1, 2, 3};
  SignMessageParams params;
  params.content = content;
  params.checkChain = true;
  // With checkChain set, the partial chain is refused with -44 and the status is logged. Without
  // it, signing goes ahead and leaves a PKCS#7 message.
  EXPECT_EQ(SignMessage(&pad_, params), -44);
  EXPECT_TRUE(log.Has("SignMessage() returns -44 because dwErrorStatus ="));
  params.checkChain = false;
  EXPECT_EQ(SignMessage(&pad_, params), 0);
  EXPECT_FALSE(CryptoOf(&pad_)->pkcs7.empty());
}

TEST_F(ChainTest, TrustedRootGivesTheWholeChainAndCarriesAllButTheRoot) {
  ASSERT_EQ(CreateCertChain(&pad_, padCert_.data(), static_cast<uint32_t>(padCert_.size()),
                            std::vector<std::vector<uint8_t>>{intermediate_}),
            0);
  const CertChain& chain = *CryptoOf(&pad_)->chain;
  // The three elements are the pad certificate, the intermediate and the root found in the trust
  // directory.
  ASSERT_EQ(chain.elements.size(), 3u);
  EXPECT_EQ(chain.errorStatus, 0u);
  EXPECT_EQ(chain.elements[0].Der(), padCert_);
  EXPECT_EQ(chain.elements[1].Der(), intermediate_);
  EXPECT_EQ(CheckCertChain(&pad_), 0);
  ASSERT_EQ(CreateSigningContext(&pad_), 0);
  SignMessageParams params;
  const std::vector<uint8_t> content = {4, 5, 6};
  params.content = content;
  params.checkChain = true;
  ASSERT_EQ(SignMessage(&pad_, params), 0);
  WriteFile(dir_ / "msg.der", CryptoOf(&pad_)->pkcs7);
  // openssl lists the certificates carried in the message.
  ASSERT_EQ(OpenSsl("pkcs7 -inform DER -in msg.der -print_certs"), 0);
  const std::string certs = OpenSslOutput();
  EXPECT_NE(certs.find("CN = Pad4711"), std::string::npos) << certs;
  EXPECT_NE(certs.find("CN = TestIntermediate"), std::string::npos) << certs;
  EXPECT_EQ(certs.find("subject=CN = TestRoot"), std::string::npos) << "the root is not carried\n" << certs;
}

TEST_F(ChainTest, TrustErrorsMapToCodesAndTheCallbackDecides) {
  auto key = crypto::RsaKey::Generate(1024);
  // Expired: not time valid.
  auto expired = vxtest::SelfSigned(*key, "Old", time(nullptr) - 7200, time(nullptr) - 3600).Der();
  ASSERT_EQ(CreateCertChain(&pad_, expired.data(), static_cast<uint32_t>(expired.size())), 0);
  EXPECT_EQ(CheckCertChain(&pad_), -46);
  std::vector<uint8_t> seen;
  int seenCode = 1;
  // The callback receives the code and the failing certificate's DER. Returning 0 makes
  // CheckCertChain return 0.
  EXPECT_EQ(CheckCertChain(&pad_,
                           [&](int code, const uint8_t* cert, uint32_t length) {
                             seenCode = code;
                             seen.assign(cert, cert + length);
                             return 0;
                           }),
            0);
  EXPECT_EQ(seenCode, -46);
  EXPECT_EQ(seen, expired);
  // A damaged signature, of a self-signed certificate and of one in a chain.
  auto valid = vxtest::SelfSigned(*key, "Fine").Der();
  ASSERT_EQ(CreateCertChain(&pad_, valid.data(), static_cast<uint32_t>(valid.size())), 0);
  EXPECT_EQ(CheckCertChain(&pad_), 0);
  for (std::vector<uint8_t> broken : {valid, padCert_}) {
    // Flipping one bit near the end of the DER gives -48, both for the self-signed certificate and
    // for the chain's pad certificate.
    broken[broken.size() - 5] ^= 0x01;  // inside the signature
    ASSERT_EQ(CreateCertChain(&pad_, broken.data(), static_cast<uint32_t>(broken.size()),
                              std::vector<std::vector<uint8_t>>{intermediate_}),
              0);
    EXPECT_EQ(CheckCertChain(&pad_), -48);
  }
  // Refusals.
  PadDesk fresh;
  LogCapture log;
  EXPECT_EQ(CheckCertChain(&fresh), -3);
  EXPECT_TRUE(log.Has("CheckCertChain() returns -3 because pcert1chain = NULL"));
  // A DER header with three content bytes does not parse as a certificate. Null data is -1, and
  // zero length is -3.
  const std::vector<uint8_t> junk = {0x30, 0x03, 1, 2, 3};
  EXPECT_EQ(CreateCertChain(&fresh, junk.data(), static_cast<uint32_t>(junk.size())), -3);
  EXPECT_EQ(CreateCertChain(&fresh, nullptr, 5), -1);
  EXPECT_EQ(CreateCertChain(&fresh, junk.data(), 0), -3);
}

TEST_F(ChainTest, SigningContextIsMadeOncePerKeyLengthAndKeptPrivately) {
  PadDesk other;
  EXPECT_EQ(CreateSigningContext(&other), -3) << "needs the pad's chain";
  ASSERT_EQ(CreateCertChain(&pad_, padCert_.data(), static_cast<uint32_t>(padCert_.size())), 0);
  ASSERT_EQ(CreateSigningContext(&pad_), 0);
  const SigningContext& first = *CryptoOf(&pad_)->signing;
  // The key takes the pad certificate's length, 2048 bits here. Its self-signed certificate has
  // one subject entry, the pad certificate's organisation value.
  EXPECT_EQ(first.bits, 2048);
  EXPECT_EQ(first.key.Bits(), 2048);
  ASSERT_EQ(first.certificate.Subject().size(), 1u);
  EXPECT_EQ(first.certificate.Subject()[0].value, "Tolvarin");
  EXPECT_TRUE(first.certificate.SelfSigned());
  const auto modulus = first.key.Modulus();
  const auto certDer = first.certificate.Der();
  ASSERT_EQ(CreateSigningContext(&pad_), 0);
  // The second call keeps the first context, so the certificate DER is unchanged.
  EXPECT_EQ(CryptoOf(&pad_)->signing->certificate.Der(), certDer) << "reused, not made again";
  // Another pad (or process) with a key of the same length gets the kept key.
  ASSERT_EQ(CreateCertChain(&other, padCert_.data(), static_cast<uint32_t>(padCert_.size())), 0);
  ASSERT_EQ(CreateSigningContext(&other), 0);
  // A second descriptor with the same key length loads the stored key, so the modulus matches.
  EXPECT_EQ(CryptoOf(&other)->signing->key.Modulus(), modulus);
  // A pad certificate of another length gets a key of that length.
  auto small = crypto::RsaKey::Generate(1024);
  auto smallCert = vxtest::SelfSigned(*small, "Small").Der();
  ASSERT_EQ(CreateCertChain(&pad_, smallCert.data(), static_cast<uint32_t>(smallCert.size())), 0);
  ASSERT_EQ(CreateSigningContext(&pad_), 0);
  // A 1024-bit pad certificate gets a 1024-bit key.
  EXPECT_EQ(CryptoOf(&pad_)->signing->key.Bits(), 1024);
  // The store: a directory of the user's only, files readable by the user only.
  const auto store = crypto::KeyStore::ForUser().Directory();
  // The store lies under XDG_DATA_HOME, which CryptoDir points into the test directory.
  EXPECT_EQ(store, dir_ / "data" / "vxpad" / "keys");
  struct stat st {};
  ASSERT_EQ(stat(store.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(store)) {
    ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
    ++files;
  }
  // One key file per length: 2048 and 1024 bits here.
  EXPECT_EQ(files, 2) << "one key per length";
}

// The pad's part played by the test: it holds the pad key and signs what
// the message's signature covers.
TEST_F(ChainTest, Pkcs7SignedByThePadVerifiesAgainstThePadCertificate) {
  // The pad's private key that openssl wrote in SetUp.
  auto padKey = crypto::RsaKey::FromPrivateKey(ReadFile(dir_ / "pad.key"));
  ASSERT_TRUE(padKey);
  const std::string text = "Der Vertrag, wie er auf dem Pad stand.";
  const std::vector<uint8_t> content(text.begin(), text.end());
  WriteFile(dir_ / "content.bin", content);
  struct Case {
    int hashAlgorithm;
    crypto::DigestAlgorithm digest;
    bool checkChain;
    std::string verify;
  } cases[] = {
      {2, crypto::DigestAlgorithm::kSha256, true, "-CAfile root.pem"},
      {1, crypto::DigestAlgorithm::kSha1, true, "-CAfile root.pem"},
      // Without chain checking the message carries the stand-in; the
      // signature is checked with the pad's own certificate.
      {3, crypto::DigestAlgorithm::kSha512, false, "-noverify -certfile pad.pem -nointern"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hashAlgorithm);
    ASSERT_EQ(CreateCertChain(&pad_, padCert_.data(), static_cast<uint32_t>(padCert_.size()),
                              std::vector<std::vector<uint8_t>>{intermediate_}),
              0);
    SignMessageParams params;
    params.hashAlgorithm = c.hashAlgorithm;
    params.checkChain = c.checkChain;
    params.content = content;
    // CreatePkcs7 builds the message without the pad's signature. GetAuthenticatedAttributes then
    // returns the DER that the pad must sign.
    ASSERT_EQ(CreatePkcs7(&pad_, params), 0);
    std::vector<uint8_t> attributes;
    ASSERT_EQ(GetAuthenticatedAttributes(&pad_, &attributes), 0);
    ASSERT_FALSE(attributes.empty());
    // The attributes are hashed with the SET OF tag 0x31, as CMS signing requires, not with the
    // implicit tag they carry in the message.
    EXPECT_EQ(attributes[0], 0x31) << "signed as a SET OF";
    // The digest uses the same algorithm number as the message.
    const std::vector<uint8_t> digest = vxtest::Digest(c.hashAlgorithm, attributes.data(), attributes.size());
    std::vector<uint8_t> signature;
    // Before the pad's signature is in, the message does not verify.
    std::vector<uint8_t> message;
    ASSERT_EQ(CreateSignedMessage(&pad_, &message), 0);
    WriteFile(dir_ / "unsigned.der", message);
    // Before the pad signature is written, cms -verify must fail.
    EXPECT_NE(OpenSsl("cms -verify -inform DER -in unsigned.der -content content.bin -purpose any -out /dev/null " +
                      c.verify),
              0);
    // The test signs the digest with the pad key, as the pad would. WriteSignature puts the
    // signature into the message.
    ASSERT_TRUE(padKey->SignDigest(c.digest, digest, &signature));
    ASSERT_EQ(WriteSignature(&pad_, signature), 0);
    ASSERT_EQ(CreateSignedMessage(&pad_, &message), 0);
    WriteFile(dir_ / "signed.der", message);
    EXPECT_EQ(OpenSsl("cms -verify -inform DER -in signed.der -content content.bin -purpose any -out /dev/null " +
                      c.verify),
              0)
        << OpenSslOutput();
    ASSERT_EQ(OpenSsl("asn1parse -inform DER -in signed.der"), 0);
    const std::string oid = HashAlgorithmOid(c.hashAlgorithm);
    const std::string names[] = {"", "sha1", "sha256", "sha512"};
    // names is indexed by algorithm number 1 to 3, giving openssl's short name for the digest.
    EXPECT_NE(OpenSslOutput().find(":" + names[c.hashAlgorithm]), std::string::npos) << oid;
  }
  // Algorithm 4 has no OID, and SignMessage refuses it with -3.
  EXPECT_EQ(HashAlgorithmOid(4), nullptr);
  SignMessageParams bad;
  bad.hashAlgorithm = 4;
  EXPECT_EQ(SignMessage(&pad_, bad), -3);
}

TEST(CheckCertChain, TrustBitsTakePrecedenceInOrder) {
  struct Case {
    uint32_t bits;
    int code;
  } cases[] = {
      {0, 0},
      {crypto::kChainUntrustedRoot | crypto::kChainPartial, 0},  // neither is a validity error
      {crypto::kChainBadSignature, -48},
      {crypto::kChainRevoked | crypto::kChainBadSignature, -47},
      {crypto::kChainNotTimeValid | crypto::kChainRevoked | crypto::kChainBadSignature, -46},
  };
  for (const auto& c : cases) {
    PadDesk pad;
    // Builds a chain with no elements and only the given error bits.
    CryptoOf(&pad)->chain = CertChain{{}, c.bits};
    EXPECT_EQ(CheckCertChain(&pad), c.code) << c.bits;
    // Without elements the callback is not asked.
    bool asked = false;
    EXPECT_EQ(CheckCertChain(&pad,
                             [&](int, const uint8_t*, uint32_t) {
                               asked = true;
                               return 0;
                             }),
              c.code);
    // With no elements there is no certificate to pass, so the callback is skipped and the code
    // stands.
    EXPECT_FALSE(asked);
  }
}
