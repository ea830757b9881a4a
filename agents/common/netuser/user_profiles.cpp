// User hives below HKEY_USERS and the registry helpers.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "twin_internal.h"
#include "vzk/registry/registry.h"

using twin::Loc;

namespace {

// Loads and unloads a user's registry hive below HKEY_USERS, under a key named by the user's SID
// text, and answers small registry queries. For a load, HiveOf gathers the SID, the account data
// and the hive path, and LoadW then checks the folders and owners before it hands the file to the
// registry. Unloading and the loaded test need only the SID. The A functions convert the name and
// call their W twins. Queries that take a root number translate it with TWIN__getHkeyFromDefine
// first.
struct Hive {
  std::string sid;
  std::string file;
  VZKNET_USER_INFO info;
};

// The user's SID text and hive file. False after a report.
bool HiveOf(const wchar_t* user, long function, Hive* out) {
  wchar_t* sid = TWIN_getSidAsStringW(user);
  if (sid == nullptr) return false;
  twin::ToUtf8(sid, &out->sid);
  std::free(sid);
  std::string name, target;
  twin::ToUtf8(user, &name);
  // The order matters: Target fills in the machine that NetUserGetInfo then asks, a domain
  // controller or a computer. When Target itself fails, this status is pushed after its own.
  if (!twin::Target(name, &target, Loc(function, 40), "Error getting domain of domain username %s.") ||
      TDLL_netApi().NetUserGetInfo(target.c_str(), twin::UserIdPart(name).c_str(), &out->info) != VZKNET_OK) {
    TSL_PushStatus(Loc(function, 50), -1, 0, "Could not look up userid %s.", name);
    return false;
  }
  out->file = VZKREG_UserHivePath(out->info.homeDir);
  return true;
}

// The hive file and its folder must be the user's own (or this process's) and no links: a
// hive is opened for writing, and a link planted in a home folder must not redirect that.
bool OwnedByUser(const std::string& path, long uid, bool folder) {
  struct stat st {};
  // lstat looks at a link itself, so a link fails both kind tests below. A path that does not
  // exist passes; other errors, such as EACCES, refuse it.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  const bool kind = folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
  return kind && (static_cast<long>(st.st_uid) == uid || st.st_uid == geteuid());
}

int LoadW(const wchar_t* user) {
  if (user == nullptr) {
    TSL_PushStatus(Loc(41, 10), -1, 0, "Username is null.");
    return -1;
  }
  if (!twin::RequireNT(Loc(41, 15))) return -1;
  Hive h;
  if (!HiveOf(user, 41, &h)) return -1;
  struct stat st {};
  const std::string folder = h.file.substr(0, h.file.rfind('/'));
  // The tests stop at the first failure, so VZKREG_LoadHive runs only once the home folder exists
  // and both ownership checks have passed. One status covers all of these failures.
  if (h.info.homeDir.empty() || ::stat(h.info.homeDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      !OwnedByUser(folder, h.info.uid, true) || !OwnedByUser(h.file, h.info.uid, false) ||
      VZKREG_LoadHive(h.sid.c_str(), h.file.c_str(), h.info.uid, h.info.gid) != VZKREG_OK) {
    TSL_PushStatus(Loc(41, 60), -1, 0, "Could not load user profile file %s into HKEY_USERS.", h.file);
    return -1;
  }
  return 0;
}

}  // namespace

int TWIN_loadUserProfileW(const wchar_t* user) { return LoadW(user); }

int TWIN_loadUserProfileA(const char* user) {
  return twin::WithWideUser(user, 42, -1, [](const wchar_t* w) { return TWIN_loadUserProfileW(w); });
}

// The SID text is the key that LoadW loaded the hive under, so neither the home folder nor the
// hive file is looked at here.
int TWIN_unloadUserProfileW(const wchar_t* user) {
  if (user == nullptr) {
    TSL_PushStatus(Loc(43, 10), -1, 0, "Username is null.");
    return -1;
  }
  if (!twin::RequireNT(Loc(43, 15))) return -1;
  wchar_t* sid = TWIN_getSidAsStringW(user);
  if (sid == nullptr) return -1;
  std::string s;
  twin::ToUtf8(sid, &s);
  std::free(sid);
  if (VZKREG_UnloadHive(s.c_str()) != VZKREG_OK) {
    TSL_PushStatus(Loc(43, 20), -1, 0, "Could not unload user profile %s from HKEY_USERS.", s);
    return -1;
  }
  return 0;
}

int TWIN_unloadUserProfileA(const char* user) {
  return twin::WithWideUser(user, 44, -1, [](const wchar_t* w) { return TWIN_unloadUserProfileW(w); });
}

// 0 stands for "not loaded" and for a failure alike; a null name or a missing platform feature
// also leaves a status.
int TWIN_isUserProfileLoadedW(const wchar_t* user) {
  if (user == nullptr) {
    TSL_PushStatus(Loc(46, 10), -1, 0, "Username is null.");
    return 0;
  }
  if (!twin::RequireNT(Loc(46, 15))) return 0;
  wchar_t* sid = TWIN_getSidAsStringW(user);
  if (sid == nullptr) return 0;
  std::string s;
  twin::ToUtf8(sid, &s);
  std::free(sid);
  // Only an answer of 1 counts as loaded; whatever else the call returns becomes 0.
  return VZKREG_KeyExists(VZKREG_HKEY_USERS, s.c_str()) == 1 ? 1 : 0;
}

int TWIN_isUserProfileLoadedA(const char* user) {
  return twin::WithWideUser(user, 47, 0, [](const wchar_t* w) { return TWIN_isUserProfileLoadedW(w); });
}

// For the SID S-1-5-21-7 and the relative path Software\X this gives S-1-5-21-7\Software\X, to be
// used with *root. The caller frees *path. The registry is not asked, so success does not mean
// that the hive is loaded or the key exists.
int TWIN_makeRegPathInUserProfile(const char* user, const char* relativePath, char** path, long* root) {
  if (user == nullptr || relativePath == nullptr || path == nullptr || root == nullptr) {
    // Printing the four pointers shows which argument was null without reading the texts.
    TSL_PushStatus(Loc(49, 10), -1, 0, "Invalid method arguments. %p %p %p %p", static_cast<const void*>(user),
                   static_cast<const void*>(relativePath), static_cast<const void*>(path),
                   static_cast<const void*>(root));
    return -1;
  }
  *path = nullptr;
  char* sid = TWIN_getSidAsStringA(user);
  if (sid == nullptr) {
    TSL_PushStatus(Loc(49, 20), -1, 0, "Could not get SID of user %s.", user);
    return -1;
  }
  *path = twin::NewText(std::string(sid) + "\\" + relativePath);
  std::free(sid);
  if (*path == nullptr) {
    TSL_PushStatus(Loc(49, 30), -1, 0, "Could not allocate the registry path for user %s.", user);
    return -1;
  }
  *root = TWIN_HKEY_USERS;
  return 0;
}

// A root outside the four gives 0, which the two functions below answer with 0 before they reach
// the registry.
long TWIN__getHkeyFromDefine(long root) {
  switch (root) {
    case TWIN_HKEY_CLASSES_ROOT:
      return VZKREG_HKEY_CLASSES_ROOT;
    case TWIN_HKEY_CURRENT_USER:
      return VZKREG_HKEY_CURRENT_USER;
    case TWIN_HKEY_LOCAL_MACHINE:
      return VZKREG_HKEY_LOCAL_MACHINE;
    case TWIN_HKEY_USERS:
      return VZKREG_HKEY_USERS;
    default:
      return 0;
  }
}

int TWIN_doesRegKeyExist(long root, const char* path) {
  const long hive = TWIN__getHkeyFromDefine(root);
  if (hive == 0 || path == nullptr) return 0;
  return VZKREG_KeyExists(hive, path) == 1 ? 1 : 0;
}

int TWIN_isRegKeyStringEqualTo(long root, const char* path, const char* valueName, const char* text) {
  const long hive = TWIN__getHkeyFromDefine(root);
  if (hive == 0 || path == nullptr || valueName == nullptr || text == nullptr) return 0;
  std::string value;
  // A value that cannot be read counts as different. The comparison is exact, so upper and lower
  // case differ.
  return VZKREG_GetString(hive, path, valueName, &value) == VZKREG_OK && value == text ? 1 : 0;
}

int TWIN__assertPrivilege(const char* /*privilege*/, int /*on*/) { return 1; }
