#include "sigdata/container/sign_data_key.h"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/secure_wipe.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

using KeyBytes = std::array<uint8_t, kSignDataKeySize>;

// The library's own key, the one containers were written with before the
// key became a setting; stored XORed with kDefaultKeyMask so that it never
// stands in the library's image as it is. The mask is read through a
// volatile so that the compiler cannot fold the clear key into the image.
volatile const uint8_t kDefaultKeyMask = 0xA5;
constexpr KeyBytes kMaskedDefaultKey = {
    0x3D, 0x25, 0xFE, 0xC3, 0x3B, 0x64, 0x4E, 0x82,
    0x6B, 0x05, 0xEA, 0x6B, 0x4F, 0x5B, 0x98, 0x08,
    0x9A, 0xDD, 0xCE, 0x46, 0xEF, 0x3B, 0x91, 0x7F,
    0x00, 0xB5, 0xFE, 0x12, 0x43, 0xB4, 0xC3, 0xC3,
    0x9C, 0xBA, 0xB4, 0x39, 0xAC, 0xF4, 0x88, 0x89,
    0x17, 0xAE, 0xF9, 0xCF, 0xC7, 0x42, 0x66, 0xC9,
    0xD3, 0xF7, 0x1B, 0xE7, 0x0A, 0xE0, 0x35, 0x1F,
};

// Wipes a key buffer on every way out of a scope.
struct Wipe {
  void* p;
  size_t n;
  ~Wipe() { platform::SecureWipe(p, n); }
};

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 112 hex digits (surrounding white space allowed) into key; on
// failure *why says what was wrong.
bool ReadKeyFile(const std::string& path, KeyBytes& key, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = "SignData key file " + path + " " + reason;
    return false;
  };
  errno = 0;
  std::unique_ptr<std::FILE, FileClose> in(std::fopen(path.c_str(), "rb"));
  if (!in) return fail(std::string("cannot be read: ") + std::strerror(errno != 0 ? errno : EIO));
  char text[256];
  Wipe wipeText{text, sizeof text};
  const size_t n = std::fread(text, 1, sizeof text, in.get());
  if (std::ferror(in.get())) return fail(std::string("cannot be read: ") + std::strerror(errno != 0 ? errno : EIO));
  const char* kFormat = "does not hold one key of 112 hexadecimal digits";
  if (n == sizeof text) return fail(kFormat);  // far longer than a key line
  size_t begin = 0, end = n;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (begin < end && space(text[begin])) ++begin;
  while (end > begin && space(text[end - 1])) --end;
  if (end - begin != 2 * kSignDataKeySize) return fail(kFormat);
  for (size_t i = 0; i < kSignDataKeySize; ++i) {
    const int hi = HexValue(text[begin + 2 * i]), lo = HexValue(text[begin + 2 * i + 1]);
    if (hi < 0 || lo < 0) return fail(kFormat);
    key[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

// A key file's key as held between uses: XORed with a random mask of this
// process.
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
  if (env != nullptr && *env != '\0') return env;
  // The system file counts as configured once it is there at all, also
  // when it cannot be read.
  struct stat st {};
  if (::lstat(kSignDataKeySystemPath, &st) == 0 || errno != ENOENT) return kSignDataKeySystemPath;
  return {};
}

int WithSignDataKey(const std::function<void(std::span<const uint8_t>)>& use, std::string* why) {
  KeyBytes key;
  Wipe wipeKey{key.data(), key.size()};
  const std::string path = SignDataKeyPath();
  if (path.empty()) {
    const uint8_t mask = kDefaultKeyMask;
    for (size_t i = 0; i < key.size(); ++i) key[i] = kMaskedDefaultKey[i] ^ mask;
  } else {
    MaskedKey& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    if (!store.loaded || store.path != path) {
      store.loaded = false;
      if (!ReadKeyFile(path, key, why)) return kVXErrOther;
      if (RAND_bytes(store.mask.data(), static_cast<int>(store.mask.size())) != 1) {
        if (why) *why = "no random mask for the SignData key";
        return kVXErrOther;
      }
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
