#pragma once
// The alerter's mail functions: the binding of the account operations they rest on, and the
// mail settings under "Alerter/ActionInfo/Email" of the alerter's database:
//   PLATFORM  long    1: made on this platform family (the only one accepted here); 2: made
//                     on the other one
//   ENABLED   long    non-zero: mail through the mail sender is enabled
//   USERNAME  string  the account the mail sender runs under (may be empty)
//   USERPWD   string  that account's password, scrambled (tsl/scrambler.h, TSL_CryptStringAsciz)
//   FROM      string  the mail profile (the mail log-in name)
//   PASSWORD  string  the profile's password, scrambled the same way
// The passwords exist in clear text only in the TMAPI_INFO of a caller, who wipes it.
//
// Status locations: module 20 (init 030, shut-down 040, settings 070).
#include <cstdint>

#include "tsl/cfg.h"

inline constexpr const char* TMAPI_SETTINGS_KEY = "Alerter/ActionInfo/Email";

struct TMAPI_INFO {
  int32_t platform;
  int32_t enabled;
  char userName[256];
  char userPassword[256];  // clear text
  char from[256];
  char password[256];      // clear text
};

// Binds and releases the account operations (TWIN_init, TWIN_shutDown). 0 or -1.
int TMAPI_init();
int TMAPI_shutDown();

// Reads the settings and unscrambles both passwords. 0, or -1 with the reason.
int TMAPI_getMapiInfo(HCFG cfg, TMAPI_INFO* out);
// 1 when the settings were made here and ENABLED is set, else 0; pushes nothing.
int TMAPI_isMapiEnabled(HCFG cfg);

// Whether the mail sender may run, and as whom: 0 with *userName and *password (clear text,
// wiped by the caller) empty when it runs as the alerter's own user, else -1 with the
// reason. Each out holds 256 bytes.
int TMAPI_prepareToRunTmail(HCFG cfg, char* userName, char* password);
// 1 when the mail profile exists in the hive of the user (NULL or empty: the current user),
// else 0.
int TMAPI_doesProfileExistLocally(const char* userName, const char* profile);
// 1 or 0: the account is known to this host / is an administrator (uid 0 or a member of an
// administrators' group, twin/twin.h).
int TMAPI_doesUserExist(const char* userName);
int TMAPI_isUserAdmin(const char* userName);
