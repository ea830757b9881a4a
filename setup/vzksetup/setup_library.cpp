#include "setup_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "setup_ids.h"

namespace vzksetup {

bool SetupLibrary::Load() {
  if (handle_ != nullptr) return true;
  if (binFolder_.empty()) return false;
  // By its path in this installation's bin folder: a library of another folder (a search
  // path, the current folder) is never the one loaded.
  const std::string path = binFolder_ + "/" + kLibraryName;
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void* SetupLibrary::Bind(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }

bool SetupLibrary::Unload() {
  if (handle_ == nullptr) return true;
  const int rc = dlclose(handle_);
  handle_ = nullptr;
  return rc == 0;
}

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string p(path, static_cast<size_t>(n));
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

}  // namespace vzksetup
