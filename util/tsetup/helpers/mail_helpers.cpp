// The mail settings record's writer and the mail-profile helpers of the mail pages.
#include <pwd.h>
#include <string.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "setup_helpers.h"
#include "tsl/scrambler.h"
#include "tsl/status.h"
#include "twin/twin.h"
#include "vzk/mapi/mapi.h"
#include "vzk/mapi/profile.h"
#include "vzk/registry/registry.h"

namespace {

constexpr long MapiLoc(long function, long site) { return 20 * 1000000L + function * 1000 + site; }
constexpr long TwinLoc(long function, long site) { return 26 * 1000000L + function * 1000 + site; }
constexpr int32_t kThisPlatform = 1;
constexpr long kNameField = 256;
constexpr long kScrambledField = 511;

struct FreeText {
  void operator()(char* p) const { std::free(p); }
};

// A text of the record as its whole fixed-size field, zero-padded.
bool WriteField(HCFG cfg, const char* name, const char* text, long width) {
  char field[512] = {};
  std::memcpy(field, text, strnlen(text, static_cast<size_t>(width) - 1));
  return TSL_CfgWrite(cfg, TMAPI_SETTINGS_KEY, name, T_STRING, width, field) >= 0;
}

// The scrambled text of a password (256 characters at most) in a 512-byte buffer.
bool Scramble(const char* clear, char* text) {
  std::memset(text, 0, 512);
  const long len = static_cast<long>(strnlen(clear, 255));
  return TSL_CryptStringAsciz(clear, len, text) >= 0;
}

}  // namespace

int TMAPI_saveMapiInfo(HCFG cfg, const TMAPI_INFO* info) {
  if (info == nullptr) return -1;
  if (TWIN_isRunningAsLocalSystem() == 1) {
    TSL_PushStatus(MapiLoc(60, 10), -1, 0, "This internal function cannot be called under the Default User.");
    return -1;
  }
  char userPwd[512], profilePwd[512];
  struct Wipe {
    char* a;
    char* b;
    ~Wipe() {
      explicit_bzero(a, 512);
      explicit_bzero(b, 512);
    }
  } wipe{userPwd, profilePwd};
  if (!Scramble(info->userPassword, userPwd) || !Scramble(info->password, profilePwd)) {
    TSL_PushStatus(MapiLoc(60, 20), -1, 0, "Could not scramble the passwords of the MAPI EMAIL config.");
    return -1;
  }
  const int32_t platform = kThisPlatform;
  const int32_t enabled = info->enabled;
  if (TSL_CfgWrite(cfg, TMAPI_SETTINGS_KEY, "PLATFORM", T_LONG, 4, &platform) < 0 ||
      TSL_CfgWrite(cfg, TMAPI_SETTINGS_KEY, "ENABLED", T_LONG, 4, &enabled) < 0 ||
      !WriteField(cfg, "USERNAME", info->userName, kNameField) ||
      !WriteField(cfg, "USERPWD", userPwd, kScrambledField) || !WriteField(cfg, "FROM", info->from, kNameField) ||
      !WriteField(cfg, "PASSWORD", profilePwd, kScrambledField)) {
    TSL_PushStatus(MapiLoc(60, 30), -1, 0, "Could not write the MAPI EMAIL config.");
    return -1;
  }
  return 0;
}

int TMAPI_isCurrentUserAdmin() { return TWIN_isCurrentUserAdmin(); }

int TMAPI_isMapiInstalledCorrectly() { return TWIN_isMapiInstalled(); }

int TMAPI_isMapiInfoValid(const TMAPI_INFO* info) {
  if (info == nullptr) return 0;
  return TWIN_isValidMapiProfile(info->from, info->password);
}

const char* TMAPI_getDefaultProfileNameWindows() { return "MS Exchange Settings"; }

char* TMAPI_getProfileListAsArray(const char* userName) {
  if (userName == nullptr) {
    TSL_PushStatus(MapiLoc(122, 50), -1, 0, "Username is null.");
    return nullptr;
  }
  const bool loaded = TWIN_isUserProfileLoadedA(userName) == 1;
  if (!loaded && TWIN_loadUserProfileA(userName) != 0) {
    TSL_PushStatus(MapiLoc(122, 100), -1, 0, "Could not load user profile for username %s.", userName);
    return nullptr;
  }
  char* list = nullptr;
  char* raw = nullptr;
  long root = 0;
  if (TWIN_makeRegPathInUserProfile(userName, VZKMAPI_PROFILES_KEY, &raw, &root) != 0 || raw == nullptr) {
    TSL_PushStatus(MapiLoc(122, 500), -1, 0, "Could not get registry path (%s) in user profile (%s).",
                   VZKMAPI_PROFILES_KEY, userName);
  } else {
    std::unique_ptr<char, FreeText> path(raw);
    list = TWIN_getRegKeyListAsArray(root, path.get());
    if (list == nullptr)
      TSL_PushStatus(MapiLoc(122, 500), -1, 0, "Could not get list of keys for registry path %s.", path.get());
  }
  if (!loaded && TWIN_unloadUserProfileA(userName) != 0)
    TSL_PushStatus(MapiLoc(122, 900), -1, 0, "Could not unload user profile for username %s.", userName);
  return list;
}

int TMAPI_removeProfileFromDefaultUser(const char* profile) {
  if (profile == nullptr || !VZKMAPI_IsProfileName(profile)) return -1;
  // The default user's hive is that of uid 0, seen as HKEY_USERS\.DEFAULT while loaded.
  const bool loaded = VZKREG_KeyExists(VZKREG_HKEY_USERS, ".DEFAULT") == 1;
  if (!loaded) {
    const passwd* root = getpwuid(0);
    if (root == nullptr || root->pw_dir == nullptr ||
        VZKREG_LoadHive(".DEFAULT", VZKREG_UserHivePath(root->pw_dir).c_str(), 0, 0) != VZKREG_OK)
      return -1;
  }
  std::string path = std::string(".DEFAULT\\") + VZKMAPI_PROFILES_KEY + "\\" + profile;
  if (path.size() > 255) path.resize(255);
  const int rc = TWIN_deleteRegKey(TWIN_HKEY_USERS, path.c_str());
  if (!loaded) VZKREG_UnloadHive(".DEFAULT");
  return rc;
}

int TWIN_isMapiInstalled() { return 1; }

int TWIN_isValidMapiProfile(const char* profile, const char* password) {
  if (profile == nullptr) {
    TSL_PushStatus(TwinLoc(39, 50), -1, 0, "MAPI profile name is null.");
    return 0;
  }
  if (password == nullptr) {
    TSL_PushStatus(TwinLoc(39, 55), -1, 0, "MAPI profile password is null.");
    return 0;
  }
  if (VZKMAPI_Initialize(0, 0) != VZKMAPI_OK) {
    TSL_PushStatus(TwinLoc(39, 100), -1, 0, "Could not load %s.", "the mail layer");
    return 0;
  }
  VZKMAPI_OBJECT* session = nullptr;
  const int32_t rc = VZKMAPI_LogonEx(profile, password, VZKMAPI_LOGON_NEW_SESSION | VZKMAPI_LOGON_EXPLICIT_PROFILE,
                                     &session);
  int valid = 0;
  if (rc != VZKMAPI_OK || session == nullptr) {
    TSL_PushStatus(TwinLoc(39, 800), rc, 0, "Could not do a MAPI logon with profile name %s and given password.",
                   profile);
  } else {
    VZKMAPI_Logoff(session, 0);
    valid = 1;
  }
  if (session != nullptr) VZKMAPI_Release(session);
  VZKMAPI_Uninitialize();
  return valid;
}
