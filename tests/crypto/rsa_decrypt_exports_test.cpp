// The host-side RSA exports through the C interface: a format-11 container
// built from the documented block layout decrypts into its points with the
// recipient's PKCS#12; wrong keys, other formats and damaged containers are
// refused; secrets stay out of the logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "VXPadLib.h"
#include "crypto/bio_block_encoder.h"
#include "crypto/crypto_fixture.h"
#include "platform/crypto/pkcs12.h"
#include "platform/utf16.h"
#include "sigdata/container/sign_data.h"

namespace crypto = vx::platform::crypto;

namespace {

// Tests the exported C calls VXRSADecryptSignData and VXRSAExtractExtraData on format-11
// containers built from a known point plan and AES key. The RsaDecrypt fixture generates a
// 2048-bit recipient key and its PKCS#12, then builds the encrypted pad block and the RSA-wrapped
// AES key once per test. Decrypt and Extract use TwoCalls, the C interface's size-query-then-fill
// pattern. Decrypt output is a format-10 container, which ExpectPoints parses. Decrypting a
// container also makes its encrypted extra records visible to a later Extract of that same
// container, so the call order matters in these tests.
template <typename Call>
int TwoCalls(Call call, std::vector<uint8_t>* out) {
  int size = 0;
  // The first call passes a null buffer and only reports the needed size. A negative code is
  // returned as is, and nothing is allocated.
  int rc = call(nullptr, &size);
  if (rc < 0) return rc;
  out->assign(static_cast<size_t>(size), 0);
  return call(out->data(), &size);
}

class RsaDecrypt : public vxtest::CryptoDir {
 protected:
  void SetUp() override {
    CryptoDir::SetUp();
    recipientKey_ = crypto::RsaKey::Generate(2048);
    ASSERT_TRUE(recipientKey_);
    auto cert = vxtest::SelfSigned(*recipientKey_, "Empfaenger");
    pkcs12_ = crypto::ExportPkcs12(*recipientKey_, cert, {}, kPassword);
    ASSERT_FALSE(pkcs12_.empty());
    // The key bytes follow 0x31*i+7, truncated to a byte: i=0 gives 7, i=1 gives 56, i=6 gives
    // 301-256=45.
    for (size_t i = 0; i < aesKey_.size(); ++i) aesKey_[i] = static_cast<uint8_t>(0x31 * i + 7);
    // Each point is {x, y, pressure, time}, in the order ExpectPoints compares against the parsed
    // records. The time jumps from 12 to 40 between the fourth and fifth point.
    plan_.points = {{1000, 2000, 0, 0}, {1010, 2004, 300, 4}, {1020, 2010, 700, 8}, {1030, 2012, 0, 12},
                    {1500, 900, 0, 40}, {1505, 905, 512, 44}};
    plan_.encryptedExtra = vxtest::ExtraRecord(42, "geheime Zusatzdaten");
    plan_.clearExtra = vxtest::ExtraRecord(1, "SN-0815");
    plan_.iv.fill(0x6B);
    block_ = vxtest::BioBlock(plan_, aesKey_);
    wrapped_ = vxtest::WrapAesKey(*recipientKey_, aesKey_);
    // RSA-PKCS#1 output equals the modulus size: 2048 bits gives 256 bytes.
    ASSERT_EQ(wrapped_.size(), 256u);
  }
  void TearDown() override {
    // The library is shut down before the fixture's own teardown. The log test also calls
    // VXControlExit itself, so a second call here must be harmless.
    VXControlExit();
    CryptoDir::TearDown();
  }
  int Decrypt(const std::vector<uint8_t>& container, const std::vector<uint8_t>& pkcs12, const char16_t* password,
              int options, std::vector<uint8_t>* out) {
    return TwoCalls(
        [&](BYTE* b, int* s) {
          return VXRSADecryptSignData(b, s, container.data(), static_cast<int>(container.size()), pkcs12.data(),
                                      static_cast<int>(pkcs12.size()), reinterpret_cast<const VXWCHAR*>(password),
                                      options);
        },
        out);
  }
  int Extract(const std::vector<uint8_t>& container, std::vector<uint8_t>* out) {
    return TwoCalls(
        [&](BYTE* b, int* s) {
          return VXRSAExtractExtraData(container.data(), static_cast<int>(container.size()), b, s);
        },
        out);
  }
  void ExpectPoints(const std::vector<uint8_t>& format10) {
    vx::sigdata::SignDataContents contents;
    ASSERT_EQ(vx::sigdata::ParseSignData(format10, contents), 0);
    EXPECT_EQ(contents.header.format, 10u);
    // The decrypted output is a format-10 container whose header has model type 121 and width 2150
    // for every case, independent of the plan.
    EXPECT_EQ(contents.header.modelType, 121);
    EXPECT_EQ(contents.header.width, 2150);
    ASSERT_EQ(contents.records.size(), plan_.points.size());
    for (size_t i = 0; i < plan_.points.size(); ++i) {
      const auto& p = plan_.points[i];
      EXPECT_EQ(contents.records[i], (vx::sigdata::RawPointRecord{p.x, p.y, p.pressure, p.time})) << i;
    }
  }

