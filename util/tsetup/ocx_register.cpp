// Registering and unregistering control modules through their own entry points, as the
// system's registration tool does.
#include <dlfcn.h>

#include <string>

#include "tsetup.h"
#include "vzk/ole/module.h"
#include "vzk/ui/notifier.h"

namespace {

enum class Step { Register, Unregister };

void Box(void* owner, const std::string& text) {
  vzk::ui::MessageBox(static_cast<QWidget*>(owner), text, "TSETUP.DLL", vzk::ui::kMbOk | vzk::ui::kMbIconInformation);
}

// The module's entry point for the step, or nullptr when it exports no descriptor of this
// interface version or the descriptor has no such entry.
int32_t (*EntryPoint(void* library, Step step))() {
  auto descriptor = reinterpret_cast<VzkOleModuleEntry>(dlsym(library, kVzkOleModuleSymbol));
  const VzkOleModule* m = descriptor != nullptr ? descriptor() : nullptr;
  if (m == nullptr || m->abiVersion != kVzkOleAbiVersion) return nullptr;
  return step == Step::Register ? m->DllRegisterServer : m->DllUnregisterServer;
}

int32_t Run(void* owner, const char* path, Step step) {
  if (path == nullptr || *path == '\0') return -1;
  const std::string given = path;
  // A bare name is a file of the current folder, never one found along the library path.
  const std::string file = given.find('/') == std::string::npos ? "./" + given : given;
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    Box(owner, step == Step::Register
                   ? "LoadLibrary failed for '" + given + "':\n'" + (why != nullptr ? why : "") + "'"
                   : "LoadLibrary failed for '" + given + "'");
    return -1;
  }
  int32_t result = -1;
  if (auto entry = EntryPoint(library, step); entry == nullptr) {
    Box(owner, step == Step::Register ? "GetProcAddress 'DllRegisterServer' failed for '" + given + "'\n" : given);
  } else if (entry() != 0) {
    Box(owner, step == Step::Register ? "DLLRegisterServer() failed for '" + given + "'" : given);
  } else {
    result = 0;
  }
  dlclose(library);
  return result;
}

}  // namespace

extern "C" {

int32_t T_RegisterOCX(void* owner, void*, const char* path) { return Run(owner, path, Step::Register); }

int32_t T_UnregisterOCX(void* owner, void*, const char* path) { return Run(owner, path, Step::Unregister); }

}  // extern "C"
