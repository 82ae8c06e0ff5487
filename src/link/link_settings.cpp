/*
 * Keeps the link settings and the log directory as process-wide statics. Unlike the atomic
 * settings, the directory is guarded by a mutex and handed out as a copy.
 */
#include "link/link_settings.h"

#include <mutex>

namespace vx::link {

namespace {

struct Directory {
  std::mutex lock;
  std::u16string path;
};

Directory& Dir() {
  static Directory dir;
  return dir;
}

}  // namespace

LinkSettings& Settings() {
  static LinkSettings settings;
  return settings;
}

void SetLogDirectory(std::u16string directory) {
  Directory& d = Dir();
  std::lock_guard guard(d.lock);
  d.path = std::move(directory);
}

std::u16string LogDirectory() {
  Directory& d = Dir();
  std::lock_guard guard(d.lock);
  return d.path;
}

}  // namespace vx::link
