#pragma once
// Resolving an object path to its address through the console's QOR before a command goes
// to an agent or another QOR, with the login prompt that a QOR may ask for on the way (550,
// answered by 560), and the description of the logged-in user that builds on it.
//
// Only the resolve's own reply (by its command id) and a login request are taken off the
// session: whatever else arrives meanwhile (results for open windows, alerts, statuses)
// stays queued, in order, for the message pump.
#include <cstdint>
#include <string>

#include "tmsg/session.h"

class QWidget;

// What the callers pass as the time-out.
inline constexpr long kResolveTimeoutSeconds = 3;

// 1 when target resolved (a RESOLVERTN, or a STATUS whose return code is not -1), else 0.
// cmdId and from (either may be null) receive the command id and sender of the last reply
// taken; after a login request, from is its sender until the resolve's reply comes. The
// prompt opens over owner, or the active window when owner is null; a cancelled prompt is
// answered with empty fields and gives 0.
int ResolveSessionTarget(HTSESS session, const char* target, TMSG_CMDID* cmdId, TMSG_TRIPLE* from,
                         long timeoutSeconds, QWidget* owner = nullptr);

// Asks the QOR named target to describe the session's logged-in user. 0 on failure (no mask
// out, no login id, no resolve, no answer, a description without its three text columns);
// 1 when answered: then the outs hold the user, group and capability mask when the mask has
// bit 0 (administrator) set and the described user is the login id (without regard to case),
// else empty texts and 0.
int DescribeUser(HTSESS session, const char* target, std::string* user, std::string* group, uint32_t* mask);
