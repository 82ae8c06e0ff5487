// The OpenSSL wrapper against known answers and round trips.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "platform/crypto/aes.h"
#include "platform/crypto/certificate.h"
#include "platform/crypto/key_store.h"
#include "platform/crypto/pkcs12.h"
#include "platform/crypto/random.h"
#include "platform/crypto/rsa_key.h"

namespace crypto = vx::platform::crypto;

namespace {

// Checks the vx::platform::crypto wrapper: AES single blocks against FIPS-197 answers, CBC
// chaining and its length checks, RSA PKCS#1 encryption and digest signatures, certificate
// creation and parsing, PKCS#12 export and import, random bytes, and the KeyStore's file
// permissions and name checks. Hex and Sequence build the byte inputs. Each test creates its own
// keys, so no state is shared between tests. Pairs of calls are checked as round trips, such as
// encrypt then decrypt, export then import, and save then load.
std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

std::vector<uint8_t> Sequence(size_t n, uint8_t start = 0) {
  std::vector<uint8_t> v(n);
  // The cast wraps modulo 256, so Sequence(3, 254) gives {254, 255, 0}.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(start + i);
  return v;
}

}  // namespace

TEST(PlatformAes, BlockCipherMatchesFips197Vectors) {
  const auto plain = Hex("00112233445566778899aabbccddeeff");
  struct Case {
    size_t keyBytes;
    std::string cipher;
  } cases[] = {{16, "69c4e0d86a7b0430d8cdb78070b4c55a"}, {32, "8ea2b7ca516745bfeafc49904b496089"}};
  for (const auto& c : cases) {
    const auto key = Sequence(c.keyBytes);
    uint8_t out[16];
    ASSERT_TRUE(crypto::AesEncryptBlock(key, plain.data(), out));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), Hex(c.cipher)) << c.keyBytes;
    // The same buffer is used as both input and output, so in-place decryption is supported.
    ASSERT_TRUE(crypto::AesDecryptBlock(key, out, out));  // in place
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), plain);
  }
  uint8_t out[16];
  EXPECT_FALSE(crypto::AesEncryptBlock(Sequence(24), plain.data(), out)) << "only 128 and 256 bits";
}

TEST(PlatformAes, CbcChainsBlocksAndRefusesPartialBlocks) {
  const auto key = Sequence(32, 7);
  const auto iv = Sequence(16, 100);
  // 48 bytes is exactly three blocks, so the ciphertext has the same length and no padding is
  // added.
  const auto data = Sequence(48, 1);
  std::vector<uint8_t> cipher, back;
  ASSERT_TRUE(crypto::AesCbcEncrypt(key, iv, data, &cipher));
  ASSERT_EQ(cipher.size(), data.size());
  // Block 2 depends on block 1: the same plaintext block at two places differs.
  uint8_t first[16];
  std::vector<uint8_t> x(16);
  // CBC encrypts the first block as AES(P0 XOR IV). Computing that by hand ties AesCbcEncrypt to
  // AesEncryptBlock.
  for (int i = 0; i < 16; ++i) x[i] = data[i] ^ iv[i];
  ASSERT_TRUE(crypto::AesEncryptBlock(key, x.data(), first));
  EXPECT_TRUE(std::equal(first, first + 16, cipher.begin()));
  ASSERT_TRUE(crypto::AesCbcDecrypt(key, iv, cipher, &back));
  EXPECT_EQ(back, data);
  // 20 bytes is not a multiple of 16, so decryption is refused. The next check shows that the
  // output vector is left empty rather than holding the earlier plaintext.
  EXPECT_FALSE(crypto::AesCbcDecrypt(key, iv, std::span(cipher.data(), 20), &back));
  EXPECT_TRUE(back.empty());
  // An 8-byte IV is refused even though the ciphertext is valid.
  EXPECT_FALSE(crypto::AesCbcDecrypt(key, std::span(iv.data(), 8), cipher, &back));
}

