#pragma once
// The wizard's settings, in the user hive of the registry layer under kSettingsKey.
#include <string>

namespace dbfinder {

inline constexpr const char* kSettingsKey = "SOFTWARE\\Orvalen\\Entity Setup";
inline constexpr const char* kQorUserValue = "QorUser";
inline constexpr const char* kDefaultQorUser = "admin";

// The user of the first QOR login of a run: the setting, or "admin".
std::string DefaultQorUser();

}  // namespace dbfinder
