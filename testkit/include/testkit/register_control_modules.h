#pragma once
// Display-control modules registered by the test itself, each loaded from its path and its
// classes written into the registry's system hive of the moment (VZK_REGISTRY_SYSTEM, which a
// server tree or a test's own folder sets), where a console or a host the test starts finds
// them by class id.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "vzk/ole/registration.h"

namespace testkit {

// Success once every module has loaded and registered, in order; else the first that did
// not, and why. Assert it: a test without its controls shows nothing worth checking.
inline ::testing::AssertionResult RegisterControlModules(std::initializer_list<const char*> modules) {
  for (const char* module : modules) {
    std::string error;
    const VzkOleModule* m = vzk::ole::LoadModule(module, &error);
    if (m == nullptr) return ::testing::AssertionFailure() << "loading " << module << ": " << error;
    if (const int32_t rc = m->DllRegisterServer(); rc != 0)
      return ::testing::AssertionFailure() << "registering " << module << " in " << vzk::ole::RegistrationHive()
                                           << ": " << rc;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testkit
