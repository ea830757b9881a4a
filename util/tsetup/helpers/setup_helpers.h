#pragma once
// The members of the mail, account, registry and text-conversion families that only the
// setup library carries. They follow their families' conventions (twin/twin.h,
// alerter/tmapi.h): a failure pushes its reason on the status stack and returns 0, -1 or
// NULL; returned texts and lists are the caller's, freed with free() (a TUNI_ result with
// TUNI_release).
//
// This host counts as the NT family: accounts are those of its name service, "local system"
// is uid 0, and the mail interface is the linked-in mail layer (vzk/mapi).
#include <cstdint>

#include "alerter/tmapi.h"
#include "tsl/cfg.h"
#include "twin/twin.h"

// ---- Mail -------------------------------------------------------------------------------

// Writes the record below Alerter/ActionInfo/Email: PLATFORM (1, whatever the record
// holds), ENABLED, USERNAME, USERPWD, FROM, PASSWORD, the passwords scrambled. Refused as
// uid 0 (status 20060010). 0 or -1.
int TMAPI_saveMapiInfo(HCFG cfg, const TMAPI_INFO* info);
int TMAPI_isCurrentUserAdmin();
int TMAPI_isMapiInstalledCorrectly();
int TMAPI_isMapiInfoValid(const TMAPI_INFO* info);
const char* TMAPI_getDefaultProfileNameWindows();
// The names of the user's mail profiles as a multi-string (each name ended by a zero, the
// list by one more), or NULL. The user's hive is loaded for the call when it is not loaded.
char* TMAPI_getProfileListAsArray(const char* userName);
// Deletes the profile from the hive of uid 0 (".DEFAULT"). 0 or -1.
int TMAPI_removeProfileFromDefaultUser(const char* profile);
// 1: the mail layer is linked in.
int TWIN_isMapiInstalled();
// 1 when a logon with the profile (of the current user's hive) and the password succeeds,
// which for a profile with an SMTP account means STARTTLS and AUTH passed; else 0.
int TWIN_isValidMapiProfile(const char* profile, const char* password);

// ---- Accounts and groups ----------------------------------------------------------------

// Creates the account with useradd (an argument vector; no home folder) and sets its
// password through chpasswd's standard input; the password is never in an argument or a
// log. Needs root. 0 or -1 (an existing account: return code 2224).
int TWIN_createUserW(const wchar_t* user, const wchar_t* password);
int TWIN_createUserA(const char* user, const char* password);
// Adds a local account to a local group (usermod -a -G). Needs root. 0 or -1.
int TWIN_addUserToLocalGroupW(const wchar_t* user, const wchar_t* group);
int TWIN_addUserToLocalGroupA(const char* user, const char* group);
int TWIN_isDomainA(const char* name);
char* TWIN_getComputerPortionOfUserNameA(const char* user);

// SIDs are texts: "S-1-22-1-<uid>" a user, "S-1-22-2-<gid>" a group, "S-1-5-32-<rid>" a
// built-in alias. The current process's groups are its effective group, its supplementary
// groups and, when it runs as uid 0 or one of them is an administrators' group, the
// Administrators alias (rid 544).
int TWIN_isCurrentUserAdmin();
int TWIN_isCurrentUserMemberOfGroup(const char* groupSid);
char* TWIN_makeAliasSidFromRid(long rid);
// The account-domain SID of the computer with rid appended.
char* TWIN_makePhysicalSidFromRidW(const wchar_t* computer, long rid);
// This host's name (what hostname(1) shows), kept after the first call until
// TWIN__forgetLocalComputerName.
wchar_t* TWIN_getLocalComputerNameW();
char* TWIN_getLocalComputerNameA();
void TWIN__forgetLocalComputerName();

// ---- Registry ---------------------------------------------------------------------------

// The names of the key's direct subkeys as a multi-string (an empty list: one zero byte).
char* TWIN_getRegKeyListAsArray(long root, const char* path);
// Deletes the key with all its subkeys. 0 or -1.
int TWIN_deleteRegKey(long root, const char* path);
// Copies the key with its values and subkeys to the target key (created when missing),
// through a temporary file of mode 0600 in a private folder that is removed in every case.
int TWIN_copyRegKey(long sourceRoot, const char* sourcePath, long targetRoot, const char* targetPath);

// ---- Text and value conversion ----------------------------------------------------------

// One text of an array conversion: the text and the room of a destination, in characters
// for wide texts and in bytes for multibyte texts.
struct TUNI_TEXT {
  void* text;
  long size;
};
inline constexpr long TUNI_ENCODING_WIDE = 3;

void TUNI_release(void* text);
int TUNI_ArrayOfMultibyteToWideChar(const TUNI_TEXT* source, TUNI_TEXT* target, long count);
int TUNI_ArrayOfWideCharToMultibyte(const TUNI_TEXT* source, TUNI_TEXT* target, long count);
// Converts between wide texts (encoding 3) and the multibyte texts of the locale (any other
// encoding) in the calling thread's locale only; the process's locale is left alone.
int TUNI_ConvertEncodings(const char* locale, long sourceEncoding, const TUNI_TEXT* source, long targetEncoding,
                          TUNI_TEXT* target, long count);
// Byte-swaps each 4-byte value when exactly one of the flags is set. 0.
int TUNI_ConvertEndians(int sourceSwapped, const uint32_t* source, int targetSwapped, uint32_t* target, long count);
// One value of a result column in place: LONG, ULONG, FLOAT, TIME_T as 4 bytes and DOUBLE as
// 8 swapped when the byte orders differ; a STRING converted when the encodings differ;
// every other type left alone. 0 or -1.
int TUNI_ConvertTarnType(const char* locale, void* value, long type, long size, int sourceOrder, long sourceEncoding,
                         int targetOrder, long targetEncoding);
