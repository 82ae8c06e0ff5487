#pragma once
// Certificates, keys and files for the cryptography tests, made with the
// platform wrapper or the openssl command line in a private directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/crypto/certificate.h"
#include "platform/crypto/rsa_key.h"

namespace vxtest {

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A temporary directory, removed at the end; XDG_DATA_HOME points into it
// so that the user's key store is the test's own.
class CryptoDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vxcrypto-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    savedXdg_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override {
    if (savedXdg_.empty()) unsetenv("XDG_DATA_HOME");
    else setenv("XDG_DATA_HOME", savedXdg_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Runs an openssl command in the directory; its exit status.
  int OpenSsl(const std::string& args) {
    const std::string cmd = "cd '" + dir_.string() + "' && openssl " + args + " >openssl.out 2>&1";
    return std::system(cmd.c_str());
  }
  std::string OpenSslOutput() {
    auto bytes = ReadFile(dir_ / "openssl.out");
    return std::string(bytes.begin(), bytes.end());
  }
  std::filesystem::path dir_;
  std::string savedXdg_;
};

inline vx::platform::crypto::Certificate SelfSigned(const vx::platform::crypto::RsaKey& key, const std::string& cn,
                                                    time_t notBefore = 0, time_t notAfter = 0) {
  vx::platform::crypto::SelfSignedRequest request;
  request.commonName = cn;
  request.notBefore = notBefore ? notBefore : time(nullptr) - 3600;
  request.notAfter = notAfter ? notAfter : time(nullptr) + 86400;
  return *vx::platform::crypto::Certificate::CreateSelfSigned(key, request);
}

}  // namespace vxtest
