// The RSA functions against simulated RSA pads: the document hash signed by
// the pad, the pad's signing key and certificate, the encryption key's
// identification and the sign password.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <array>
#include <filesystem>
#include <iterator>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/pad_list.h"
#include "crypto_state.h"
#include "link/pad_desk.h"
#include "pen_script.h"
#include "signature_capture/capture_fixture.h"

namespace rsapadtest {
namespace {

using capturetest::PointEvents;

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using Cert = std::unique_ptr<X509, X509Free>;

Cert ParseDer(const std::vector<uint8_t>& der) {
  const unsigned char* p = der.data();
  return Cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

// PKCS#1 v1.5 check of a SHA-256 digest with the certificate's key.
bool Verifies(X509* cert, const std::vector<uint8_t>& digest, const std::vector<uint8_t>& signature) {
  EVP_PKEY* key = X509_get0_pubkey(cert);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  bool ok = ctx && EVP_PKEY_verify_init(ctx) == 1 && EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256()) == 1 &&
            EVP_PKEY_verify(ctx, signature.data(), signature.size(), digest.data(), digest.size()) == 1;
  EVP_PKEY_CTX_free(ctx);
  return ok;
}

vxsim::PenScript Stroke() {
  vxsim::PenScript s;
  for (int i = 0; i < 25; ++i) s.points.push_back(vxsim::PenPoint{i * 2.0, 300.0 + 9 * i, 400.0 + 2 * i, 0.5});
  s.points.push_back(vxsim::PenPoint{50.0, 525.0, 450.0, 0});
  return s;
}

// Runs a shell command and returns its standard output.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* f = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
    ::pclose(f);
  }
  return out;
}

class RsaPadTest : public capturetest::CaptureTest {
 protected:
  vxsim::Pad& OpenRsa(bool bigKeys = false, bool encryptionKey = false) {
    vxsim::PadConfig cfg = Config(22, 1, 40);
    cfg.penTimeScale = 0;
    cfg.rsa = true;
    cfg.rsa4096 = bigKeys;
    cfg.encryptionKey = encryptionKey;
    vxsim::Pad& sim = AddSim(cfg, 7);
    EXPECT_EQ(VXDeviceSetComPort(u"7"), 1);
    EXPECT_EQ(VXDeviceGetCount(), 1);
    VXControlSetCallback(&PointEvents::Callback, &events_);
    EXPECT_EQ(VXDeviceOpen(0, 1), 0);
    return sim;
  }

  // Signs the stroke; the confirmed count.
  int SignStroke(vxsim::Pad& sim, const std::function<void()>& beforeConfirm = nullptr) {
    EXPECT_EQ(VXSignatureStart(), 0);
    sim.PlayPen(Stroke());
    EXPECT_TRUE(sim.WaitPenIdle(30000));
    if (beforeConfirm) beforeConfirm();
    return VXSignatureConfirm();
  }

  static std::vector<uint8_t> Certificate(int options = 0) {
    int size = 0;
    EXPECT_EQ(VXRSASaveSigningCertAsStream(nullptr, &size, options), 0);
    std::vector<uint8_t> der(static_cast<size_t>(size));
    EXPECT_EQ(VXRSASaveSigningCertAsStream(der.data(), &size, options), 0);
    return der;
  }

  static std::vector<uint8_t> Sign(int expected = 0) {
    int size = 0;
    const int first = VXRSASign(nullptr, &size, 1, 0, 0);
    EXPECT_EQ(first, expected);
    if (first != 0) return {};
    std::vector<uint8_t> signature(static_cast<size_t>(size));
    EXPECT_EQ(VXRSASign(signature.data(), &size, 1, 0, 0), 0);
    return signature;
  }
};

std::vector<uint8_t> TestHash() {
  std::vector<uint8_t> h(32);
  for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(3 * i + 1);
  return h;
}

