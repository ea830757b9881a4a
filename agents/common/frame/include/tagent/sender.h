#pragma once
// Sender checks: whether the sender of a request may do what it asks.
//
// An agent refuses every command that changes a definition or makes it run a program unless
// the sender's user holds the capability that the command needs; these calls are the one way
// every agent finds that out. The sender's own QOR knows the user: the frame sends it the
// user resolve (600 to {first word of the sender, 0, 0}, the sender's triple as its 12 bytes
// of data, under a new command id) and waits for the answer (601) by that command id, taking
// nothing else from the queue, so that every other message stays for the loop. The answer
// holds the QOR's name and the session's name (32 characters each) and from byte 64 the 32-bit
// capability mask of the user's record (bit b for the capability of bit b; 0 for a session
// without a user record, such as an agent). An answer without the mask counts as no
// capability; a status answer, an answer from anyone but that QOR, or none within the reply
// time-out is a refusal.
//
// A refused command is answered with an error status and changes nothing:
//
//   TAGENT_USER user;
//   if (TAGENT_CheckSender(session, msg, TAGENT_CAP_CONFIG, sendMs, replyMs, &user) != 1) {
//     TAGENT_RefuseRequest(session, msg);
//     TSESS_FreeMessage(msg);
//     return 1;
//   }
//   ... change the definition; user.name says who did it ...
//
// sendMs and replyMs are the agent's own message and reply time-outs (MessageTimeoutMS and
// ReplyTimeoutMS of its settings). A request whose sender is a server itself ({id, 0, 0})
// has no session and so no user: its server answers with a status, and the check refuses.
#include <cstdint>

#include "tmsg/session.h"

// The reserved capabilities of every security store; administrators hold every capability.
inline constexpr int TAGENT_CAP_ADMIN = 0;
inline constexpr int TAGENT_CAP_CONFIG = 1;
inline constexpr int TAGENT_CAP_USER = 2;

inline constexpr long TAGENT_USER_NAME = 66;

struct TAGENT_USER {
  TMSG_TRIPLE sender;             // whom the answer is about
  char name[TAGENT_USER_NAME];    // "<QOR name>.<session name>", empty when not resolved
  uint32_t mask;                  // the capability mask; 0 when unknown
  int32_t hasMask;                // 1 when the answer carried the mask
};

// Asks the sender's QOR who sender is. 0 with *out filled when a 601 came; -1 with *out
// cleared and a status entry (location module * 1,000,000 + 5,000 + site) otherwise.
int TAGENT_ResolveUser(HTSESS session, const TMSG_TRIPLE* sender, long sendTimeoutMs, long replyTimeoutMs,
                       TAGENT_USER* out);

// Whether mask holds the capability of bit capability (0 to 31); the admin bit holds all.
int TAGENT_HasCapability(uint32_t mask, int capability);

// Whether the sender of request holds capability: 1 granted; 0 refused, with a status entry
// that says why ("... lacks the config capability", or why the user is unknown). out, when
// given, gets what is known of the sender.
int TAGENT_CheckSender(HTSESS session, TIPC_MSG* request, int capability, long sendTimeoutMs,
                       long replyTimeoutMs, TAGENT_USER* out);

// Answers request with the newest status entry as an error status (120, return code below 0),
// writes the stack to the agent's log at level 2 and clears it. 0, or -1 when nothing could be
// sent.
int TAGENT_RefuseRequest(HTSESS session, TIPC_MSG* request);

// The name of a capability bit for texts: "admin", "config", "user", else "bit <b>".
const char* TAGENT_CapabilityName(int capability, char* buf, long size);
