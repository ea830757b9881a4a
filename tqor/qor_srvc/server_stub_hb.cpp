// Placeholders for heartbeats and the monitoring commands until they land: the switch only,
// no partners are kept. The heartbeats work replaces this file.
#include "tqor/server_state.h"

void TQOR_HBStart(HTQOR q) { q->heartbeat = 1; }
void TQOR_HBStop(HTQOR q) { q->heartbeat = 0; }
int TQOR_HBIsReady(HTQOR q) { return q->heartbeat; }
int TQOR_HBLoadPartners(HTQOR) { return 0; }
int TQOR_HBSavePartners(HTQOR, long) { return 0; }
int TQOR_HBMonitorStep(HTQOR) { return 0; }
int TQOR_HBBeatStep(HTQOR) { return 0; }
int TQOR_HBOnPulse(HTQOR, const char*) { return -1; }
int TQOR_HBOnReady(HTQOR, const char*) { return -1; }
int TQOR_HBOnSubscribe(HTQOR, const char*) { return -1; }
int TQOR_HBOnUnsubscribe(HTQOR, const char*, long) { return -1; }
int TQOR_CmdSubscribe(HTQOR, TQOR_SESSION*, const char*, TIPC_MSG*, TMSG**) { return -1; }
int TQOR_CmdUnsubscribe(HTQOR, TQOR_SESSION*, const char*, TIPC_MSG*, TMSG**) { return -1; }
int TQOR_CmdListPartners(HTQOR, TQOR_SESSION*, const char*, TIPC_MSG*, TMSG**, int) { return -1; }
int TQOR_CmdGetVersions(HTQOR, TQOR_SESSION*, const char*, TIPC_MSG*, TMSG**) { return -1; }
int TQOR_CmdGetQorVersion(HTQOR, TQOR_SESSION*, const char*, TIPC_MSG*, TMSG**) { return -1; }
