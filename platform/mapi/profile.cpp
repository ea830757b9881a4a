/*
 * Keeps mail profiles in a registry hive: each profile is a key below VZKMAPI_PROFILES_KEY, and
 * the name of the default profile is a value of that parent key. Reading and writing both go
 * through Check, so a profile that breaks a rule is neither handed out nor stored. The functions
 * hold no state of their own; the hive passed in is all they share. Reading and deleting return 0
 * on success, VZKREG_NO_KEY for a missing profile and -1 for other failures.
 */
#include "vzk/mapi/profile.h"

#include <strings.h>

#include <cstring>

#include "vzk/mapi/mail_text.h"
#include "vzk/registry/registry.h"

namespace {

void Set(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
}

// An optional text value: absent is empty.
int OptionalString(long hive, const std::string& key, const char* name, std::string* out) {
  const int rc = VZKREG_GetString(hive, key.c_str(), name, out);
  // Only a missing value turns into success. Other codes go back to the caller, so ReadProfile can
  // tell an unreadable value from an absent one.
  if (rc == VZKREG_NO_VALUE) {
    out->clear();
    return VZKREG_OK;
  }
  return rc;
}

// Works like OptionalString, but a missing value becomes otherwise: a profile without SmtpPort
// reads as VZKMAPI_DEFAULT_SMTP_PORT.
int OptionalDword(long hive, const std::string& key, const char* name, long* out, long otherwise) {
  const int rc = VZKREG_GetDword(hive, key.c_str(), name, out);
  if (rc == VZKREG_NO_VALUE) {
    *out = otherwise;
    return VZKREG_OK;
  }
  return rc;
}

// Stops at the first broken rule and reports that one. The name is checked first because the later
// messages quote it.
bool Check(const VZKMAPI_PROFILE& p, std::string* why) {
  if (!VZKMAPI_IsProfileName(p.name.c_str())) {
    Set(why, "a profile name is 1 to 64 characters without \"\\\", \"/\" or control characters");
    return false;
  }
  if (p.host.empty() || p.host.find_first_of(" \t\r\n") != std::string::npos) {
    Set(why, "the SMTP host of profile " + p.name + " is empty or holds a blank");
    return false;
  }
  if (p.port < 1 || p.port > 65535) {
    Set(why, "the SMTP port of profile " + p.name + " is not from 1 to 65535");
    return false;
  }
  std::string reason;
  // The parsed result is dropped, as only the verdict counts here; the profile keeps the sender
  // text as it was given.
  if (!vzk::mapi::ParseAddress(p.sender, nullptr, &reason)) {
    Set(why, "the sender address of profile " + p.name + " is no mail address: " + reason);
    return false;
  }
  // An empty account passes, since the account is optional; WriteProfile then stores no value for
  // it.
  if (p.account.find_first_of("\r\n") != std::string::npos) {
    Set(why, "the SMTP account of profile " + p.name + " holds a line break");
    return false;
  }
  if (p.timeoutSeconds < 1 || p.timeoutSeconds > 3600) {
    Set(why, "the time-out of profile " + p.name + " is not from 1 to 3600 seconds");
    return false;
  }
  return true;
}

}  // namespace

bool VZKMAPI_IsProfileName(const char* name) {
  if (name == nullptr) return false;
  const size_t n = std::strlen(name);
  // The limit counts bytes, so a letter that takes two bytes in UTF-8 uses up two of the 64.
  if (n == 0 || n > 64) return false;
  for (const char* p = name; *p != '\0'; ++p) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, fall below 0x20
    // and be refused.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/') return false;
  }
  return true;
}

// Does not check the name itself: a backslash in it would lead to a deeper key, so callers run
// VZKMAPI_IsProfileName or Check first.
std::string VZKMAPI_ProfileKey(const char* name) {
  return std::string(VZKMAPI_PROFILES_KEY) + "\\" + (name != nullptr ? name : "");
}

int VZKMAPI_ProfileExists(long hive, const char* prefix, const char* name) {
  if (!VZKMAPI_IsProfileName(name)) return 0;
  std::string key = VZKMAPI_ProfileKey(name);
  // The prefix is a key path without a closing backslash: with "A" the key looked for is "A\"
  // followed by the usual profile key.
  if (prefix != nullptr && *prefix != '\0') key = std::string(prefix) + "\\" + key;
  return VZKREG_KeyExists(hive, key.c_str());
}