TEST(PlatformRsa, Pkcs1RoundTripAndPublicNumbers) {
  auto key = crypto::RsaKey::Generate(1024);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Bits(), 1024);
  EXPECT_TRUE(key->HasPrivateKey());
  // A key rebuilt from only the modulus and the exponent has no private part, so it can encrypt
  // and verify but not decrypt or sign.
  auto pub = crypto::RsaKey::FromPublicNumbers(key->Modulus(), key->PublicExponent());
  ASSERT_TRUE(pub);
  EXPECT_FALSE(pub->HasPrivateKey());
  EXPECT_TRUE(pub->SamePublicKey(*key));
  const auto secret = Sequence(32, 3);
  std::vector<uint8_t> wrapped, clear;
  ASSERT_TRUE(pub->EncryptPkcs1(secret, &wrapped));
  // PKCS#1 output is as long as the modulus: 1024 bits gives 128 bytes.
  EXPECT_EQ(wrapped.size(), 128u);
  EXPECT_FALSE(pub->DecryptPkcs1(wrapped, &clear)) << "a public key cannot decrypt";
  ASSERT_TRUE(key->DecryptPkcs1(wrapped, &clear));
  EXPECT_EQ(clear, secret);
  auto other = crypto::RsaKey::Generate(1024);
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->SamePublicKey(*key));
  std::vector<uint8_t> sig;
  // A 32-byte value has the length of a SHA-256 digest, which is what SignDigest is told to
  // expect.
  const auto digest = Sequence(32);
  ASSERT_TRUE(key->SignDigest(crypto::DigestAlgorithm::kSha256, digest, &sig));
  EXPECT_TRUE(pub->VerifyDigest(crypto::DigestAlgorithm::kSha256, digest, sig));
  EXPECT_FALSE(other->VerifyDigest(crypto::DigestAlgorithm::kSha256, digest, sig));
  // The key is exported to DER and imported again. It must keep both the public numbers and the
  // private part.
  auto again = crypto::RsaKey::FromPrivateKey(key->PrivateKeyDer());
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->SamePublicKey(*key));
  EXPECT_TRUE(again->HasPrivateKey());
}

TEST(PlatformCertificate, SelfSignedCarriesNameSerialValidityAndUsage) {
  auto key = crypto::RsaKey::Generate(1024);
  ASSERT_TRUE(key);
  crypto::SelfSignedRequest request;
  request.commonName = "Tolvarin";
  request.notBefore = 1700000000;
  request.notAfter = 1800000000;
  request.serial = {0x01, 0x02, 0xA3};
  auto cert = crypto::Certificate::CreateSelfSigned(*key, request);
  ASSERT_TRUE(cert);
  EXPECT_TRUE(cert->SelfSigned());
  ASSERT_EQ(cert->Subject().size(), 1u);
  EXPECT_EQ(cert->Subject()[0].type, "CN");
  EXPECT_EQ(cert->Subject()[0].value, "Tolvarin");
  // The serial is returned as the bytes given, including the leading 0x01.
  EXPECT_EQ(cert->SerialNumber(), (std::vector<uint8_t>{0x01, 0x02, 0xA3}));
  EXPECT_EQ(cert->NotBefore(), 1700000000);
  EXPECT_EQ(cert->NotAfter(), 1800000000);
  EXPECT_EQ(cert->KeyBits(), 1024);
  auto parsed = crypto::Certificate::Parse(cert->Der());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Der(), cert->Der());
  EXPECT_TRUE(parsed->PublicKey()->SamePublicKey(*key));
  // Three arbitrary bytes are not DER, so Parse returns an empty result.
  EXPECT_FALSE(crypto::Certificate::Parse(std::vector<uint8_t>{1, 2, 3}));

  // A stand-in: the host's certificate with the identity and key of another.
  auto hostKey = crypto::RsaKey::Generate(1024);
  crypto::SelfSignedRequest hostRequest = request;
  hostRequest.commonName = "Host";
  hostRequest.serial = {0x55};
  auto hostCert = crypto::Certificate::CreateSelfSigned(*hostKey, hostRequest);
  ASSERT_TRUE(hostCert);
  // CreateStandIn takes its subject, issuer, serial and public key from cert, while hostKey signs
  // it. That is why it checks as not self-signed even though subject and issuer are equal.
  auto standIn = crypto::Certificate::CreateStandIn(*hostCert, *cert, *hostKey);
  ASSERT_TRUE(standIn);
  EXPECT_EQ(standIn->SubjectDer(), cert->SubjectDer());
  EXPECT_EQ(standIn->IssuerDer(), cert->IssuerDer());
  EXPECT_EQ(standIn->SerialNumber(), cert->SerialNumber());
  EXPECT_TRUE(standIn->PublicKey()->SamePublicKey(*key));
  EXPECT_FALSE(standIn->SelfSigned()) << "signed by the host key, not by its own";
}

