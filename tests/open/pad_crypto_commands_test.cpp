// The pad cryptography's dispatcher and its number objects on simulated RSA
// pads whose wire traffic the tests see (and may change).
#include <algorithm>
#include <cstring>

#include "commands/crypto/crypto_commands.h"
#include "commands/sensor/sensor_commands.h"
#include "crypto_state.h"
#include "open_fixture.h"
#include "platform/crypto/rsa_key.h"
#include "sensorcmd/sign_fixture.h"

namespace vx::open::test {
namespace {

using commands::APIRSAEncrypt;
using commands::RsaCall;
namespace rsafn = commands::rsafn;

class PadCryptoTest : public OpenTest {
 protected:
  static vxsim::PadConfig RsaFaxon() {
    vxsim::PadConfig cfg = Config(22, 1, 40);
    cfg.rsa = true;
    return cfg;
  }
  ProxyPad& Start(const vxsim::PadConfig& cfg, ProxyPad::Rewrite rewrite = nullptr, bool open = true) {
    proxy_.reset();
    proxy_ = std::make_unique<ProxyPad>(cfg, std::move(rewrite));
    ::setenv("VXPAD_SERIALCOMM", ("COM9=" + proxy_->path()).c_str(), 1);
    EXPECT_EQ(EnumerateCom({u"COM9"}), 0);
    if (open) {
      const core::OpenPadParamsV4 params = Params(2);
      EXPECT_EQ(core::APIOpenPad(0, &params), 0);
    }
    return *proxy_;
  }
  void TearDown() override {
    OpenTest::TearDown();
    proxy_.reset();
  }
  // Runs `code` and hands back what the pad returned.
  static int Run(int code, std::vector<uint8_t>* out, RsaCall call = {}) {
    call.out = out;
    return APIRSAEncrypt(0, code, &call);
  }
  static uint32_t Word(const std::vector<uint8_t>& b, size_t at = 0) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
  }
  std::unique_ptr<ProxyPad> proxy_;
};

// Unknown pad -8, closed -5, every code but 19 -12 while the pad records,
// codes outside 1..32 -3 (and 27, which has no function).
TEST_F(PadCryptoTest, ChecksBeforeDispatching) {
  Start(RsaFaxon(), nullptr, false);
  std::vector<uint8_t> out;
  EXPECT_EQ(APIRSAEncrypt(7, rsafn::kSigningKeyLength, nullptr), -8);
  EXPECT_EQ(Run(rsafn::kSigningKeyLength, &out), -5);
  const core::OpenPadParamsV4 params = Params(2);
  ASSERT_EQ(core::APIOpenPad(0, &params), 0);
  for (int code : {0, 33, -1, 27}) EXPECT_EQ(Run(code, &out), -3) << code;
  commands::RECT whole{0, 0, 1280, 800};
  ASSERT_EQ(commands::APISetSignatureWindow(0, &whole, 0), 0);
  ASSERT_EQ(commands::APIStartRead(0, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(Run(rsafn::kSigningKeyLength, &out), -12);
  EXPECT_EQ(Run(33, &out), -12) << "reading is checked before the range";
  RsaCall leave;
  leave.value[0] = commands::csfn::kLeave;
  EXPECT_EQ(Run(rsafn::kContentSigning, &out, leave), 0) << "19 works while reading";
  ASSERT_EQ(commands::APIStopRead(0), 0);
  EXPECT_EQ(Run(rsafn::kSigningKeyLength, &out), 0);
}

// Numbers move in 48-byte chunks (0xA8 object, offset, count), each echoed by
// 0x98; the key read back is the pad's. A missing key is -28.
TEST_F(PadCryptoTest, NumbersAreReadInChunks) {
  ProxyPad& pad = Start(RsaFaxon());
  std::vector<uint8_t> out;
  ASSERT_EQ(Run(rsafn::kSigningKeyLength, &out), 0);
  EXPECT_EQ(Word(out), 2048u);
  const size_t before = pad.Received(0xA8).size();
  ASSERT_EQ(Run(rsafn::kReadSigningKey, &out), 0);
  ASSERT_EQ(out.size(), 512u);
  vxsim::Bytes modulus, exponent;
  pad.sim().WithState([&](vxsim::PadState& st) {
    modulus = vxsim::ModulusLe(st.crypto->signingKey.get(), 256);
    exponent = vxsim::ExponentLe(st.crypto->signingKey.get(), 256);
  });
  EXPECT_TRUE(std::equal(modulus.begin(), modulus.end(), out.begin()));
  EXPECT_TRUE(std::equal(exponent.begin(), exponent.end(), out.begin() + 256));
  const auto requests = pad.Received(0xA8);
  ASSERT_EQ(requests.size() - before, 12u) << "two numbers of 256 bytes: 5 x 48 + 16 each";
  // The exponent first (object 2), then the modulus (object 1).
  const std::vector<uint8_t>& first = requests[before];
  ASSERT_EQ(first.size(), 13u);
  EXPECT_EQ(first[1], 2);
  EXPECT_EQ(first[9], 48);
  const std::vector<uint8_t>& last = requests.back();
  EXPECT_EQ(last[1], 1);
  EXPECT_EQ(last[5] | last[6] << 8, 240);
  EXPECT_EQ(last[9], 16);

  EXPECT_EQ(Run(rsafn::kEncryptionKeyLength, &out), -28) << "no encryption key";
  EXPECT_EQ(Run(rsafn::kReadEncryptionId, &out), -28);
}

// An answer of another type is -20 with its log line; so is an echo that
// names another offset.
TEST_F(PadCryptoTest, WrongAnswersAreProtocolErrors) {
  enum class Change { kNone, kType, kOffset } change = Change::kNone;
  Start(RsaFaxon(), [&](const ProxyPad::Msg& in, std::vector<ProxyPad::Msg>& replies) {
    if (in.empty() || in[0] != 0xA8 || replies.empty()) return;
    if (change == Change::kType) replies[0][0] = 0x91;
    if (change == Change::kOffset && replies[0].size() > 5) replies[0][5] ^= 1;
  });
  std::vector<uint8_t> out;
  commands::test::LogCapture log;
  change = Change::kType;
  EXPECT_EQ(Run(rsafn::kSigningKeyLength, &out), -20);
  EXPECT_TRUE(log.Has("TolvarinAPICrypto: RSAReadKeyLen() returns DAZIZE_APIERROR_PROTOCOL because msg[DAZIZEMSG_TYP] = 0x91"));
  change = Change::kOffset;
  EXPECT_EQ(Run(rsafn::kSigningKeyLength, &out), -20);
  change = Change::kNone;
  EXPECT_EQ(Run(rsafn::kSigningKeyLength, &out), 0);
}

// A hash signed under the pad's key: object 35 announces object 19, whose
// 64 bytes go in AES blocks (never the clear hash), and the signature the
// pad leaves in object 23 checks against the pad's public key.
TEST_F(PadCryptoTest, GivenHashIsWrittenEncryptedAndSigned) {
  ProxyPad& pad = Start(RsaFaxon());
  std::vector<uint8_t> hash(32);
  for (size_t i = 0; i < hash.size(); ++i) hash[i] = static_cast<uint8_t>(0xC0 + i);
  RsaCall call;
  call.value[0] = 2;  // SHA-256
  call.in = hash.data();
  call.inSize = hash.size();
  const size_t before = pad.Received(0xA8).size();
  std::vector<uint8_t> signature;
  ASSERT_EQ(Run(rsafn::kSignGivenHash, &signature, call), 0);
  ASSERT_EQ(signature.size(), 256u);

  const auto sent = pad.Received(0xA8);
  std::vector<std::vector<uint8_t>> writes;
  size_t announce = 0;
  for (size_t i = before; i < sent.size(); ++i) {
    if (sent[i].size() == 5 && sent[i][1] == 35) announce = i;
    if (sent[i].size() > 13 && sent[i][1] == 19) {
      EXPECT_GT(i, announce) << "object 35 comes first";
      writes.push_back(sent[i]);
    }
  }
  ASSERT_FALSE(writes.empty());
  EXPECT_NE(announce, 0u);
  for (const auto& w : writes) {
    EXPECT_EQ(w[9] % 16, 0) << "whole AES blocks";
    EXPECT_EQ(std::search(w.begin(), w.end(), hash.begin(), hash.begin() + 8), w.end()) << "no clear hash";
  }

  std::vector<uint8_t> key;
  ASSERT_EQ(Run(rsafn::kReadSigningKey, &key), 0);
  std::vector<uint8_t> n(key.begin(), key.begin() + 256), e(key.begin() + 256, key.end());
  std::reverse(n.begin(), n.end());
  std::reverse(e.begin(), e.end());
  std::reverse(signature.begin(), signature.end());
  auto publicKey = platform::crypto::RsaKey::FromPublicNumbers(n, e);
  ASSERT_TRUE(publicKey);
  EXPECT_TRUE(publicKey->VerifyDigest(platform::crypto::DigestAlgorithm::kSha256, hash, signature));
  hash[0] ^= 1;
  EXPECT_FALSE(publicKey->VerifyDigest(platform::crypto::DigestAlgorithm::kSha256, hash, signature));
}

}  // namespace
}  // namespace vx::open::test
