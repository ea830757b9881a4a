// Placeholders for QOR-to-QOR logins, discovery, virtual logins and object services until
// they land: no other QOR is known or reached. The QOR-to-QOR work replaces this file.
#include "tqor/server_state.h"

// Stands in for the links to other QORs with fixed results. Broadcast and automatic login report
// success, which lets TQOR_Begin pass them without requesting a stop, whereas searches and login
// attempts report -1. Relays, expiry and removal report 0 because there is nothing to pass on or
// clear. Several of these functions are also defined in server_vlogin.cpp with the same
// signatures, so linking both into one program gives duplicate definitions.
int TQOR_BroadcastQorRequests(HTQOR) { return 0; }
int TQOR_AutoLoginQors(HTQOR) { return 0; }
// The name is emptied even on failure, so a caller that prints it without checking the result
// reads a terminated string. The buffer must not be null.
int TQOR_GetQorNameById(HTQOR, long, char* name) {
  name[0] = 0;
  return -1;
}
int TQOR_PingQorSession(HTQOR, const char*) { return -1; }
int TQOR_LoginQorByName(HTQOR, const char*) { return -1; }
long TQOR_FindQorSession(HTQOR, const char*) { return -1; }
long TQOR_FindVLoginTo(HTQOR, long, long) { return -1; }
long TQOR_FindVLoginFrom(HTQOR, long, long) { return -1; }
// Returns -1 without setting a reply, so the caller has no message to send back.
int TQOR_AutoVLogin(HTQOR, TQOR_SESSION*, TIPC_MSG*, TMSG**) { return -1; }
int TQOR_HandleAutoVLogin(HTQOR, TQOR_SESSION*, TIPC_MSG*, TMSG**) { return -1; }
int TQOR_HandleAutoVLoginRtn(HTQOR, TQOR_SESSION*, TIPC_MSG*) { return 0; }
int TQOR_HandleVLogin(HTQOR, TQOR_SESSION*, TIPC_MSG*, TMSG**) { return -1; }
int TQOR_RelayVLoginRtn(HTQOR, TQOR_SESSION*, TIPC_MSG*) { return 0; }
int TQOR_HandleVLogout(HTQOR, long, long) { return 0; }
int TQOR_EndSessionVLogins(HTQOR, TQOR_SESSION*) { return 0; }
int TQOR_NotifyAllSessionsV(HTQOR, const char*) { return 0; }
int TQOR_RemoveVLogins(HTQOR, const char*) { return 0; }
int TQOR_ExpireVLogins(HTQOR) { return 0; }
int TQOR_SendRemoteReleaseNotices(HTQOR, TQOR_SESSION*) { return 0; }
int TQOR_RelayRCommandStatus(HTQOR, TQOR_SESSION*, TIPC_MSG*) { return 0; }
int TQOR_HandleUserResolve(HTQOR, TQOR_SESSION*, TIPC_MSG*, TMSG**) { return -1; }
int TQOR_CmdVLoginTo(HTQOR, TQOR_SESSION*, const char*, TIPC_MSG*, TMSG**) { return -1; }
int TQOR_CmdAttach(HTQOR, TQOR_SESSION*, const char*, TIPC_MSG*, TMSG**) { return -1; }
int TQOR_CmdDetach(HTQOR, TQOR_SESSION*, const char*, TIPC_MSG*, TMSG**) { return -1; }
int TQOR_CmdSet(HTQOR, TQOR_SESSION*, const char*, TIPC_MSG*, TMSG**) { return -1; }
int TQOR_CmdList(HTQOR, TQOR_SESSION*, const char*, TIPC_MSG*, TMSG**) { return -1; }
int TQOR_CmdPingQor(HTQOR, TQOR_SESSION*, const char*, TIPC_MSG*, TMSG**) { return -1; }
int TQOR_CheckCommandCapability(HTQOR, TQOR_SESSION*, const char*) { return 0; }
