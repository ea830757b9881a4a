#pragma once
// What the alerter's mail, paging and trap actions are set to, without the secrets: for
// lists and logs. The passwords are only said to be set or not.
#include <cstdint>

#include "alerter/alerter.h"

struct TALERTER_MAILSETTINGS {
  // "Alerter/ActionInfo/Email" (see alerter/tmapi.h); readable: 1 when the entries were read
  // and were made on this platform family.
  int32_t readable;
  int32_t platform;
  int32_t enabled;
  char userName[256];
  int32_t userPasswordSet;
  char profile[256];  // FROM: the mail profile
  int32_t profilePasswordSet;
  // Below "Agents/<name>".
  int32_t smtpTimeoutSeconds;
  int32_t snmpTrapPort;
};

// Fills *out (the entries that cannot be read stay 0 or empty). 0, or -1 for bad arguments.
int TALERTER_ReadMailSettings(ALERTSTRUCT* alert, TALERTER_MAILSETTINGS* out);
// The settings of the agent below "Agents/<name>", with their defaults.
int32_t TALERTER_SmtpTimeoutSeconds(ALERTSTRUCT* alert);
int32_t TALERTER_SnmpTrapPort(ALERTSTRUCT* alert);
