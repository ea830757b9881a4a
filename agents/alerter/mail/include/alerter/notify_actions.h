#pragma once
// The alerter's actions that reach people and management stations on its own thread: an
// SNMPv1 trap (SNMPTRAP) and a mail through an SMTP server (EMAIL_USING_SMTP), the latter
// with the mail layer's SMTP client (vzk/mapi/smtp.h), the one every sender of mail uses.
//
// Settings below "Agents/<name>": SnmpTrapPort (162), the UDP port traps go to;
// SmtpTimeoutSeconds (30), the time-out of the SMTP connect and of each read and write.
//
// Status locations: trap action 12320xxx (as the executor's), mail 12682xxx, SMTP 38xxxxxx.
#include <cstdint>

#include "alerter/action_data.h"
#include "alerter/alerter.h"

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
