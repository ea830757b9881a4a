#pragma once
// The display-control modules of a test, registered where the console or host it starts
// finds them (see control_modules.h).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "testkit/control_modules.h"

namespace testkit {

// Success once every module has loaded and registered, in order; else the first that did
// not, and why. Assert it: a test without its controls shows nothing worth checking.
inline ::testing::AssertionResult RegisterControlModules(std::initializer_list<const char*> modules) {
  std::string why;
  if (!LoadAndRegisterModules({modules.begin(), modules.end()}, &why)) return ::testing::AssertionFailure() << why;
  return ::testing::AssertionSuccess();
}

}  // namespace testkit