// The hash goes to the pad with the start and the pad signs it with its key:
// the signature checks against the pad's certificate. A hash is given least
// significant byte first (options 0) or in its usual order (0x1); both give
// the same signature.
TEST_F(RsaPadTest, PadSignsTheDocumentHash) {
  vxsim::Pad& sim = OpenRsa();
  std::vector<uint8_t> hash = TestHash();
  ASSERT_EQ(VXRSASetHash(hash.data(), 32, 1, 0x1), 0);
  EXPECT_GT(SignStroke(sim), 0);
  const std::vector<uint8_t> signature = Sign();
  ASSERT_EQ(signature.size(), 256u);
  Cert cert = ParseDer(Certificate());
  ASSERT_TRUE(cert);
  EXPECT_TRUE(Verifies(cert.get(), hash, signature));

  std::vector<uint8_t> reversed(hash.rbegin(), hash.rend());
  ASSERT_EQ(VXRSASetHash(reversed.data(), 32, 1, 0), 0);
  EXPECT_GT(SignStroke(sim), 0);
  EXPECT_EQ(Sign(), signature);
  // Option 0x2 hashes the data here.
  const char data[] = "a document";
  ASSERT_EQ(VXRSASetHash(reinterpret_cast<const BYTE*>(data), 10, 1, 0x2), 0);
  EXPECT_GT(SignStroke(sim), 0);
  std::vector<uint8_t> digest(32);
  unsigned int len = 0;
  ASSERT_EQ(EVP_Digest(data, 10, digest.data(), &len, EVP_sha256(), nullptr), 1);
  EXPECT_TRUE(Verifies(cert.get(), digest, Sign()));
}

// A PKCS#7 message of the document hash, signed by the pad: openssl finds
// the pad's certificate as its signer and checks the signature with it.
TEST_F(RsaPadTest, Pkcs7MessageVerifiesAgainstThePadCertificate) {
  vxsim::Pad& sim = OpenRsa();
  std::vector<uint8_t> hash = TestHash();
  ASSERT_EQ(VXRSASetHash(hash.data(), 32, 1, 0x1), 0);
  EXPECT_GT(SignStroke(sim), 0);
  int size = 0;
  ASSERT_EQ(VXRSASign(nullptr, &size, 1, 0, 0x2), 0);
  std::vector<uint8_t> message(static_cast<size_t>(size));
  ASSERT_EQ(VXRSASign(message.data(), &size, 1, 0, 0x2), 0);

  const std::string dir = ::testing::TempDir();
  const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    return dir + "/" + name;
  };
  const std::string msg = write("sign.p7", message);
  const std::string content = write("hash.bin", hash);
  const std::string cert = write("pad.der", Certificate());
  ASSERT_EQ(Shell("openssl x509 -inform DER -in '" + cert + "' -out '" + cert + ".pem' && echo ok"), "ok\n");
  const std::string verify = "openssl cms -verify -binary -inform DER -in '" + msg + "' -content '";
  const std::string signer = "' -noverify -nointern -certfile '" + cert + ".pem' -out /dev/null 2>&1";
  EXPECT_NE(Shell(verify + content + signer).find("Verification successful"), std::string::npos)
      << Shell(verify + content + signer);
  std::vector<uint8_t> other = hash;
  other[5] ^= 1;
  const std::string otherContent = write("other.bin", other);
  EXPECT_EQ(Shell(verify + otherContent + signer).find("Verification successful"), std::string::npos);
}

// A PKCS#7 signature leaves the pad's chain, the host signing context and
// the message in the pad's record; closing the pad drops all of it.
TEST_F(RsaPadTest, ClosingDropsThePadsCryptography) {
  vxsim::Pad& sim = OpenRsa();
  std::vector<uint8_t> hash = TestHash();
  ASSERT_EQ(VXRSASetHash(hash.data(), 32, 1, 0x1), 0);
  EXPECT_GT(SignStroke(sim), 0);
  int size = 0;
  ASSERT_EQ(VXRSASign(nullptr, &size, 1, 0, 0x2), 0);
  PadDesk* pad = vx::core::GetPadDesk(0);
  ASSERT_NE(pad, nullptr);
  EXPECT_NE(pad->crypto.record, nullptr);
  ASSERT_EQ(VXDeviceClose(0), 0);
  EXPECT_EQ(pad->crypto.record, nullptr);
}

TEST_F(RsaPadTest, HashRules) {
  vxsim::Pad& sim = OpenRsa();
  std::vector<uint8_t> hash = TestHash();
  EXPECT_EQ(VXRSASetHash(hash.data(), 32, 0, 0), -3) << "SHA-1 takes 20 bytes";
  EXPECT_EQ(VXRSASetHash(hash.data(), 20, 2, 0), -3);
  EXPECT_EQ(SignStroke(sim) > 0, true);
  Sign(-90);  // no hash
  ASSERT_EQ(VXSignatureStart(), 0);
  EXPECT_EQ(VXRSASetHash(hash.data(), 32, 1, 0), -12) << "not while capturing";
  EXPECT_EQ(VXSignatureCancel(1), 0);
}

