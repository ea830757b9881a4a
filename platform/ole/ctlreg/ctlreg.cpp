// ctlreg: registers a control module's classes in the system hive, or removes them, by
// calling the module's own registration entry points, as an installer does.
//
//   ctlreg [-u] [-s] <module>
//     -u  unregister instead of register
//     -s  silent: print nothing on success (failures still go to standard error)
//
// Exit codes: 0 done, 1 usage, 3 the module cannot be loaded or is no control module of
// this interface version, 5 its entry point failed.
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "vzk/ole/dispatch.h"
#include "vzk/ole/registration.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: ctlreg [-u] [-s] <module>\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false, silent = false;
  std::string module;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0) unregister = true;
    else if (std::strcmp(argv[i], "-s") == 0) silent = true;
    else if (argv[i][0] == '-' || !module.empty()) return Usage();
    else module = argv[i];
  }
  if (module.empty()) return Usage();
  // The module is named by the file given, resolved to its absolute path: a bare name is a
  // file in the current folder, never a library search.
  char resolved[PATH_MAX];
  if (::realpath(module.c_str(), resolved) == nullptr) {
    std::fprintf(stderr, "ctlreg: %s: %s\n", module.c_str(), std::strerror(errno));
    return 3;
  }
  std::string error;
  const VzkOleModule* m = vzk::ole::LoadModule(resolved, &error);
  if (m == nullptr) {
    std::fprintf(stderr, "ctlreg: %s\n", error.c_str());
    return 3;
  }
  auto entry = unregister ? m->DllUnregisterServer : m->DllRegisterServer;
  const char* what = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  if (entry == nullptr) {
    std::fprintf(stderr, "ctlreg: %s has no %s\n", resolved, what);
    return 3;
  }
  const int32_t rc = entry();
  if (rc != vzk::ole::kOleOk) {
    std::fprintf(stderr, "ctlreg: %s in %s failed with 0x%08X (hive %s)\n", what, resolved, static_cast<uint32_t>(rc),
                 vzk::ole::RegistrationHive().c_str());
    return 5;
  }
  if (!silent)
    std::printf("%s in %s succeeded: %u classes %s %s\n", what, resolved, m->classCount,
                unregister ? "removed from" : "registered in", vzk::ole::RegistrationHive().c_str());
  return 0;
}
