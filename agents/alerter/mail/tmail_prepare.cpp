// Before the mail sender runs: mail enabled, the account it runs under, its mail profile.
#include <string.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "alerter/tmapi.h"
#include "tsl/status.h"
#include "twin/twin.h"
#include "vzk/mapi/profile.h"

namespace {

// Works out the account a mail sender runs under and checks that its mail profile exists there.
// TMAPI_prepareToRunTmail reads the settings, compares the configured account with the current
// one, then has TMAPI_doesProfileExistLocally look up the profile, loading that account's user
// profile for the time of the lookup if needed. Status locations are built by Loc: Loc(10, 23) is
// 20010023.
constexpr long Loc(long function, long site) { return 20 * 1000000 + function * 1000 + site; }

struct FreeText {
  void operator()(char* p) const { std::free(p); }
};
using Text = std::unique_ptr<char, FreeText>;

// The target must hold 256 bytes: text of 300 bytes is cut to 255 and the zero goes to out[255].
void CopyOut(char* out, const char* text) {
  const size_t n = strnlen(text, 255);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

int TMAPI_doesUserExist(const char* userName) {
  return userName != nullptr && *userName != '\0' && TWIN_doesUserExistA(userName) == 1 ? 1 : 0;
}

int TMAPI_isUserAdmin(const char* userName) {
  return TMAPI_doesUserExist(userName) == 1 && TWIN_isAdminUserA(userName) == 1 ? 1 : 0;
}

int TMAPI_doesProfileExistLocally(const char* userName, const char* profile) {
  if (profile == nullptr || !VZKMAPI_IsProfileName(profile)) return 0;
  // No name stands for the current user, whose key is looked up without loading a profile.
  if (userName == nullptr || *userName == '\0')
    return TWIN_doesRegKeyExist(TWIN_HKEY_CURRENT_USER, VZKMAPI_ProfileKey(profile).c_str()) == 1 ? 1 : 0;
  // Remembered so that only a profile loaded here is unloaded below; one that was already loaded
  // stays.
  const bool loaded = TWIN_isUserProfileLoadedA(userName) == 1;
  if (!loaded && TWIN_loadUserProfileA(userName) != 0) {
    TSL_PushStatus(Loc(122, 600), -1, 0, "Could not load user profile %s.", std::string(userName));
    return 0;
  }
  char* raw = nullptr;
  long root = 0;
  int exists = 0;
  if (TWIN_makeRegPathInUserProfile(userName, VZKMAPI_PROFILES_KEY, &raw, &root) != 0 || raw == nullptr) {
    TSL_PushStatus(Loc(122, 700), -1, 0, "Could not make full registry path in user profile %s (rel: %s)",
                   std::string(userName), std::string(VZKMAPI_PROFILES_KEY));
  } else {
    Text path(raw);
    exists = TWIN_doesRegKeyExist(root, (std::string(path.get()) + "\\" + profile).c_str()) == 1 ? 1 : 0;
  }
  if (!loaded && TWIN_unloadUserProfileA(userName) != 0)
    TSL_PushStatus(Loc(122, 900), -1, 0, "Could not unload user profile %s.", std::string(userName));
  return exists;
}

int TMAPI_prepareToRunTmail(HCFG cfg, char* userName, char* password) {
  if (userName == nullptr || password == nullptr) return -1;
  // Emptied before anything can fail; a name still empty on success means the current account will
  // do.
  userName[0] = '\0';
  password[0] = '\0';
  TMAPI_INFO info{};
  // Both passwords in info are wiped on each way out from here, the early returns included.
  struct Wipe {
    TMAPI_INFO* i;
    ~Wipe() { explicit_bzero(i, sizeof *i); }
  } wipe{&info};
  if (TMAPI_getMapiInfo(cfg, &info) != 0) {
    TSL_PushStatus(Loc(10, 10), -1, 0, "Error reading MAPI info from config file.");
    return -1;
  }
  if (info.enabled == 0) {
    TSL_PushStatus(Loc(10, 20), -1, 0, "Attempting to send e-mail when MAPI support is disabled.");
    return -1;
  }
  Text current(TWIN_getCurrentUserNameA());
  if (!current) {
    TSL_PushStatus(Loc(10, 23), -1, 0, "Could not get current username.");
    return -1;
  }
  // Case is ignored: a configured "Mail" under the current user "mail" needs no switch. Under the
  // local system account the switch is compulsory, so an empty configured name fails the admin
  // check below.
  if (TWIN_isRunningAsLocalSystem() == 1 || (info.userName[0] != '\0' && strcasecmp(info.userName, current.get()) != 0)) {
    if (TMAPI_isUserAdmin(info.userName) != 1) {
      TSL_PushStatus(Loc(10, 30), -1, 0, "Invalid user %s in MAPI info in config file.", std::string(info.userName));
      return -1;
    }
    CopyOut(userName, info.userName);
    CopyOut(password, info.userPassword);
  }
  if (TMAPI_doesProfileExistLocally(userName, info.from) != 1) {
    TSL_PushStatus(Loc(10, 40), -1, 0, "Local MAPI profile %s does not exist in user profile %s.",
                   std::string(info.from), std::string(userName[0] != '\0' ? userName : "<current>"));
    // Clears the full 256 bytes, the size the caller's password buffer must have.
    explicit_bzero(password, 256);
    userName[0] = '\0';
    return -1;
  }
  return 0;
}