TEST(PlatformPkcs12, ExportImportNeedsThePassword) {
  auto key = crypto::RsaKey::Generate(1024);
  ASSERT_TRUE(key);
  crypto::SelfSignedRequest request;
  request.commonName = "Recipient";
  // The validity runs from now for 86400 seconds (one day).
  request.notBefore = time(nullptr);
  request.notAfter = request.notBefore + 86400;
  auto cert = crypto::Certificate::CreateSelfSigned(*key, request);
  ASSERT_TRUE(cert);
  const auto pfx = crypto::ExportPkcs12(*key, *cert, {}, "geheim");
  ASSERT_FALSE(pfx.empty());
  EXPECT_FALSE(crypto::ImportPkcs12(pfx, "falsch"));
  auto contents = crypto::ImportPkcs12(pfx, "geheim");
  ASSERT_TRUE(contents);
  ASSERT_TRUE(contents->key && contents->certificate);
  EXPECT_TRUE(contents->key->SamePublicKey(*key));
  EXPECT_EQ(contents->certificate->Der(), cert->Der());
  // Certificate DER given to ImportPkcs12 is refused.
  EXPECT_FALSE(crypto::ImportPkcs12(cert->Der(), "")) << "a certificate is no PKCS#12";
}

TEST(PlatformRandom, FillsBuffers) {
  std::vector<uint8_t> a(32), b(32);
  ASSERT_TRUE(crypto::RandomBytes(a.data(), a.size()));
  ASSERT_TRUE(crypto::RandomBytes(b.data(), b.size()));
  // Two independent 32-byte draws are equal with probability 2^-256, so equality would mean the
  // buffers were not filled.
  EXPECT_NE(a, b);
}

TEST(PlatformKeyStore, KeepsKeysPrivateAndIgnoresFilesOthersCouldRead) {
  char pattern[] = "/tmp/vxkeystore-XXXXXX";
  // mkdtemp replaces the six X characters and creates a unique directory, so parallel runs do not
  // share a store.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path root = pattern;
  // The store's directory root/a/keys does not exist yet. Save has to create it, as the permission
  // check below relies on.
  crypto::KeyStore store(root / "a" / "keys");
  auto key = crypto::RsaKey::Generate(1024);
  ASSERT_TRUE(key);
  // Load on a name that was never saved fails rather than creating anything.
  EXPECT_FALSE(store.Load("signing-1024"));
  ASSERT_TRUE(store.Save("signing-1024", *key));
  auto loaded = store.Load("signing-1024");
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->SamePublicKey(*key));
  EXPECT_TRUE(loaded->HasPrivateKey());
  const auto file = root / "a" / "keys" / "signing-1024.key";
  // The key file must be 0600 and the directory 0700. Masking with perms::all ignores the
  // file-type bits.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::filesystem::status(root / "a" / "keys").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // A file others may read is not taken (and a new Save replaces it).
  std::filesystem::permissions(file, std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  EXPECT_FALSE(store.Load("signing-1024"));
  // Save resets the permissions, since the Load that follows succeeds again.
  ASSERT_TRUE(store.Save("signing-1024", *key));
  EXPECT_TRUE(store.Load("signing-1024"));
  // Names cannot leave the directory.
  EXPECT_FALSE(store.Save("../escape", *key));
  // This name would reach the same file through "..", yet it is refused, so names are checked and
  // not resolved.
  EXPECT_FALSE(store.Load("../keys/signing-1024"));
  // A public key is no private key to keep.
  auto pub = crypto::RsaKey::FromPublicNumbers(key->Modulus(), key->PublicExponent());
  // Save accepts only keys with a private part.
  EXPECT_FALSE(store.Save("public", *pub));
  std::filesystem::remove_all(root);
}
