#pragma once
// Agent supervision and the command language (classification, dispatch, user, group,
// capability, agent and QOR administration commands).
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "tmsg/ipc.h"
#include "tmsg/message.h"
#include "tqor/server.h"

struct TQOR_SESSION;
namespace vzk::os {
class Process;
}

inline constexpr int32_t TQOR_AGENT_RUNNING = 2;
inline constexpr int32_t TQOR_AGENT_KILLPENDING = 1;
inline constexpr int32_t TQOR_AGENT_STOPPED = 0;
inline constexpr int32_t TQOR_AGENT_LOSTCONN = -1;
inline constexpr int32_t TQOR_AGENT_NO_PROCESS = -10101;

// One agent record of the agent table (16 slots). A copy shares the process handle; copies
// made for a new record (CREATE AGENT, an instance) drop it.
struct TQOR_AGENT {
  int32_t inUse = 0;
  int32_t autoStart = 0;            // 1 started by the server's start; 0 and 2 not
  int32_t connected = 0;            // the agent's session is up
  int32_t processId = TQOR_AGENT_NO_PROCESS;
  int32_t state = TQOR_AGENT_STOPPED;
  time_t killTime = -1;             // -1 none; 0 after login
  int32_t terminateIntervalSec = 10;
  time_t lastPingSent = 0;          // 0 none yet
  time_t lastPingAnswered = 0;      // also times the restart attempts
  int32_t autoRestart = 0;          // non-zero pinged; positive: a STOPPED agent is restarted
  int32_t retryCount = 0;
  int32_t multiInstance = 0;
  int32_t owner[3] = {};            // {QorID, session id, 0} of the session an instance serves
  int32_t instanceCounter = 0;
  int32_t startAttempted = 0;       // a start was asked for since the definition was read
  char name[32] = {};
  char type[16] = {};
  char password[32] = {};           // generated at each start; never logged
  char pgmFile[128] = {};
  char cfgFile[128] = {};
  char connectString[64] = {};
  std::shared_ptr<vzk::os::Process> process;  // the started child, reaped when it ends
};

// Agent-supervision values kept in the server state.
struct TQOR_AGENT_STATE {
  // Children whose record was freed or restarted before they were reaped.
  std::vector<std::shared_ptr<vzk::os::Process>> ending;
};

// Start-up names (the supervision names below are the same calls).
int TQOR_ReadAgentDefinitions(HTQOR q, const char* names);
int TQOR_StartAutoAgents(HTQOR q);
int EndAgents(HTQOR q);
// The agents of the table that run (started and not stopped or lost).
long TQOR_CountRunningAgents(HTQOR q);

// names: NUL-terminated names closed by an empty one. Fills the agent table; 0.
int TQOR_ReadAgentConfig(HTQOR q, const char* names);
int TQOR_AutoStartAgents(HTQOR q);
// Starts the agent and adds its session. 0, or -1 with reason (250 bytes) filled in.
int CreateAgent1(HTQOR q, TQOR_AGENT* agent, char* reason, int useTraceVersion);
// Opens the agent's endpoint, starts the program and waits for it to connect. The result of
// the wait (0 or more), or a negative value. *connection is the connected endpoint.
int TQOR_StartAgentProcess(HTQOR q, TQOR_AGENT* agent, HTIPC* connection, const char* program,
                           const char* cfgPath, long waitMs);
int TQOR_StopAgent1(HTQOR q, TQOR_AGENT* agent);
int TQOR_DisconnectAgentSession(HTQOR q, TQOR_SESSION* s);
int TQOR_KillAgentProcess(HTQOR q, TQOR_AGENT* agent);
int TQOR_PingSession(HTQOR q, const char* sessionName);
int TQOR_ServiceKeepAlives(HTQOR q);
long TQOR_FindAgent(HTQOR q, const char* name);
long TQOR_FindAgentInstance(HTQOR q, const char* name, const TMSG_TRIPLE* requester);
// The instance of a multi-instance agent for requester: its slot, found or made and
// started; -1 with reason (250 bytes) filled in.
long TQOR_StartAgentInstance(HTQOR q, long agentSlot, const TMSG_TRIPLE* requester, char* reason);
// Frees an agent slot; a child not yet reaped is kept until it is.
void TQOR_FreeAgentSlot(HTQOR q, TQOR_AGENT* agent);
// The agent record of a slot, NULL when out of range.
TQOR_AGENT* TQOR_AgentAt(HTQOR q, long slot);
const char* TQOR_AgentStateWord(int32_t state);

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
// The agent side of removing an agent's session (mode 0 or -1): the record is marked
// lost or stopped before the session goes.
void TQOR_AgentSessionRemoved(HTQOR q, TQOR_SESSION* s, int mode);
// The agent's kill time: 0 nothing due; 1 handled (the session was removed); < 0 failure.
int TQOR_AgentTerminationDue(HTQOR q, TQOR_SESSION* s);
// A release notice reached `receiver`: an instance agent owned by `gone` is stopped.
void TQOR_ReleaseOwnedAgent(HTQOR q, TQOR_SESSION* gone, TQOR_SESSION* receiver);

// Command 501: the handler's result is not used by the caller.
int TQOR_DispatchCommand(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);
