#pragma once
// The alerter's actions that reach people and management stations: an
// SNMPv1 trap (SNMPTRAP) and a mail through an SMTP server (EMAIL_USING_SMTP), the latter
// with the mail layer's SMTP client (vzk/mapi/smtp.h), the one every sender of mail uses.
//
// Settings below "Agents/<name>": SnmpTrapPort (162), the UDP port traps go to;
// SmtpTimeoutSeconds (30), the time-out of the SMTP connect and of each read and write.
//
// Status locations: trap action 12320xxx (as the executor's), mail 12682xxx, SMTP 38xxxxxx.
#include <cstdint>
#include <string>

#include "alerter/action_data.h"
#include "alerter/alerter.h"
#include "vzk/mapi/smtp.h"

inline constexpr int32_t TALERTER_DEFAULT_SMTP_TIMEOUT_SECONDS = 30;

// Sends the trap of the record to DEST_IPADDR (empty: "0", this host) at the trap port.
// 0 sent; -1 a failure before the send (no retry); -2 the send failed (the retry rule).
int TALERTER_SendSnmpTrap(ALERTSTRUCT* alert, const TALERTER_SNMPTRAPDATA* record);

// One "@" with only letters, digits, ".", "_" and "-" on either side. 1 or 0.
int TALERTER_IsValidMailAddress(const char* text);
// The first valid address between a "<" and a later ">", else the whole text when valid,
// else NULL. A new text that the caller frees with free().
char* TALERTER_ExtractMailAddress(const char* text);
// Sends the record's mail. 0 when the server took it, else -1 with the reasons on the
// status stack (never a password).
int TALERTER_SendMail(const TALERTER_SMTPDATA* record, int32_t timeoutSeconds = TALERTER_DEFAULT_SMTP_TIMEOUT_SECONDS);

// The same in three steps, so that the dialogue with the server can run off the alerter's
// thread: the mail composed from the record (0, or -1 with the reasons on the status
// stack); the dialogue, which touches nothing of the alerter's (a VZKMAPI_ code, *why the
// failure); and its outcome, on the alerter's thread (0, or -1 with the reasons pushed).
struct TALERTER_MAILJOB {
  vzk::mapi::SmtpServer server;
  std::string from, to, data;
};
int TALERTER_PrepareMail(const TALERTER_SMTPDATA* record, int32_t timeoutSeconds, TALERTER_MAILJOB* job);
int32_t TALERTER_RunMail(const TALERTER_MAILJOB& job, std::string* why);
int TALERTER_MailOutcome(const TALERTER_MAILJOB& job, int32_t rc, const std::string& why);
