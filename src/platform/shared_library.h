#pragma once
#include <memory>
#include <string>

namespace vx::platform {

// LoadLibrary / GetProcAddress / FreeLibrary: a library opened with dlopen,
// closed when the object goes away.
class SharedLibrary {
 public:
  // None when the library cannot be loaded.
  static std::unique_ptr<SharedLibrary> Load(const std::string& name);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace vx::platform
