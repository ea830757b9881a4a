// Placeholders for agent supervision and the command language until they land: no agents
// are read or started, and commands are not understood. The agents work replaces this file.
#include "tqor/server_state.h"

int TQOR_ReadAgentDefinitions(HTQOR, const char*) { return 0; }
int TQOR_StartAutoAgents(HTQOR) { return 0; }
int EndAgents(HTQOR) { return 0; }
int TQOR_ServiceKeepAlives(HTQOR) { return 0; }
long TQOR_FindAgent(HTQOR, const char*) { return -1; }
int TQOR_CheckAgentPassword(HTQOR, const char*, const char*) { return -1; }
int TQOR_AgentLoggedIn(HTQOR, TQOR_SESSION*) { return -1; }
void TQOR_StampAgentActivity(HTQOR, TQOR_SESSION*) {}
void TQOR_AgentPingReturn(HTQOR, TQOR_SESSION*) {}
void TQOR_AgentSessionRemoved(HTQOR, TQOR_SESSION*, int) {}
int TQOR_AgentTerminationDue(HTQOR, TQOR_SESSION*) { return 0; }
void TQOR_ReleaseOwnedAgent(HTQOR, TQOR_SESSION*, TQOR_SESSION*) {}
int TQOR_DispatchCommand(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  return TQOR_PrepareStatus(q, s, msg, reply, -1, "*** Unknown Command Entered");
}
