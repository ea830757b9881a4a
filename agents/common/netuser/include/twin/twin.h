#pragma once
// Accounts, user hives, registry paths and the system event log for the agents, over the
// network-user layer (platform/netapi), the registry layer and the event log layer.
//
// User names: "DOMAIN\user" (a domain account), "\\COMPUTER\user" or "COMPUTER\user" (an
// account of that computer) or "user" (this computer). Accounts are those this host's name
// service knows; a domain's accounts are those it knows as "DOMAIN\user" or "user@DOMAIN".
// An account of another computer cannot be looked up from here and is reported so.
//
// An administrator is uid 0 or a member of a group that $VZK_ADMIN_GROUPS names (names
// separated by commas or blanks; default "sudo,wheel"). A SID is the text "S-1-22-1-<uid>"
// for a user and "S-1-22-2-<gid>" for a group. A user's hive is that user's own registry file
// (~/.vzk/registry-user.cfg), visible while loaded as HKEY_USERS\<SID text>.
//
// Wide texts are the UTF-8 texts as wchar_t. Returned texts are new allocations that the
// caller frees with free(). Failures are reported on the status stack (module 26).
#include <cstddef>

// Registry root codes.
inline constexpr long TWIN_HKEY_CLASSES_ROOT = 0;
inline constexpr long TWIN_HKEY_CURRENT_USER = 1;
inline constexpr long TWIN_HKEY_LOCAL_MACHINE = 2;
inline constexpr long TWIN_HKEY_USERS = 3;

// Event types of TWIN_logEvent (anything else is information).
inline constexpr long TWIN_EVENT_ERROR = 0;
inline constexpr long TWIN_EVENT_WARNING = 1;

// The network-user binding: twelve slots, filled with stubs until bound.
int TDLL_loadNetApi();    // 1 bound (or already bound), 0 failed
int TDLL_unloadNetApi();  // 1; the slots get their stubs again
int TWIN_init();          // 0, or -1 "Unable to load Net API."
int TWIN_shutDown();      // 0, or -1 "Could not unload the Net API."

wchar_t* TUNI_mbstowcs(const char* text);
char* TUNI_wcstombs(const wchar_t* text);

int TWIN_isPlatformWindowsNT();
int TWIN_isDomainW(const wchar_t* name);
int TWIN_isDomainUserW(const wchar_t* user);
int TWIN_isDomainUserA(const char* user);
wchar_t* TWIN_getUserIdPortionOfUserNameW(const wchar_t* user);
char* TWIN_getUserIdPortionOfUserNameA(const char* user);
wchar_t* TWIN_getDomainPortionOfUserNameW(const wchar_t* user);
char* TWIN_getDomainPortionOfUserNameA(const char* user);
wchar_t* TWIN_getComputerPortionOfUserNameW(const wchar_t* user);
int TWIN_doesUserExistW(const wchar_t* user);
int TWIN_doesUserExistA(const char* user);
int TWIN_isAdminUserW(const wchar_t* user);
int TWIN_isAdminUserA(const char* user);
int TWIN_isRunningAsLocalSystem();
wchar_t* TWIN_getCurrentUserNameW();
char* TWIN_getCurrentUserNameA();
wchar_t* TWIN_getSidAsStringW(const wchar_t* user);
char* TWIN_getSidAsStringA(const char* user);
int TWIN_loadUserProfileW(const wchar_t* user);
int TWIN_loadUserProfileA(const char* user);
int TWIN_unloadUserProfileW(const wchar_t* user);
int TWIN_unloadUserProfileA(const char* user);
int TWIN_isUserProfileLoadedW(const wchar_t* user);
int TWIN_isUserProfileLoadedA(const char* user);
// The relative path inside the user's hive: *path gets "<SID text>\<relative path>" (a new
// text) and *root TWIN_HKEY_USERS. 0 or -1.
int TWIN_makeRegPathInUserProfile(const char* user, const char* relativePath, char** path, long* root);
wchar_t* TWIN_getDomainControllerNameW(const wchar_t* server, const wchar_t* domain);
// 1 when a sub-authority of the SID text (the numbers after "S-<revision>-<authority>-")
// equals rid.
int TWIN_isRidInSid(const char* sid, long rid);
// The account of a SID text on system (NULL: this computer) and the domain it belongs to
// (its own for a domain account, else this computer's name). 0 or -1.
int TWIN_getNameAndDomainFromSidW(const wchar_t* system, const char* sid, wchar_t** name, wchar_t** domain);
// The SID text of a user or group account (*sidSize: its bytes with the NUL) and its domain.
int TWIN_getSidAndDomainFromNameW(const wchar_t* system, const wchar_t* account, char** sid, long* sidSize,
                                  wchar_t** domain);
// The registry layer's hive for a root code, 0 for none.
long TWIN__getHkeyFromDefine(long root);
int TWIN_doesRegKeyExist(long root, const char* path);
// 1 when the key's value is a string (plain or expandable) equal to text (case counts).
int TWIN_isRegKeyStringEqualTo(long root, const char* path, const char* valueName, const char* text);
// Nothing here needs privileges: always 1.
int TWIN__assertPrivilege(const char* privilege, int on);
// Afterwards the source's key below HKEY_LOCAL_MACHINE (the Application log's key of
// SYSTEM/CurrentControlSet/Services/EventLog, then the source) holds EventMessageFile =
// messageFile and TypesSupported = 7; it is written only when it does not already. 0 or -1.
int TWIN_verifyEventLogSource(const char* source, const char* messageFile);
// Verifies the source and writes one event of the type with category 0, the event id and
// the first of texts (none when texts is NULL) to the system log. 0 or -1.
int TWIN_logEvent(long type, const char* source, const char* messageFile, long eventId, const char* const* texts);
int TWIN_getCurrentDirectory(char* buffer, long size);
