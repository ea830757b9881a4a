#pragma once
// Heartbeats between QORs and the monitoring commands.
#include <cstdint>
#include <ctime>

#include "tmsg/message.h"
#include "tqor/server.h"

struct TQOR_SESSION;

struct TQOR_HBPARTNER {
  int32_t inUse = 0;
};

// Heartbeat values kept in the server state.
struct TQOR_HB_STATE {
  int32_t unused = 0;
};

void TQOR_HBStart(HTQOR q);
void TQOR_HBStop(HTQOR q);
int TQOR_HBIsReady(HTQOR q);
int TQOR_HBLoadPartners(HTQOR q);
int TQOR_HBSavePartners(HTQOR q, long flags);
int TQOR_HBMonitorStep(HTQOR q);
int TQOR_HBBeatStep(HTQOR q);
int TQOR_HBOnPulse(HTQOR q, const char* text);
int TQOR_HBOnReady(HTQOR q, const char* text);
int TQOR_HBOnSubscribe(HTQOR q, const char* text);
int TQOR_HBOnUnsubscribe(HTQOR q, const char* text, long length);

int TQOR_CmdSubscribe(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdUnsubscribe(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdListPartners(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply,
                         int selector);
int TQOR_CmdGetVersions(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdGetQorVersion(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
