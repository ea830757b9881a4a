/*
 * Reads the QOR user from the registry, with a default when it is missing or empty.
 */
#include "dbfinder/settings.h"

#include "vzk/registry/registry.h"

namespace dbfinder {

std::string DefaultQorUser() {
  std::string user;
  if (VZKREG_GetString(VZKREG_HKEY_CURRENT_USER, kSettingsKey, kQorUserValue, &user) == 0 && !user.empty())
    return user;
  return kDefaultQorUser;
}

}  // namespace dbfinder
