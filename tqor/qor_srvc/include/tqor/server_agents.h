#pragma once
// Agent supervision and the command language (classification, dispatch, user, group,
// capability, agent and QOR administration commands).
#include <cstdint>
#include <ctime>

#include "tmsg/message.h"
#include "tqor/server.h"

struct TQOR_SESSION;

struct TQOR_AGENT {
  int32_t inUse = 0;
};

// Agent-supervision values kept in the server state.
struct TQOR_AGENT_STATE {
  int32_t unused = 0;
};

int TQOR_ReadAgentDefinitions(HTQOR q, const char* names);
int TQOR_StartAutoAgents(HTQOR q);
int EndAgents(HTQOR q);
int TQOR_ServiceKeepAlives(HTQOR q);
long TQOR_FindAgent(HTQOR q, const char* name);

// Hooks the session layer calls for agent sessions.
// 1 the password is the one generated for that agent; 0 go on with the user store; -1 the
// name is not an agent (reject).
int TQOR_CheckAgentPassword(HTQOR q, const char* name, const char* password);
// After an accepted agent login: marks the agent connected and RUNNING; -1 when it is unknown.
int TQOR_AgentLoggedIn(HTQOR q, TQOR_SESSION* s);
// Any message from an agent session counts as a ping answer.
void TQOR_StampAgentActivity(HTQOR q, TQOR_SESSION* s);
// Ping answer (193).
void TQOR_AgentPingReturn(HTQOR q, TQOR_SESSION* s);
// Step 1 of a session removal for an agent session (mode 0 or -1).
void TQOR_AgentSessionRemoved(HTQOR q, TQOR_SESSION* s, int mode);
// The agent's kill time: 0 nothing due; 1 handled (the session was removed); < 0 failure.
int TQOR_AgentTerminationDue(HTQOR q, TQOR_SESSION* s);
// A release notice reached `receiver`: an instance agent owned by `gone` is stopped.
void TQOR_ReleaseOwnedAgent(HTQOR q, TQOR_SESSION* gone, TQOR_SESSION* receiver);

// Command 501: the handler's result is not used by the caller.
int TQOR_DispatchCommand(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);
