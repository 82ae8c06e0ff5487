/*
 * Keeps private keys as one file per name under a directory only the user may use. Load reads a
 * file only when its type, owner, mode and size pass the checks, then parses it as a private key.
 * Save writes the DER to a random temporary name in the same directory, syncs it, and renames it
 * over the old file. Both paths wipe the DER buffer after use, and ValidName limits names so they
 * stay inside the directory.
 */
#include "platform/crypto/key_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/crypto/random.h"
#include "platform/secure_wipe.h"

namespace vx::platform::crypto {
namespace {

bool ValidName(const std::string& name) {
  // Allows 1 to 64 ASCII letters, digits, '-' and '_'. Excluding '/' and '.' keeps name + ".key" a
  // single entry inside the directory.
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Creates each missing level of `dir` with mode 0700 and makes sure the
// last one belongs to the user and is closed to others.
bool PrepareDirectory(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  // Iterating a path yields its components, so "/a/b" creates "/", "/a" and "/a/b" in turn. Levels
  // that already exist are accepted without any check except the last.
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  // lstat rather than stat, so a symlink at the last level fails the directory test, as does a
  // directory owned by another user.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // Group and other bits are stripped only when some are set; for example, 0755 becomes 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

KeyStore KeyStore::ForUser() {
  std::filesystem::path base;
  // An unset or empty XDG_DATA_HOME falls back to HOME, and an unset HOME to "/", which gives
  // /.local/share/vxpad/keys.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && *home ? home : "/") / ".local" / "share";
  }
  return KeyStore(base / "vxpad" / "keys");
}

std::optional<RsaKey> KeyStore::Load(const std::string& name) const {
  if (!ValidName(name)) return std::nullopt;
  const std::filesystem::path file = dir_ / (name + ".key");
  // O_NOFOLLOW makes open fail when the key file itself is a symlink.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::vector<uint8_t> data;
  // A key file others could read or replace is not used.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
      st.st_size > 0 && st.st_size < 65536) {
    // Reads up to the size given by fstat. A short read keeps only the bytes that arrived, and
    // those go to the parser as they are.
    data.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    data.resize(got);
  }
  ::close(fd);
  // Still reached when a check above failed, with empty data. The buffer is wiped whatever the
  // parse result.
  std::optional<RsaKey> key = RsaKey::FromPrivateKey(data);
  SecureWipe(data.data(), data.size());
  // Only a key that carries its private part is returned.
  if (key && !key->HasPrivateKey()) return std::nullopt;
  return key;
}

bool KeyStore::Save(const std::string& name, const RsaKey& key) const {
  if (!ValidName(name) || !key.HasPrivateKey() || !PrepareDirectory(dir_)) return false;
  std::vector<uint8_t> der = key.PrivateKeyDer();
  if (der.empty()) return false;
  uint8_t suffix[8];
  if (!RandomBytes(suffix, sizeof suffix)) {
    SecureWipe(der.data(), der.size());
    return false;
  }
  // For example, name "sig" gives ".sig." followed by eight hex digits, one from the low nibble of
  // each random byte. O_EXCL below refuses a name that already exists.
  std::string tmpName = "." + name + ".";
  for (uint8_t b : suffix) tmpName += "0123456789abcdef"[b & 0xF];
  const std::filesystem::path tmp = dir_ / tmpName;
  const std::filesystem::path file = dir_ / (name + ".key");
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  size_t done = 0;
  while (ok && done < der.size()) {
    const ssize_t n = ::write(fd, der.data() + done, der.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  if (fd >= 0) {
    // fsync makes the data reach the disk before the rename turns it into the key file.
    if (ok && ::fsync(fd) != 0) ok = false;
    ::close(fd);
  }
  SecureWipe(der.data(), der.size());
  // rename replaces an older key file in one step. On any failure the temporary file is removed,
  // and the old key stays in place.
  if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok && fd >= 0) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace vx::platform::crypto
