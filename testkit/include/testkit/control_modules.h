#pragma once
// Display-control modules registered by a test or a benchmark itself, each loaded from its
// path and its classes written into the registry's system hive of the moment
// (VZK_REGISTRY_SYSTEM, which a server tree or a test's own folder sets), where a console or
// a host it starts finds them by class id.
#include <string>
#include <vector>

#include "vzk/ole/registration.h"

namespace testkit {

// True once every module has loaded and registered, in order; else false, with the first
// that did not and why in *why.
inline bool LoadAndRegisterModules(const std::vector<std::string>& modules, std::string* why) {
  for (const std::string& module : modules) {
    std::string error;
    const VzkOleModule* m = vzk::ole::LoadModule(module, &error);
    if (m == nullptr) {
      *why = "loading " + module + ": " + error;
      return false;
    }
    if (const int32_t rc = m->DllRegisterServer(); rc != 0) {
      *why = "registering " + module + " in " + vzk::ole::RegistrationHive() + ": " + std::to_string(rc);
      return false;
    }
  }
  return true;
}

}  // namespace testkit
