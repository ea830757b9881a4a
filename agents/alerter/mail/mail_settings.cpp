// The mail, paging and trap settings of the alerter, without their secrets.
#include "alerter/mail_settings.h"

#include <string.h>

#include <cstring>
#include <string>

#include "alerter/notify_actions.h"
#include "alerter/snmp_trap.h"
#include "alerter/tmapi.h"
#include "config_internal.h"
#include "tsl/status.h"

int32_t TALERTER_SmtpTimeoutSeconds(ALERTSTRUCT* alert) {
  if (alert == nullptr || alert->cfg == nullptr) return TALERTER_DEFAULT_SMTP_TIMEOUT_SECONDS;
  const int32_t s = talerter::ReadLong(alert->cfg, std::string("Agents/") + alert->agentName, "SmtpTimeoutSeconds",
                                       TALERTER_DEFAULT_SMTP_TIMEOUT_SECONDS);
  // Zero or less would mean no limit, and a silent server would hold the alerter's thread.
  return s > 0 ? s : TALERTER_DEFAULT_SMTP_TIMEOUT_SECONDS;
}

int32_t TALERTER_SnmpTrapPort(ALERTSTRUCT* alert) {
  if (alert == nullptr || alert->cfg == nullptr) return static_cast<int32_t>(TSNMP_DEFAULT_PORT);
  const int32_t p = talerter::ReadLong(alert->cfg, std::string("Agents/") + alert->agentName, "SnmpTrapPort",
                                       static_cast<int32_t>(TSNMP_DEFAULT_PORT));
  return p > 0 && p < 65536 ? p : static_cast<int32_t>(TSNMP_DEFAULT_PORT);
}

int TALERTER_ReadMailSettings(ALERTSTRUCT* alert, TALERTER_MAILSETTINGS* out) {
  if (alert == nullptr || out == nullptr) return -1;
  std::memset(out, 0, sizeof *out);
  out->smtpTimeoutSeconds = TALERTER_SmtpTimeoutSeconds(alert);
  out->snmpTrapPort = TALERTER_SnmpTrapPort(alert);
  const long depth = TSL_GetStatusCount();
  TMAPI_INFO info{};
  if (TMAPI_getMapiInfo(alert->cfg, &info) == 0) {
    out->readable = 1;
    out->platform = info.platform;
    out->enabled = info.enabled;
    talerter::CopyField(out->userName, info.userName);
    talerter::CopyField(out->profile, info.from);
    out->userPasswordSet = info.userPassword[0] != '\0' ? 1 : 0;
    out->profilePasswordSet = info.password[0] != '\0' ? 1 : 0;
  } else {
    // Unreadable settings are a state to show here, not a failure of the caller.
    if (depth == 0) TSL_ResetStatus(0);
  }
  explicit_bzero(&info, sizeof info);
  return 0;
}
