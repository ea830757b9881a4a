#pragma once
// QOR to QOR: the known-QOR lookups and discovery, QOR logins, virtual logins and the object
// services and list commands.
#include <cstdint>
#include <ctime>

#include "tmsg/message.h"
#include "tqor/server.h"

struct TQOR_SESSION;

struct TQOR_VLOGIN {
  int32_t inUse = 0;
};
struct TQOR_STOREDMSG {
  int32_t inUse = 0;
};

// QOR-to-QOR values kept in the server state.
struct TQOR_Q2Q_STATE {
  time_t lastExpiry = 0;
};

int TQOR_BroadcastQorRequests(HTQOR q);
int TQOR_AutoLoginQors(HTQOR q);
int TQOR_GetQorNameById(HTQOR q, long qorId, char* name /* 32 bytes */);
int TQOR_PingQorSession(HTQOR q, const char* qorName);
int TQOR_LoginQorByName(HTQOR q, const char* qorName);
long TQOR_FindQorSession(HTQOR q, const char* qorName);

// Routing and session-end hooks.
long TQOR_FindVLoginTo(HTQOR q, long sessionId, long qorId);
long TQOR_FindVLoginFrom(HTQOR q, long sessionId, long qorId);
int TQOR_AutoVLogin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);
int TQOR_HandleAutoVLogin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);      // 113
int TQOR_HandleAutoVLoginRtn(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg);                 // 114
int TQOR_HandleVLogin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);          // 116
int TQOR_RelayVLoginRtn(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg);                      // 117
int TQOR_HandleVLogout(HTQOR q, long qorId, long sessionId);                           // 118
int TQOR_EndSessionVLogins(HTQOR q, TQOR_SESSION* s);
int TQOR_NotifyAllSessionsV(HTQOR q, const char* qorName);
int TQOR_RemoveVLogins(HTQOR q, const char* qorName);
int TQOR_ExpireVLogins(HTQOR q);
int TQOR_SendRemoteReleaseNotices(HTQOR q, TQOR_SESSION* s);
int TQOR_RelayRCommandStatus(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg);                 // 403
int TQOR_HandleUserResolve(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);     // 600

// Commands of this family, called by the dispatcher.
int TQOR_CmdVLoginTo(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdAttach(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdDetach(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdSet(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdList(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdPingQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
// 0 allowed, -1 refused.
int TQOR_CheckCommandCapability(HTQOR q, TQOR_SESSION* s, const char* command);
