#pragma once
// Starting the mail sender of an EMAIL action: the account it runs under (the mail user of
// the settings, alerter/tmapi.h) and the scrambled profile password, which it gets in its
// environment as VZK_TMAIL_P1 (read when its -p1 value is empty), never in its arguments.
#include "alerter/alerter.h"
#include "alerter/ext_process.h"

inline constexpr const char* TALERTER_TMAIL_PASSWORD_ENV = "VZK_TMAIL_P1";

// Fills the start block's user, password, profile loading and environment. 0, or -1 with
// the reason on the status stack.
int TALERTER_PrepareMailSender(ALERTSTRUCT* alert, const char* typeName, TPROC_STARTINFO* block);