int VZKMAPI_ReadProfile(long hive, const char* name, VZKMAPI_PROFILE* out, std::string* why) {
  if (out == nullptr || !VZKMAPI_IsProfileName(name)) {
    Set(why, "no valid profile name");
    return -1;
  }
  const std::string key = VZKMAPI_ProfileKey(name);
  const int exists = VZKREG_KeyExists(hive, key.c_str());
  if (exists == 0) {
    Set(why, std::string("there is no mail profile ") + name + " in " + VZKREG_HivePath(hive));
    return VZKREG_NO_KEY;
  }
  if (exists < 0) {
    Set(why, "the registry hive " + VZKREG_HivePath(hive) + " cannot be read");
    return -1;
  }
  // Filled on the side and moved to out only after Check, so a failed read leaves the caller's
  // profile as it was.
  VZKMAPI_PROFILE p;
  p.name = name;
  const struct {
    const char* value;
    std::string* text;
    bool required;
  } texts[] = {{"SmtpHost", &p.host, true}, {"SenderAddress", &p.sender, true}, {"SmtpAccount", &p.account, false},
               {"CAFile", &p.caFile, false}};
  for (const auto& t : texts) {
    const int rc = t.required ? VZKREG_GetString(hive, key.c_str(), t.value, t.text)
                              : OptionalString(hive, key.c_str(), t.value, t.text);
    if (rc != VZKREG_OK) {
      Set(why, std::string("mail profile ") + name + (rc == VZKREG_NO_VALUE ? " has no " : " has an unreadable ") +
                   t.value);
      return -1;
    }
  }
  if (OptionalDword(hive, key, "SmtpPort", &p.port, VZKMAPI_DEFAULT_SMTP_PORT) != VZKREG_OK ||
      OptionalDword(hive, key, "TimeoutSeconds", &p.timeoutSeconds, VZKMAPI_DEFAULT_TIMEOUT_SECONDS) != VZKREG_OK) {
    Set(why, std::string("mail profile ") + name + " has an SmtpPort or TimeoutSeconds that is no DWORD");
    return -1;
  }
  // The hive may hold values that were not written by VZKMAPI_WriteProfile, such as a port of 0,
  // so they meet the same rules here.
  if (!Check(p, why)) return -1;
  *out = std::move(p);
  return 0;
}

int VZKMAPI_WriteProfile(long hive, const VZKMAPI_PROFILE& p, std::string* why) {
  if (!Check(p, why)) return -1;
  const std::string key = VZKMAPI_ProfileKey(p.name.c_str());
  // A profile is replaced whole: values it no longer has go away.
  const int del = VZKREG_DeleteKey(hive, key.c_str());
  bool ok = del == VZKREG_OK || del == VZKREG_NO_KEY;
  // From here each step runs only if all before it succeeded; the first failure skips the rest.
  ok = ok && VZKREG_CreateKey(hive, key.c_str()) == VZKREG_OK;
  ok = ok && VZKREG_SetString(hive, key.c_str(), "SmtpHost", p.host) == VZKREG_OK;
  ok = ok && VZKREG_SetDword(hive, key.c_str(), "SmtpPort", p.port) == VZKREG_OK;
  ok = ok && VZKREG_SetString(hive, key.c_str(), "SenderAddress", p.sender) == VZKREG_OK;
  // An empty account is left out, and OptionalString reads the absent value back as empty, so the
  // round trip keeps it. The same goes for CAFile.
  ok = ok && (p.account.empty() || VZKREG_SetString(hive, key.c_str(), "SmtpAccount", p.account) == VZKREG_OK);
  ok = ok && VZKREG_SetDword(hive, key.c_str(), "TimeoutSeconds", p.timeoutSeconds) == VZKREG_OK;
  ok = ok && (p.caFile.empty() || VZKREG_SetString(hive, key.c_str(), "CAFile", p.caFile) == VZKREG_OK);
  if (!ok) Set(why, "could not write mail profile " + p.name + " into " + VZKREG_HivePath(hive));
  return ok ? 0 : -1;
}

int VZKMAPI_DeleteProfile(long hive, const char* name) {
  if (!VZKMAPI_IsProfileName(name)) return -1;
  const int rc = VZKREG_DeleteKey(hive, VZKMAPI_ProfileKey(name).c_str());
  if (rc != VZKREG_OK) return rc == VZKREG_NO_KEY ? VZKREG_NO_KEY : -1;
  // When the deleted profile was the default, the value that names it is removed too; otherwise
  // VZKMAPI_GetDefaultProfile would still return the old name.
  std::string def;
  // Names are compared as the registry compares keys: ignoring case.
  if (VZKMAPI_GetDefaultProfile(hive, &def) == 0 && strcasecmp(def.c_str(), name) == 0 &&
      VZKREG_DeleteValue(hive, VZKMAPI_PROFILES_KEY, VZKMAPI_DEFAULT_PROFILE_VALUE) != VZKREG_OK)
    return -1;
  return 0;
}

int VZKMAPI_ListProfiles(long hive, std::vector<std::string>* names) {
  if (names == nullptr) return -1;
  const int rc = VZKREG_EnumKeys(hive, VZKMAPI_PROFILES_KEY, names);
  // Without the parent key no profile was ever stored, which counts as an empty list and not as a
  // failure.
  if (rc == VZKREG_NO_KEY) {
    names->clear();
    return 0;
  }
  return rc == VZKREG_OK ? 0 : -1;
}

int VZKMAPI_SetDefaultProfile(long hive, const char* name) {
  if (!VZKMAPI_IsProfileName(name)) return -1;
  return VZKREG_SetString(hive, VZKMAPI_PROFILES_KEY, VZKMAPI_DEFAULT_PROFILE_VALUE, name) == VZKREG_OK ? 0 : -1;
}

int VZKMAPI_GetDefaultProfile(long hive, std::string* name) {
  std::string n;
  const int rc = VZKREG_GetString(hive, VZKMAPI_PROFILES_KEY, VZKMAPI_DEFAULT_PROFILE_VALUE, &n);
  // A missing parent key and a missing value mean the same to callers: no default is set.
  if (rc == VZKREG_NO_KEY || rc == VZKREG_NO_VALUE) return VZKREG_NO_KEY;
  if (rc != VZKREG_OK) return -1;
  if (name != nullptr) *name = n;
  return 0;
}
