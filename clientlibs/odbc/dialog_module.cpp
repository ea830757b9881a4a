// Loads the dialog module from the driver's own folder, once.
#include <dlfcn.h>

#include <mutex>

#include "dialogs.h"

namespace tarnodbc {
namespace {

// Asks dladdr which shared object holds this code and loads libtarnodbcui.so from that object's
// directory. The entry table or the failure text is kept in statics behind one lock. The first
// attempt therefore settles the answer for later calls, and a failed load is not tried again.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) return ".";
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

const TARNODBCUI_ENTRY* DialogModule(std::string* why) {
  static std::mutex m;
  static const TARNODBCUI_ENTRY* entry = nullptr;
  static std::string failure;
  std::lock_guard<std::mutex> lock(m);
  if (entry == nullptr && failure.empty()) {
    const std::string path = OwnFolder() + "/libtarnodbcui.so";
    // The handle is neither kept nor closed, so the module stays loaded and the entry pointer
    // stays valid.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      const char* e = dlerror();
      failure = "the dialog module cannot be loaded: " + std::string(e != nullptr ? e : path);
    } else {
      auto get = reinterpret_cast<const TARNODBCUI_ENTRY* (*)()>(dlsym(h, "TARNODBCUI_GetEntry"));
      entry = get != nullptr ? get() : nullptr;
      if (entry == nullptr) failure = "the dialog module has no entry";
    }
  }
  if (entry == nullptr && why != nullptr) *why = failure;
  return entry;
}

}  // namespace tarnodbc