// The pad keeps its own hash of what it sent; when the library's running
// hash of the received data differs (data lost on the way), the signature
// is incomplete and is not signed.
TEST_F(RsaPadTest, LostDataIsFoundAtTheStop) {
  vxsim::Pad& sim = OpenRsa();
  std::vector<uint8_t> hash = TestHash();
  ASSERT_EQ(VXRSASetHash(hash.data(), 32, 1, 0), 0);
  EXPECT_GT(SignStroke(sim), 0);
  EXPECT_EQ(Sign().size(), 256u) << "complete data";
  ASSERT_EQ(VXRSASetHash(hash.data(), 32, 1, 0), 0);
  SignStroke(sim, [&] {
    // Something the pad sent never arrived: its record and ours differ.
    sim.WithState([](vxsim::PadState& st) { st.crypto->slotHashData.push_back(0); });
  });
  Sign(-32);
}

// Key generation: lengths the pad takes, the validity of the certificate it
// makes, and a key that stays when asked for with a negative length.
TEST_F(RsaPadTest, GeneratedCertificateValidity) {
  vxsim::Pad& sim = OpenRsa();
  auto modulus = [&] {
    vxsim::Bytes n;
    sim.WithState([&](vxsim::PadState& st) { n = vxsim::ModulusLe(st.crypto->signingKey.get(), 256); });
    return n;
  };
  EXPECT_EQ(VXRSAGenerateSigningCert(1536, 12), -3) << "only 1024 and 2048 without 4096-bit keys";
  EXPECT_EQ(VXRSAGenerateSigningCert(2048, -1), -3);
  const vxsim::Bytes before = modulus();
  ASSERT_EQ(VXRSAGenerateSigningCert(-2048, 12), 0);
  EXPECT_EQ(modulus(), before) << "the pad's own key is kept";

  const std::string file = ::testing::TempDir() + "/signing-cert.der";
  const std::u16string path(file.begin(), file.end());
  ASSERT_EQ(VXRSASaveSigningCertAsFile(path.c_str(), 0), 0);
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  const std::string dates = Shell("openssl x509 -inform DER -in '" + file + "' -noout -startdate -enddate");
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char expected[64];
  std::snprintf(expected, sizeof expected, "notAfter=%s %2d 00:00:00 %d GMT", kMonths[t.tm_mon], t.tm_mday,
                t.tm_year + 1900 + 1);
  EXPECT_NE(dates.find(expected), std::string::npos) << dates;
  std::snprintf(expected, sizeof expected, "notBefore=%s %2d 00:00:00 %d GMT", kMonths[t.tm_mon], t.tm_mday,
                t.tm_year + 1900);
  EXPECT_NE(dates.find(expected), std::string::npos) << dates;

  // 600 months end at the last day the certificate may have.
  ASSERT_EQ(VXRSAGenerateSigningCert(2048, 600), 0);
  EXPECT_NE(modulus(), before) << "a positive length makes a new key";
  ASSERT_EQ(VXRSASaveSigningCertAsFile(path.c_str(), 0), 0);
  EXPECT_NE(Shell("openssl x509 -inform DER -in '" + file + "' -noout -enddate").find("notAfter=Dec 31 00:00:00 2049 GMT"),
            std::string::npos);
}

TEST_F(RsaPadTest, BigKeyPadsTakeOtherLengths) {
  OpenRsa(true);
  ASSERT_EQ(VXRSAGenerateSigningCert(1536, 0), 0);
  std::vector<uint8_t> hash = TestHash();
  Cert cert = ParseDer(Certificate());
  ASSERT_TRUE(cert);
  EXPECT_EQ(EVP_PKEY_get_bits(X509_get0_pubkey(cert.get())), 1536);
  EXPECT_EQ(VXRSAGenerateSigningCert(1500, 0), -3);
}

TEST_F(RsaPadTest, SignPasswordLengthAndPassword) {
  OpenRsa();
  VXRSASetSignPasswordLength(4);
  EXPECT_EQ(VXRSAGetSignPasswordLength(), 4);
  EXPECT_EQ(VXRSAGenerateSigningCert(0, 0), -98) << "an even length";
  VXRSASetSignPasswordLength(33);
  EXPECT_EQ(VXRSAGenerateSigningCert(0, 0), -98);
  VXRSASetSignPasswordLength(5);
  EXPECT_EQ(VXRSAGenerateSigningCert(0, 0), 0);

  EXPECT_EQ(VXRSASetSignPassword(u"", u"1234", 11), -3);
  EXPECT_EQ(VXRSASetSignPassword(u"", u"1234", 3), 0);
  EXPECT_EQ(VXRSASetSignPassword(u"", u"5678", 3), -34) << "the old one is wrong";
  EXPECT_EQ(VXRSASetSignPassword(u"1234", u"5678", 3), 0);
  // With a sign password set, key generation needs it.
  EXPECT_EQ(VXRSAGenerateSigningCertPw(0, 0, u"1234"), -34);
  EXPECT_EQ(VXRSAGenerateSigningCertPw(0, 0, u"5678"), 0);
}

