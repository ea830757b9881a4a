// Whether a database client library with the calls the database agents need can be loaded.
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "bounded_text.h"
#include "tsetup.h"

namespace {

constexpr size_t kListSize = 256;
constexpr const char* kEntryPoints[] = {"oclose", "odefin", "odescr", "oerhms", "oexec",
                                        "oexfet", "ologof", "oopen",  "oparse", "orlon"};

// A library that lacked an entry point stays loaded, as the check left it.
void* g_kept = nullptr;

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The file the loader took for the library.
std::string LoadedPath(void* library, const std::string& name) {
  link_map* map = nullptr;
  std::string path = dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
                             *map->l_name != '\0'
                         ? map->l_name
                         : name;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) path = resolved;
  return path;
}

}  // namespace

extern "C" int32_t T_VerifyOracleDLLs(char* list, void*) {
  if (list == nullptr) return -1;
  const std::string names(list, strnlen(list, kListSize - 1));
  void* library = nullptr;
  std::string loaded;
  for (size_t start = 0; start <= names.size() && library == nullptr;) {
    const size_t comma = names.find(',', start);
    const std::string name = Trim(names.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!name.empty() && (library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) != nullptr)
      loaded = LoadedPath(library, name);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (library == nullptr) return -1;
  tsetup::CopyBounded(list, kListSize, loaded.c_str());
  for (const char* entry : kEntryPoints) {
    if (dlsym(library, entry) == nullptr) {
      if (g_kept != nullptr && g_kept != library) dlclose(g_kept);
      g_kept = library;
      return -1;
    }
  }
  dlclose(library);
  return 0;
}
