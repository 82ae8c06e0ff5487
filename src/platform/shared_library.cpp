/*
 * Owns one dlopen handle per object, resolves symbols through dlsym and calls dlclose when
 * destroyed.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace vx::platform {

std::unique_ptr<SharedLibrary> SharedLibrary::Load(const std::string& name) {
  // RTLD_NOW resolves every symbol now, so an unresolvable library fails here.
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary() { ::dlclose(handle_); }

void* SharedLibrary::Symbol(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace vx::platform
