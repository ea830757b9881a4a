// The ODBC driver's registration with unixODBC's installer, bound at run time.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <odbcinst.h>
#include <strings.h>

#include <cstring>
#include <string>

#include "bounded_text.h"
#include "tsetup.h"
#include "vzk/ui/notifier.h"

namespace {

constexpr const char* kInstaller = "libodbcinst.so.2";
constexpr size_t kKeywordsSize = 256;
constexpr WORD kPathSize = 255;
constexpr WORD kDriverListSize = 1024;

using InstallDriverEx = decltype(&SQLInstallDriverEx);
using InstallDriver = decltype(&SQLInstallDriver);
using GetInstalledDrivers = decltype(&SQLGetInstalledDrivers);
using RemoveDriver = decltype(&SQLRemoveDriver);

// The installer stays loaded for the life of the process.
void* Installer() {
  static void* handle = dlopen(kInstaller, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <typename F>
F Bind(void* library, const char* name) {
  return reinterpret_cast<F>(dlsym(library, name));
}

// name, "Driver=library", "Setup=library", each ended by a zero byte, and one more zero byte.
// false when they do not fit.
bool Keywords(const std::string& name, const std::string& library, char (&out)[kKeywordsSize]) {
  std::memset(out, 0, sizeof out);
  const std::string list = name + '\0' + "Driver=" + library + '\0' + "Setup=" + library + '\0';
  if (list.size() + 1 > sizeof out) return false;
  std::memcpy(out, list.data(), list.size());
  return true;
}

bool Installed(GetInstalledDrivers get, const char* name) {
  char names[kDriverListSize] = {};
  WORD used = 0;
  if (get == nullptr || !get(names, kDriverListSize, &used)) return false;
  names[kDriverListSize - 1] = names[kDriverListSize - 2] = '\0';
  for (const char* p = names; *p != '\0'; p += std::strlen(p) + 1)
    if (strcasecmp(p, name) == 0) return true;
  return false;
}

}  // namespace

extern "C" int32_t T_InstallODBCDriver(const char* name, char* path) {
  if (name == nullptr || path == nullptr) return -1;
  void* installer = Installer();
  if (installer == nullptr) return -1;
  // The caller's path becomes the folder: cut right after its last "/".
  const std::string given = path;
  const size_t slash = given.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : given.substr(0, slash + 1);
  path[folder.size()] = '\0';
  // unixODBC's installer takes its path as the folder of the odbcinst.ini it writes, and its
  // driver manager loads Driver= as it stands: the library is named by its whole path (a
  // bare name is left to the loader's path), and the installer writes the system's file.
  std::string library = given;
  char resolved[PATH_MAX];
  if (slash != std::string::npos && realpath(given.c_str(), resolved) != nullptr) library = resolved;
  char keywords[kKeywordsSize];
  if (!Keywords(name, library, keywords)) return 0;

  if (auto installEx = Bind<InstallDriverEx>(installer, "SQLInstallDriverEx")) {
    if (Installed(Bind<GetInstalledDrivers>(installer, "SQLGetInstalledDrivers"), name)) {
      if (auto remove = Bind<RemoveDriver>(installer, "SQLRemoveDriver")) {
        DWORD usage = 0;
        remove(name, 0, &usage);  // its data sources are kept
      }
    }
    char target[kPathSize + 1] = {};
    WORD targetLength = 0;
    DWORD usage = 0;
    return installEx(keywords, nullptr, target, kPathSize, &targetLength, ODBC_INSTALL_COMPLETE, &usage) ? 1 : 0;
  }
  if (auto install = Bind<InstallDriver>(installer, "SQLInstallDriver")) {
    // The installer's target folder goes back into the caller's text, which holds at least
    // as many bytes as it had.
    char target[kPathSize + 1] = {};
    WORD targetLength = 0;
    const BOOL ok = install(nullptr, keywords, target, kPathSize, &targetLength);
    if (ok) tsetup::CopyBounded(path, given.size() + 1, target);
    return ok ? 1 : 0;
  }
  vzk::ui::MessageBox(nullptr, "Failed to load InstallDriver or InstallDriverEx!", "TSETUP.DLL", vzk::ui::kMbOk);
  return 0;
}
