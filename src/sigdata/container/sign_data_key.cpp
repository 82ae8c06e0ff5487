#include "sigdata/container/sign_data_key.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

using KeyBytes = std::array<uint8_t, kSignDataKeySize>;

// Wipes a key buffer on every way out of a scope.
struct Wipe {
  void* p;
  size_t n;
  ~Wipe() { OPENSSL_cleanse(p, n); }
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 112 hex digits (surrounding white space allowed) into key.
bool ReadKeyFile(const std::string& path, KeyBytes& key) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char text[256];
  Wipe wipeText{text, sizeof text};
  in.read(text, sizeof text);
  const size_t n = static_cast<size_t>(in.gcount());
  if (n == sizeof text) return false;  // far longer than a key line
  size_t begin = 0, end = n;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (begin < end && space(text[begin])) ++begin;
  while (end > begin && space(text[end - 1])) --end;
  if (end - begin != 2 * kSignDataKeySize) return false;
  for (size_t i = 0; i < kSignDataKeySize; ++i) {
    const int hi = HexValue(text[begin + 2 * i]), lo = HexValue(text[begin + 2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    key[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

// The key as held between uses: XORed with a random mask of this process.
struct MaskedKey {
  std::mutex lock;
  bool loaded = false;
  std::string path;
  KeyBytes masked{};
  KeyBytes mask{};
};

MaskedKey& Store() {
  static MaskedKey store;
  return store;
}

}  // namespace

std::string SignDataKeyPath() {
  const char* env = std::getenv(kSignDataKeyEnv);
  return (env != nullptr && *env != '\0') ? std::string(env) : std::string(kSignDataKeyDefaultPath);
}

int WithSignDataKey(const std::function<void(std::span<const uint8_t>)>& use) {
  MaskedKey& store = Store();
  KeyBytes key;
  Wipe wipeKey{key.data(), key.size()};
  {
    std::lock_guard<std::mutex> guard(store.lock);
    const std::string path = SignDataKeyPath();
    if (!store.loaded || store.path != path) {
      store.loaded = false;
      if (!ReadKeyFile(path, key)) return kVXErrOther;
      if (RAND_bytes(store.mask.data(), static_cast<int>(store.mask.size())) != 1) return kVXErrOther;
      for (size_t i = 0; i < key.size(); ++i) store.masked[i] = key[i] ^ store.mask[i];
      store.path = path;
      store.loaded = true;
    } else {
      for (size_t i = 0; i < key.size(); ++i) key[i] = store.masked[i] ^ store.mask[i];
    }
  }
  use(key);
  return 0;
}

}  // namespace vx::sigdata