TEST_F(RsaPadTest, EncryptionKeyIdentification) {
  OpenRsa(false, true);
  int size = 0;
  ASSERT_EQ(VXRSAGetEncryptionCertId(nullptr, &size), 0);
  std::string id(static_cast<size_t>(size), '\0');
  ASSERT_EQ(VXRSAGetEncryptionCertId(reinterpret_cast<BYTE*>(id.data()), &size), 0);
  EXPECT_EQ(id, "CN=SIM recipient, SNR=01");
}

}  // namespace
}  // namespace rsapadtest

namespace rsapadtest {
namespace {

std::string Hex(const uint8_t* p, size_t n, bool upper) {
  static const char* digits[] = {"0123456789abcdef", "0123456789ABCDEF"};
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[upper][p[i] >> 4];
    s += digits[upper][p[i] & 0xF];
  }
  return s;
}

// Everything the logs of a run with passwords, the session key, key
// generation and a signature hold: no password and no AES key, neither as
// text nor as bytes.
TEST_F(RsaPadTest, NoKeyOrPasswordInTheLogs) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "rsa_pad_logs";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string d = dir.string();
  const std::u16string wide(d.begin(), d.end());
  ASSERT_EQ(VXControlSetLogDirectory(wide.c_str(), 1 | 2), 0);

  vxsim::Pad& sim = OpenRsa(false, true);
  const std::u16string passwords[] = {u"c0ffee5eed", u"5ec2e7f00d", u"0badcafe42"};
  ASSERT_EQ(VXDeviceSetPassword(u"VXPAD-DEVICE-PASSWORD-T7EKYGRAND", u"", passwords[0].c_str()), 0);
  ASSERT_EQ(VXDeviceSetPassword(u"VXPAD-SECURE-PASSWORD-JOD6RN7514", u"", passwords[1].c_str()), 0);
  ASSERT_EQ(VXRSASetSignPassword(u"", passwords[2].c_str(), 3), 0);
  ASSERT_EQ(VXRSAGenerateSigningCertPw(0, 0, passwords[2].c_str()), 0);
  std::vector<uint8_t> hash = TestHash();
  ASSERT_EQ(VXRSASetHash(hash.data(), 32, 1, 0), 0);
  EXPECT_GT(SignStroke(sim), 0);
  EXPECT_EQ(Sign().size(), 256u);
  ASSERT_EQ(VXSignatureSetSecureMode(1), 0);
  std::array<uint8_t, 32> sessionKey{};
  sim.WithState([&](vxsim::PadState& st) { sessionKey = st.crypto->sessionKey; });
  ASSERT_EQ(VXDeviceClose(0), 0);
  ASSERT_EQ(VXControlSetLogDirectory(nullptr, 0), 0);

  std::string logs;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream f(entry.path(), std::ios::binary);
    logs.append(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  ASSERT_NE(logs.find("TolvarinAPICrypto:"), std::string::npos) << "the command layer's crypto lines were logged";
  ASSERT_NE(logs.find("CVXPad::RSASign()"), std::string::npos);
  // Any 4 bytes of a secret, as hex (either case) or as bytes.
  const auto absent = [&](const uint8_t* secret, size_t n, const std::string& what) {
    for (size_t at = 0; at + 4 <= n; ++at) {
      EXPECT_EQ(logs.find(Hex(secret + at, 4, false)), std::string::npos) << what;
      EXPECT_EQ(logs.find(Hex(secret + at, 4, true)), std::string::npos) << what;
      EXPECT_EQ(logs.find(std::string(secret + at, secret + at + 4)), std::string::npos) << what;
    }
  };
  for (const std::u16string& p : passwords) {
    const std::string text(p.begin(), p.end());
    std::array<uint8_t, 5> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
    absent(bytes.data(), bytes.size(), text);
  }
  absent(sessionKey.data(), sessionKey.size(), "session key");
}

}  // namespace
}  // namespace rsapadtest
