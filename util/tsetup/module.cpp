#include "module.h"

#include <dlfcn.h>

namespace tsetup {
namespace {

void* g_module = nullptr;

// The library entry, run when the library is loaded. Nothing here can fail.
__attribute__((constructor)) void LibraryEntry() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LibraryEntry), &info) != 0) g_module = info.dli_fbase;
}

}  // namespace

void* ModuleHandle() { return g_module; }

}  // namespace tsetup