  // The narrow form protects the PKCS#12 and the UTF-16 form is given to the C interface. Both
  // must hold the same text, or every decryption would fail.
  static constexpr const char* kPassword = "Geheim-Passwort-42";
  static constexpr const char16_t* kPassword16 = u"Geheim-Passwort-42";
  std::optional<crypto::RsaKey> recipientKey_;
  std::vector<uint8_t> pkcs12_;
  std::array<uint8_t, 32> aesKey_{};
  vxtest::BioBlockPlan plan_;
  std::vector<uint8_t> block_, wrapped_;
};

TEST_F(RsaDecrypt, Format11ContainersDecryptIntoTheirPoints) {
  struct Case {
    int version;
    int options;
  } cases[] = {{1, 0x3}, {2, 0x3}, {1, 0}, {2, 0x1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " options " << c.options);
    // A 2048-bit key makes the version-1 payload start with the word 256.
    const auto container = vxtest::Format11Container(wrapped_, block_, c.version);
    if (c.version == 1) {
      // The little-endian word at offset 28 equals wrapped_.size(), 256 bytes for a 2048-bit key.
      EXPECT_EQ(container[28] | container[29] << 8, 256);
    }
    std::vector<uint8_t> out;
    ASSERT_EQ(Decrypt(container, pkcs12_, kPassword16, c.options, &out), 0);
    ExpectPoints(out);
  }
}

TEST_F(RsaDecrypt, WrongKeysOtherFormatsAndDamageAreRefused) {
  const auto container = vxtest::Format11Container(wrapped_, block_);
  std::vector<uint8_t> out;
  // Another recipient's PKCS#12, a wrong password, a container without key.
  auto otherKey = crypto::RsaKey::Generate(2048);
  const auto other = crypto::ExportPkcs12(*otherKey, vxtest::SelfSigned(*otherKey, "Anderer"), {}, kPassword);
  // All key-side failures return -86: another recipient's key, a wrong password, a missing wrapped
  // key, and a key that unwraps to 16 instead of 32 bytes.
  EXPECT_EQ(Decrypt(container, other, kPassword16, 0, &out), -86);
  EXPECT_EQ(Decrypt(container, pkcs12_, u"falsch", 0, &out), -86);
  EXPECT_EQ(Decrypt(vxtest::Format11Container({}, block_), pkcs12_, kPassword16, 0, &out), -86);
  // A key that unwraps to other than 32 bytes.
  std::vector<uint8_t> shortKey;
  ASSERT_TRUE(recipientKey_->EncryptPkcs1(std::vector<uint8_t>(16, 1), &shortKey));
  EXPECT_EQ(Decrypt(vxtest::Format11Container(shortKey, block_), pkcs12_, kPassword16, 0, &out), -86);
  // A format-10 container carries no pad block.
  std::vector<uint8_t> format10;
  // A valid format-10 container is made by decrypting once and then fed back in. Both calls refuse
  // it with -85, the same code as a block without points.
  ASSERT_EQ(Decrypt(container, pkcs12_, kPassword16, 0, &format10), 0);
  EXPECT_EQ(Decrypt(format10, pkcs12_, kPassword16, 0, &out), -85);
  std::vector<uint8_t> extra;
  EXPECT_EQ(Extract(format10, &extra), -85);
  // A block without points.
  auto empty = plan_;
  empty.points.clear();
  EXPECT_EQ(Decrypt(vxtest::Format11Container(wrapped_, vxtest::BioBlock(empty, aesKey_)), pkcs12_, kPassword16, 0,
                    &out),
            -85);
  // First word 3: no layout version of ours.
  auto version3 = container;
  // Setting the word at offset 28 to 3 selects a layout version that neither case above uses, and
  // the call returns -3.
  version3[28] = 3;
  version3[29] = 0;
  EXPECT_EQ(Decrypt(version3, pkcs12_, kPassword16, 0, &out), -3);
  // Damage inside the encrypted body fails the hash check.
  auto damaged = container;
  // One bit is flipped 200 bytes further into the container, past the 28 + 4 + 256 + 28 bytes. The
  // call returns -3 like the version and option errors, not a key error.
  damaged[28 + 4 + 256 + 28 + 200] ^= 0x10;
  EXPECT_EQ(Decrypt(damaged, pkcs12_, kPassword16, 0, &out), -3);
  // Arguments.
  EXPECT_EQ(Decrypt({}, pkcs12_, kPassword16, 0, &out), -1);
  EXPECT_EQ(Decrypt(container, {}, kPassword16, 0, &out), -1);
  EXPECT_EQ(Decrypt(container, pkcs12_, kPassword16, 0x4, &out), -3);
}

TEST_F(RsaDecrypt, ExtraDataIsClearUntilTheContainerIsDecrypted) {
  const auto container = vxtest::Format11Container(wrapped_, block_);
  const auto clearOnly = [&] {
    std::vector<uint8_t> v;
    // Extract returns groups, each a 32-bit little-endian length followed by that many bytes. The
    // clear records come first.
    vxtest::Le32(v, static_cast<uint32_t>(plan_.clearExtra.size()));
    v.insert(v.end(), plan_.clearExtra.begin(), plan_.clearExtra.end());
    return v;
  }();
  std::vector<uint8_t> extra;
  ASSERT_EQ(Extract(container, &extra), 0);
  auto expected = clearOnly;
  // Before any decryption the encrypted group is present only as a zero length.
  vxtest::Le32(expected, 0);
  EXPECT_EQ(extra, expected);
  std::vector<uint8_t> out;
  // Decrypting this container lets Extract return the encrypted extra data as well. The container
  // passed is the same one as before, not a new one.
  ASSERT_EQ(Decrypt(container, pkcs12_, kPassword16, 0, &out), 0);
  ASSERT_EQ(Extract(container, &extra), 0);
  expected = clearOnly;
  vxtest::Le32(expected, static_cast<uint32_t>(plan_.encryptedExtra.size()));
  expected.insert(expected.end(), plan_.encryptedExtra.begin(), plan_.encryptedExtra.end());
  EXPECT_EQ(extra, expected);
  // Another container gets only its own clear records.
  auto otherPlan = plan_;
  otherPlan.points.pop_back();
  // Dropping one point changes the block, so this container has not been decrypted. Its extract is
  // the clear group plus a 4-byte zero length.
  const auto second = vxtest::Format11Container(wrapped_, vxtest::BioBlock(otherPlan, aesKey_));
  ASSERT_EQ(Extract(second, &extra), 0);
  EXPECT_EQ(extra.size(), clearOnly.size() + 4);
  // A buffer that is too small.
  int size = 3;
  uint8_t small[3];
  // Three bytes cannot hold even one length word, and the call returns -3 instead of writing part
  // of the data.
  EXPECT_EQ(VXRSAExtractExtraData(container.data(), static_cast<int>(container.size()), small, &size), -3);
}

TEST_F(RsaDecrypt, NoKeyOrPasswordReachesTheLogs) {
  const auto logs = dir_ / "logs";
  std::filesystem::create_directory(logs);
  const std::u16string wide = vx::platform::ToUtf16(logs.string());
  // The log directory is set with level 3 so that RSADecryptSignData writes entries. The check
  // below confirms that something was logged.
  ASSERT_EQ(VXControlSetLogDirectory(reinterpret_cast<const VXWCHAR*>(wide.c_str()), 3), 0);
  const auto container = vxtest::Format11Container(wrapped_, block_);
  std::vector<uint8_t> out;
  ASSERT_EQ(Decrypt(container, pkcs12_, kPassword16, 0, &out), 0);
  // A failed password attempt is also logged, so its text is among the secrets searched for.
  EXPECT_EQ(Decrypt(container, pkcs12_, u"falsch-Passwort-99", 0, &out), -86);
  VXControlExit();
  std::string all;
  for (const auto& f : std::filesystem::recursive_directory_iterator(logs)) {
    if (!f.is_regular_file()) continue;
    std::ifstream in(f.path(), std::ios::binary);
    all += std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(all.find("RSADecryptSignData"), std::string::npos) << "the log was written";
  std::string hexKey, hexReversed;
  for (uint8_t b : aesKey_) {
    char t[3];
    snprintf(t, sizeof t, "%02x", b);
    hexKey += t;
  }
  // Each secret is searched for as it would appear in text: both passwords, the AES key as
  // lowercase hex, and the raw key bytes.
  for (const std::string& secret : {std::string(kPassword), std::string("falsch-Passwort-99"), hexKey,
                                    std::string(aesKey_.begin(), aesKey_.end())}) {
    EXPECT_EQ(all.find(secret), std::string::npos) << secret;
  }
  std::string upper = hexKey;
  for (char& ch : upper) ch = static_cast<char>(toupper(ch));
  // Uppercase hex is checked separately, since the lowercase search would not match it.
  EXPECT_EQ(all.find(upper), std::string::npos);
}

}  // namespace
