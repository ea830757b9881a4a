#pragma once
// The installation root, as the installer records it in the registry.
#include <string>

namespace qelif {

inline constexpr const char* kHomeKey = "SOFTWARE\\Orvalen";
inline constexpr const char* kHomeValue = "KESTRAVON_HOME";

struct HomeRead {
  enum class Result { Ok, NoKey, NoValue, NotText };
  Result result = Result::Ok;
  long code = 0;     // the registry layer's code of a failure
  std::string home;  // with Ok
};

// Reads the value anew (at most 255 bytes); records nothing.
HomeRead ReadHome();

}  // namespace qelif
