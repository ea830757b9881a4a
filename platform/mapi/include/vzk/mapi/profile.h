#pragma once
// Mail profiles: one key per profile below the profiles key of a registry hive (the user
// hive of the account that sends, HKEY_CURRENT_USER for the running program), holding how to
// reach the SMTP server and who the mail is from. A profile holds no password: the logon
// brings it.
//
//   <profiles key>\<name>
//     SmtpHost        SZ     host name or address of the SMTP server
//     SmtpPort        DWORD  its port (default 25)
//     SenderAddress   SZ     the From of every message: "address" or "Name <address>"
//     SmtpAccount     SZ     optional: the account to authenticate as (STARTTLS is then required)
//     TimeoutSeconds  DWORD  connect, read and write time-out (default 30)
//     CAFile          SZ     optional: the certificates that STARTTLS trusts (default the system's)
//   <profiles key>
//     DefaultProfile  SZ     the profile of a logon without a name
#include <string>
#include <vector>

inline constexpr const char* VZKMAPI_PROFILES_KEY =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";
inline constexpr const char* VZKMAPI_DEFAULT_PROFILE_VALUE = "DefaultProfile";
inline constexpr long VZKMAPI_DEFAULT_SMTP_PORT = 25;
inline constexpr long VZKMAPI_DEFAULT_TIMEOUT_SECONDS = 30;

struct VZKMAPI_PROFILE {
  std::string name;
  std::string host;
  long port = VZKMAPI_DEFAULT_SMTP_PORT;
  std::string sender;
  std::string account;
  long timeoutSeconds = VZKMAPI_DEFAULT_TIMEOUT_SECONDS;
  std::string caFile;
};

// A profile name is 1 to 64 characters, none of them a key separator ("\" or "/") or a
// control character.
bool VZKMAPI_IsProfileName(const char* name);
// The profile's key inside a hive (for a hive loaded under HKEY_USERS, prefix the hive's name).
std::string VZKMAPI_ProfileKey(const char* name);

// 1 when the profile's key exists in the hive below `prefix` ("" for the hive itself, or the
// name of a hive loaded under HKEY_USERS), 0 when not, -1 on error.
int VZKMAPI_ProfileExists(long hive, const char* prefix, const char* name);

// 0; -2 when there is no such profile; -1 for a bad name or a value of the wrong type (the
// reason in *why when given).
int VZKMAPI_ReadProfile(long hive, const char* name, VZKMAPI_PROFILE* out, std::string* why = nullptr);
// Checks the values (host, port 1-65535, sender address, time-out 1-3600) and writes them,
// replacing the profile. 0, or -1 with the reason.
int VZKMAPI_WriteProfile(long hive, const VZKMAPI_PROFILE& profile, std::string* why = nullptr);
// 0, -2 when there is no such profile, -1. A default naming it is removed too.
int VZKMAPI_DeleteProfile(long hive, const char* name);
// The names of the hive's profiles. 0 (none is not an error) or -1.
int VZKMAPI_ListProfiles(long hive, std::vector<std::string>* names);
int VZKMAPI_SetDefaultProfile(long hive, const char* name);
// 0 with the name, -2 when none is set, -1.
int VZKMAPI_GetDefaultProfile(long hive, std::string* name);
