// The agent table: definitions under AGENTS, starting agents as child processes with their
// own endpoint and a fresh password, stopping and killing them, and the keep-alive round
// that pings agents and restarts or disables those that stop answering.
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qorfiles/settings.h"
#include "tqor/server_state.h"
#include "tsl/status.h"
#include "vzk/os/process.h"

namespace {

constexpr long kReasonSize = 250;

std::string Field(const char* s, size_t size) { return std::string(s, strnlen(s, size)); }
std::string AgentName(const TQOR_AGENT& a) { return Field(a.name, sizeof a.name); }

void SetReason(char* reason, const std::string& text) {
  if (reason != nullptr) TQOR_CopyField(reason, kReasonSize, text.c_str());
}

// Two non-negative random integers one after the other ("%d%d"), from the kernel's generator.
void GeneratePassword(char out[32]) {
  uint32_t words[2] = {};
  size_t got = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(words);
  while (got < sizeof words) {
    const ssize_t n = getrandom(bytes + got, sizeof words - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<size_t>(n);
  }
  if (got < sizeof words) {
    // Without the kernel generator there is no safe password; this one never matches a
    // login (agents then fall back to the user store).
    TQOR_CopyField(out, 32, " ");
    return;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d%d", static_cast<int>(words[0] & 0x7fffffffu),
                static_cast<int>(words[1] & 0x7fffffffu));
  TQOR_CopyField(out, 32, buf);
}

// The agent's endpoint listens on loopback: the agent is always a child on this host.
std::string LoopbackEndpoint(const TQOR_AGENT& a, TSL_LOG* log) {
  std::string cs = Field(a.connectString, sizeof a.connectString);
  std::vector<std::string> f;
  size_t i = 0;
  while (i < cs.size()) {
    while (i < cs.size() && (cs[i] == ',' || cs[i] == ' ' || cs[i] == '\t')) ++i;
    if (i >= cs.size()) break;
    size_t j = i;
    while (j < cs.size() && cs[j] != ',' && cs[j] != ' ' && cs[j] != '\t') ++j;
    f.push_back(cs.substr(i, j - i));
    i = j;
  }
  if (f.size() < 5) return "SOCKET,STREAM,SERVER,127.0.0.1,0";
  if (f[3] != "127.0.0.1" && f[3] != "0" && f[3] != "0.0.0.0" && f[3] != "localhost")
    TSL_LogWrite(log, 2, "Agent %s endpoint host %s replaced by loopback", AgentName(a), f[3]);
  return f[0] + "," + f[1] + "," + f[2] + ",127.0.0.1," + f[4];
}

// A wait for the agent's connection on the endpoint. Its time-outs are expected while the
// agent starts, so the entries that a time-out pushes are taken back off the status stack.
int QuietConnect(HTIPC ipc, long timeoutMs) {
  const std::vector<TSL_STATUS> saved = tsl::StatusEntries();
  const int r = TIPC_Connect(ipc, nullptr, timeoutMs);
  if (r == 0 || r == -2) {
    TSL_ResetStatus(0);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) tsl::PushStatusEntry(*it);
  }
  return r;
}

void ReapIfEnded(TQOR_AGENT& a) {
  if (a.process && a.process->started() && !a.process->reaped()) {
    int st = 0;
    a.process->Wait(0, &st);
  }
}

// The record lets go of its child; one that has not ended yet is reaped later.
void ReleaseProcess(HTQOR q, TQOR_AGENT& a) {
  ReapIfEnded(a);
  if (a.process && a.process->started() && !a.process->reaped()) q->agentState.ending.push_back(a.process);
  a.process.reset();
}

void ReapEnding(HTQOR q) {
  auto& v = q->agentState.ending;
  for (auto& p : v) {
    int st = 0;
    if (p && !p->reaped()) p->Wait(0, &st);
  }
  std::erase_if(v, [](const std::shared_ptr<vzk::os::Process>& p) { return !p || p->reaped(); });
}

void Notify(HTQOR q, const TQOR_AGENT& a, long type, const char* eventId, const std::string& text) {
  const std::string object = Field(q->qorName, sizeof q->qorName) + "." + AgentName(a);
  TQOR_NotifyAlerter(q, object.c_str(), type, static_cast<long>(std::time(nullptr)), eventId, "", text.c_str(), "", 1,
                     nullptr);
}

long SlotOfSessionAgent(HTQOR q, const TQOR_SESSION* s) {
  if (s == nullptr) return -1;
  return TQOR_FindAgent(q, Field(s->name, sizeof s->name).c_str());
}

// A record made for a new start of a definition: no process, no password yet.
void ResetRuntime(TQOR_AGENT& a) {
  a.process.reset();
  a.processId = TQOR_AGENT_NO_PROCESS;
  a.connected = 0;
  TQOR_CopyField(a.password, sizeof a.password, " ");
}

}  // namespace

TQOR_AGENT* TQOR_AgentAt(HTQOR q, long slot) {
  if (q == nullptr || slot < 0 || slot >= static_cast<long>(q->agents.size())) return nullptr;
  return &q->agents[static_cast<size_t>(slot)];
}

const char* TQOR_AgentStateWord(int32_t state) {
  switch (state) {
    case TQOR_AGENT_RUNNING: return "RUNNING";
    case TQOR_AGENT_KILLPENDING: return "KILLPENDING";
    case TQOR_AGENT_STOPPED: return "STOPPED";
    case TQOR_AGENT_LOSTCONN: return "LOSTCONN";
    default: return "UNKNOWN";
  }
}

long TQOR_FindAgent(HTQOR q, const char* name) {
  if (q == nullptr || name == nullptr) return -1;
  for (size_t i = 0; i < q->agents.size(); ++i) {
    const TQOR_AGENT& a = q->agents[i];
    if (a.inUse && strcasecmp(AgentName(a).c_str(), name) == 0) return static_cast<long>(i);
  }
  return -1;
}

long TQOR_FindAgentInstance(HTQOR q, const char* name, const TMSG_TRIPLE* requester) {
  if (q == nullptr || name == nullptr || requester == nullptr) return -1;
  const size_t n = std::strlen(name);
  for (size_t i = 0; i < q->agents.size(); ++i) {
    const TQOR_AGENT& a = q->agents[i];
    if (!a.inUse) continue;
    const std::string an = AgentName(a);
    if (an.size() < n || strncasecmp(an.c_str(), name, n) != 0) continue;
    if (a.owner[0] == requester->w[0] && a.owner[1] == requester->w[1] && (a.owner[0] != 0 || a.owner[1] != 0))
      return static_cast<long>(i);
  }
  return -1;
}

int TQOR_ReadAgentConfig(HTQOR q, const char* names) {
  if (q == nullptr || names == nullptr) return 0;
  size_t slot = 0;
  for (const char* p = names; *p != '\0'; p += std::strlen(p) + 1) {
    if (slot >= q->agents.size()) {
      TSL_LogWrite(q->log, 1, "Agent table is full (%ld slots); agent definition %s not read!",
                   static_cast<long>(q->agents.size()), p);
      continue;
    }
    TQOR_AGENT& a = q->agents[slot++];
    a = TQOR_AGENT{};
    a.inUse = 1;
    TQOR_CopyField(a.name, sizeof a.name, p);
    const std::string parent = "AGENTS/" + std::string(p);
    const int32_t zero = 0;
    tqor::ReadLongSetting(q->cfg, parent.c_str(), "AutoStart", &zero, &a.autoStart);
    const int32_t restartDefault = a.autoStart != 0 ? 1 : 0;
    tqor::ReadLongSetting(q->cfg, parent.c_str(), "AutoRestart", &restartDefault, &a.autoRestart);
    const int32_t ten = 10;
    tqor::ReadLongSetting(q->cfg, parent.c_str(), "TerminateIntervalSEC", &ten, &a.terminateIntervalSec);
    tqor::ReadLongSetting(q->cfg, parent.c_str(), "MultiInstance", &zero, &a.multiInstance);
    tqor::ReadStringSetting(q->cfg, parent.c_str(), "Type", 15, "PRIMARY", a.type);
    tqor::ReadStringSetting(q->cfg, parent.c_str(), "PGMFile", 127, "", a.pgmFile);
    tqor::ReadStringSetting(q->cfg, parent.c_str(), "CFGFile", 127, "", a.cfgFile);
    tqor::ReadStringSetting(q->cfg, parent.c_str(), "ConnectString", 64, "", a.connectString);
    a.killTime = -1;
    a.state = TQOR_AGENT_STOPPED;
    a.processId = TQOR_AGENT_NO_PROCESS;
    TQOR_CopyField(a.password, sizeof a.password, " ");
    if (a.multiInstance != 0) a.autoRestart = 0;
  }
  return 0;
}

int TQOR_ReadAgentDefinitions(HTQOR q, const char* names) { return TQOR_ReadAgentConfig(q, names); }

int TQOR_AutoStartAgents(HTQOR q) {
  if (q == nullptr) return 0;
  for (auto& a : q->agents) {
    if (!a.inUse || a.autoStart != 1) continue;
    TSL_LogWrite(q->log, 2, "AutoStarting agent: agent %s!", AgentName(a));
    char reason[kReasonSize] = {};
    if (CreateAgent1(q, &a, reason, 0) == 0) {
      a.connected = 1;
      a.state = TQOR_AGENT_RUNNING;
      a.retryCount = 0;
    } else {
      a.connected = 0;
      a.state = TQOR_AGENT_STOPPED;
      a.retryCount = 0;
      TSL_PushStatus(15050010, -1, 0, "%s AutoStart: %s!", AgentName(a), std::string(reason));
      TSL_PrintStatusToLog(q->log, 1, 1);
    }
  }
  return 0;
}

int TQOR_StartAutoAgents(HTQOR q) { return TQOR_AutoStartAgents(q); }

long TQOR_CountRunningAgents(HTQOR q) {
  if (q == nullptr) return 0;
  long n = 0;
  for (const auto& a : q->agents) n += a.inUse && a.state == TQOR_AGENT_RUNNING;
  return n;
}

int CreateAgent1(HTQOR q, TQOR_AGENT* agent, char* reason, int useTraceVersion) {
  if (q == nullptr || agent == nullptr) return -1;
  TQOR_AGENT& a = *agent;
  const std::string name = AgentName(a);
  if (a.state != TQOR_AGENT_STOPPED && a.state != TQOR_AGENT_LOSTCONN) {
    SetReason(reason, "Agent does not appear stopped!");
    return -1;
  }
  a.startAttempted = 1;
  GeneratePassword(a.password);

  std::string program;
  if (useTraceVersion) {
    TSL_PushStatus(15290010, 0, 0, "bUseTrcVersion = 1");
    TSL_PrintStatusToLog(q->log, 1, 1);
    char trc[128] = {};
    const std::string parent = "AGENTS/" + name;
    const long n = tqor::ReadStringSetting(q->cfg, parent.c_str(), "TRCPGMFILE", 127, nullptr, trc);
    if (n != 0 || trc[0] == '\0') {
      TSL_PushStatus(15290010, 0, 0, "lNumBytes = %ld for %s/%s", n, parent, std::string("TRCPGMFILE"));
      program = Field(a.pgmFile, sizeof a.pgmFile);
    } else {
      program = trc;
    }
  } else {
    TSL_PushStatus(15290010, 0, 0, "bUseTrcVersion = 0");
    program = Field(a.pgmFile, sizeof a.pgmFile);
  }
  std::replace(program.begin(), program.end(), '\\', '/');

  HTIPC conn = nullptr;
  if (TQOR_StartAgentProcess(q, &a, &conn, program.c_str(), TQOR_GetConfigPath(), 30000) < 0) {
    TSL_PushStatus(15290010, -1, 0, "Error on CreateAgent1 for agent %s(%s)!", name, program);
    SetReason(reason, "Error on CreateAgent1");
    return -1;
  }
  if (TQOR_AddSession(q, name.c_str(), conn, TQOR_KIND_AGENT) < 0) {
    TSL_PushStatus(15290020, -1, 0, "Disconnect: Error Adding Session for agent %s connection!", name);
    TIPC_Close(conn);
    TIPC_Free(conn);
    SetReason(reason, "Disconnect: Error Adding Session for agent connection!");
    return -1;
  }
  a.lastPingSent = 0;
  a.lastPingAnswered = 0;
  return 0;
}

int TQOR_StartAgentProcess(HTQOR q, TQOR_AGENT* agent, HTIPC* connection, const char* program, const char* cfgPath,
                           long waitMs) {
  if (q == nullptr || agent == nullptr || connection == nullptr || program == nullptr) return -1;
  TQOR_AGENT& a = *agent;
  const std::string name = AgentName(a);
  std::string pgm = program;
  std::replace(pgm.begin(), pgm.end(), '\\', '/');
  const int probe = pgm.empty() ? -1 : ::open(pgm.c_str(), O_RDONLY | O_CLOEXEC);
  if (probe < 0) {
    TSL_LogWrite(q->log, 2, "Agent program file (%s) not readable", pgm);
    return -1;
  }
  ::close(probe);

  const std::string endpoint = LoopbackEndpoint(a, q->log);
  HTIPC ipc = TIPC_Allocate(endpoint.c_str());
  if (TIPC_IsBadPointer(ipc)) {
    TSL_PushStatus(15120010, -1, 0, "Could not create agent IPC");
    return -1;
  }
  if (TIPC_Open(ipc) != 0) {
    TSL_PushStatus(15120020, -1, 2003, name);
    TIPC_Free(ipc);
    return -1;
  }
  char clientCs[65] = {};
  if (TIPC_GetClientConnectString(ipc, clientCs, sizeof clientCs) != 0 || clientCs[0] == '\0') {
    TSL_PushStatus(15120030, -1, 0, "Cannot get Agent IPC connect address");
    TIPC_Close(ipc);
    TIPC_Free(ipc);
    return -1;
  }
  // Nobody can connect before the program runs: this wait only sets up the listening socket.
  QuietConnect(ipc, 2000);

  // Every local user can read a command line through /proc; the environment only the
  // agent's owner. "-" tells the agent to take its password from there.
  vzk::os::SpawnSpec launch;
  launch.argv = {pgm, "/NAME", name, "/IPC", clientCs, "/PASSWORD", "-", "/CFG", cfgPath != nullptr ? cfgPath : ""};
  launch.env.emplace_back("VZK_AGENT_PASSWORD=");
  launch.env.back().append(a.password, strnlen(a.password, sizeof a.password));
  launch.detach = true;
  auto proc = std::make_shared<vzk::os::Process>();
  vzk::os::SpawnStage stage = vzk::os::SpawnStage::None;
  const int err = vzk::os::Spawn(launch, *proc, &stage);
  explicit_bzero(launch.env[0].data(), launch.env[0].size());
  if (err != 0) {
    TSL_PushStatus(15120040, -1, 2016, name, pgm, static_cast<long>(err));
    TSL_PrintStatusToLog(q->log, 1, 1);
    TIPC_Close(ipc);
    TIPC_Free(ipc);
    return -1;
  }
  ReleaseProcess(q, a);
  a.process = proc;
  a.processId = static_cast<int32_t>(proc->pid());

  // Wait in slices so that an agent that ends before it connects is noticed at once.
  int r = -2;
  bool ended = false;
  for (long waited = 0; waited < waitMs;) {
    const long slice = std::min<long>(250, waitMs - waited);
    r = QuietConnect(ipc, slice);
    waited += slice;
    if (r != -2) break;
    int st = 0;
    if (proc->Wait(0, &st) == 0) {
      ended = true;
      break;
    }
  }
  if (r != 0) {
    if (ended) TSL_LogWrite(q->log, 2, "Agent %s ended before it connected", name);
    TSL_PushStatus(15120070, r < 0 ? r : -1, 2005, name, pgm);
    TSL_PrintStatusToLog(q->log, 1, 1);
    // A child that never connected is not left behind.
    if (!proc->reaped()) {
      proc->Signal(SIGKILL);
      proc->Wait(2000);
    }
    TIPC_Close(ipc);
    TIPC_Free(ipc);
    return r < 0 ? r : -1;
  }
  *connection = ipc;
  return r;
}

int TQOR_DisconnectAgentSession(HTQOR q, TQOR_SESSION* s) {
  if (q == nullptr || s == nullptr) return -1;
  const std::string name = Field(s->name, sizeof s->name);
  TMSG_CMDID cmd{0, 0};
  const TMSG_TRIPLE from{{static_cast<int32_t>(q->qorId), 0, 0}};
  const TMSG_TRIPLE to{{static_cast<int32_t>(q->qorId), s->sessionId, 0}};
  TMSG* msg = TMSG_BuildMessage(TMSG_TYPE_DISCONNECT, &cmd, nullptr, &from, 1, &to, 0, nullptr);
  long w = -1;
  if (msg != nullptr && s->queue != nullptr) w = TMSG_SendMessage(s->queue, msg, 1000);
  if (msg != nullptr) TMSG_Free(msg);
  if (w <= 0) {
    TSL_PushStatus(15250090, -1, 0, "Error on SendMessage for Session (%d) %s!", static_cast<int>(s->sessionId), name);
    TSL_PrintStatusToLog(q->log, 1, 1);
    return w == 0 ? -1 : static_cast<int>(w);
  }
  TSL_LogWrite(q->log, 2, "Disconnect Sent to Agent %s!", name);
  TMSGQ_Read(s->queue, 1000);
  TIPC_MSG* ack = TMSG_GetMessage(s->queue, TMSGQ_BY_CMDID, &cmd, 1, 0);
  if (ack == reinterpret_cast<TIPC_MSG*>(-1)) {
    TSL_PushStatus(15250010, -1, 0, "Error on GetMessage for Session %s!", name);
    return -1;
  }
  if (ack == nullptr) {
    TSL_LogWrite(q->log, 2, "Got no ack from disconnect!");
  } else {
    TMSG_FreeMessage(ack);
  }
  return static_cast<int>(w);
}

int TQOR_StopAgent1(HTQOR q, TQOR_AGENT* agent) {
  if (q == nullptr || agent == nullptr) return -1;
  const std::string name = AgentName(*agent);
  const long slot = FindSessionByName(q, name.c_str());
  TQOR_SESSION* s = slot < 0 ? nullptr : TQOR_SessionAt(q, slot);
  if (s == nullptr) {
    TSL_LogWrite(q->log, 2, "TQOR_StopAgent1: Error finding agent %s session!", name);
    return -1;
  }
  if (agent->state != TQOR_AGENT_RUNNING) return 0;
  agent->killTime = std::time(nullptr) + agent->terminateIntervalSec;
  agent->state = TQOR_AGENT_KILLPENDING;
  return TQOR_DisconnectAgentSession(q, s) < 0 ? -1 : 0;
}

int TQOR_KillAgentProcess(HTQOR q, TQOR_AGENT* agent) {
  if (q == nullptr || agent == nullptr) return -1;
  const std::string name = AgentName(*agent);
  auto& p = agent->process;
  if (!p || !p->started()) {
    TSL_LogWrite(q->log, 2, "Failed to open agent (%s) process for termination!", name);
    return -1;
  }
  if (!p->reaped()) {
    const int e = p->Signal(SIGKILL);
    // A child that already ended counts as terminated.
    if (e != 0 && e != ESRCH) {
      TSL_LogWrite(q->log, 2, "Failed to terminate agent (%s) process!", name);
      return -1;
    }
    p->Wait(2000);
  }
  TSL_LogWrite(q->log, 2, "Agent (%s) process terminated!", name);
  return 0;
}

int TQOR_PingSession(HTQOR q, const char* sessionName) {
  if (q == nullptr || sessionName == nullptr) return -1;
  const long slot = FindSessionByName(q, sessionName);
  TQOR_SESSION* s = slot < 0 ? nullptr : TQOR_SessionAt(q, slot);
  if (s == nullptr) {
    TSL_PushStatus(15257010, -1, 0, "Error on FindSessionByName for %s!", std::string(sessionName));
    return -1;
  }
  const TMSG_TRIPLE from{{static_cast<int32_t>(q->qorId), 0, 0}};
  const TMSG_TRIPLE to{{static_cast<int32_t>(q->qorId), s->sessionId, 0}};
  TMSG* msg = TMSG_BuildMessage(TMSG_TYPE_PING, nullptr, nullptr, &from, 1, &to, 0, nullptr);
  long w = -1;
  if (msg != nullptr && s->queue != nullptr) w = TMSG_SendMessage(s->queue, msg, 1000);
  if (msg != nullptr) TMSG_Free(msg);
  if (w <= 0) {
    TSL_PushStatus(15257020, -1, 0, "Error on SendMessage for Session (%d) %s!", static_cast<int>(s->sessionId),
                   std::string(sessionName));
    return -1;
  }
  return static_cast<int>(w);
}

int TQOR_ServiceKeepAlives(HTQOR q) {
  if (q == nullptr) return 0;
  const time_t now = std::time(nullptr);
  if (now <= q->nextKeepAlive) return 0;
  const long maxWait = q->maxWaitForLogin;
  q->nextKeepAlive = now + std::max<long>(maxWait / 10, 2);
  ReapEnding(q);
  for (auto& a : q->agents) {
    if (!a.inUse) continue;
    ReapIfEnded(a);
    if (a.autoRestart == 0) continue;
    const std::string name = AgentName(a);
    const std::string qor = Field(q->qorName, sizeof q->qorName);
    if (a.state == TQOR_AGENT_RUNNING) {
      if (a.lastPingSent == 0) {
        a.lastPingSent = now;
        if (a.lastPingAnswered == 0) a.lastPingAnswered = now;
        TQOR_PingSession(q, name.c_str());
      } else if (a.lastPingAnswered < a.lastPingSent) {
        if (now - a.lastPingSent >= maxWait) {
          TSL_LogWrite(q->log, 2, "No Ping response from %s. Stopping Agent!", name);
          Notify(q, a, 2, "AGENT_NOT_RESPONDING", "Agent " + qor + "." + name + " not responding!");
          TQOR_StopAgent1(q, &a);
          a.lastPingAnswered = a.lastPingSent;
          a.lastPingSent = 0;
          a.retryCount = 1;
        }
      } else if (now - a.lastPingSent >= maxWait) {
        a.lastPingSent = now;
        TQOR_PingSession(q, name.c_str());
      }
    } else if (a.startAttempted &&
               (a.state == TQOR_AGENT_LOSTCONN || (a.state == TQOR_AGENT_STOPPED && a.autoRestart > 0))) {
      // Only an agent whose start was asked for is restarted: one that waits for its first
      // start (AutoStart 2, a created agent) is left to START AGENT.
      if (a.retryCount < q->agentRetries && now - a.lastPingAnswered >= maxWait) {
        a.lastPingAnswered = now + maxWait;
        ++a.retryCount;
        TSL_LogWrite(q->log, 2, "Auto Restarting Agent %s (retry = %ld)!", name, static_cast<long>(a.retryCount));
        char reason[kReasonSize] = {};
        if (CreateAgent1(q, &a, reason, 1) == 0) {
          a.connected = 1;
          a.state = TQOR_AGENT_RUNNING;
          const std::string text = "Agent " + qor + "." + name + " restarted!";
          Notify(q, a, 3, "AGENT_NOT_RESPONDING", text);
          a.retryCount = 0;
          TSL_LogWrite(q->log, 2, "%s", text);
        } else if (a.retryCount >= q->agentRetries) {
          const std::string text = "Agent " + qor + "." + name + " restart attempted " +
                                   std::to_string(a.retryCount) + " times. Agent Disabled!";
          Notify(q, a, 1, "AGENT_DISABLED", text);
          TSL_LogWrite(q->log, 2, "%s", text);
        }
      }
    }
  }
  return 0;
}

int EndAgents(HTQOR q) {
  if (q == nullptr) return 0;
  for (long i = 0; i < TQOR_SessionSlots(q); ++i) {
    TQOR_SESSION* s = TQOR_SessionAt(q, i);
    if (s == nullptr || !s->inUse || s->kind != TQOR_KIND_AGENT) continue;
    const std::string name = Field(s->name, sizeof s->name);
    if (TQOR_DisconnectAgentSession(q, s) < 0) {
      TSL_PushStatus(15130010, -1, 0, "Error Disconnecting Agent %s!", name);
      return -1;
    }
    if (TQOR_RemoveSession(q, s, 0) != 0) {
      TSL_PushStatus(15130020, -1, 0, "Error Disconnecting Agent %s!", name);
      return -1;
    }
  }
  for (auto& a : q->agents) ReapIfEnded(a);
  ReapEnding(q);
  return 0;
}

long TQOR_StartAgentInstance(HTQOR q, long agentSlot, const TMSG_TRIPLE* requester, char* reason) {
  TQOR_AGENT* base = TQOR_AgentAt(q, agentSlot);
  if (base == nullptr || !base->inUse || requester == nullptr) {
    SetReason(reason, "Agent not found");
    return -1;
  }
  const long found = TQOR_FindAgentInstance(q, AgentName(*base).c_str(), requester);
  if (found >= 0) return found;
  long slot = -1;
  for (size_t i = 0; i < q->agents.size(); ++i) {
    if (!q->agents[i].inUse) {
      slot = static_cast<long>(i);
      break;
    }
  }
  if (slot < 0) {
    SetReason(reason, "Error adding agent " + AgentName(*base) + ".  Agent list is full");
    return -1;
  }
  TQOR_AGENT inst = *base;
  ResetRuntime(inst);
  char name[64];
  std::snprintf(name, sizeof name, "%s_%03ld", AgentName(*base).c_str(), static_cast<long>(base->instanceCounter));
  base->instanceCounter++;
  TQOR_CopyField(inst.name, sizeof inst.name, name);
  inst.multiInstance = 0;
  inst.autoRestart = 0;
  inst.state = TQOR_AGENT_STOPPED;
  inst.killTime = -1;
  inst.retryCount = 0;
  inst.owner[0] = requester->w[0];
  inst.owner[1] = requester->w[1];
  inst.owner[2] = 0;
  TQOR_AGENT& rec = q->agents[static_cast<size_t>(slot)];
  rec = inst;
  if (CreateAgent1(q, &rec, reason, 0) != 0) {
    TQOR_FreeAgentSlot(q, &rec);
    return -1;
  }
  rec.connected = 1;
  rec.state = TQOR_AGENT_RUNNING;
  rec.retryCount = 0;
  return slot;
}

int TQOR_CheckAgentPassword(HTQOR q, const char* name, const char* password) {
  const long slot = TQOR_FindAgent(q, name);
  if (slot < 0) return -1;
  const TQOR_AGENT& a = q->agents[static_cast<size_t>(slot)];
  const std::string mine = Field(a.password, sizeof a.password);
  if (mine.empty() || mine == " " || password == nullptr) return 0;
  const std::string theirs(password, strnlen(password, 32));
  // Compare without an early exit so that timing tells nothing about the password.
  unsigned diff = static_cast<unsigned>(mine.size() ^ theirs.size());
  for (size_t i = 0; i < mine.size(); ++i)
    diff |= static_cast<unsigned char>(mine[i]) ^ static_cast<unsigned char>(i < theirs.size() ? theirs[i] : 0);
  return diff == 0 ? 1 : 0;
}

int TQOR_AgentLoggedIn(HTQOR q, TQOR_SESSION* s) {
  const long slot = SlotOfSessionAgent(q, s);
  if (slot < 0) {
    TSL_PushStatus(15050010, -1, 0, "Error Finding Agent %s in AgentList!",
                   s != nullptr ? Field(s->name, sizeof s->name) : std::string());
    return -1;
  }
  TQOR_AGENT& a = q->agents[static_cast<size_t>(slot)];
  a.connected = 1;
  // A stop asked for before the agent logged in stays asked for: its session goes as a
  // stopped agent's, and the process is ended at its termination time.
  if (a.state == TQOR_AGENT_KILLPENDING) return 0;
  a.killTime = 0;
  a.state = TQOR_AGENT_RUNNING;
  return 0;
}

void TQOR_StampAgentActivity(HTQOR q, TQOR_SESSION* s) {
  const long slot = SlotOfSessionAgent(q, s);
  if (slot < 0) return;
  TQOR_AGENT& a = q->agents[static_cast<size_t>(slot)];
  const time_t now = std::time(nullptr);
  a.lastPingSent = now;
  a.lastPingAnswered = now;
}

void TQOR_AgentPingReturn(HTQOR q, TQOR_SESSION* s) {
  const long slot = SlotOfSessionAgent(q, s);
  if (slot < 0) return;
  q->agents[static_cast<size_t>(slot)].lastPingAnswered = std::time(nullptr) + 1;
}

void TQOR_AgentSessionRemoved(HTQOR q, TQOR_SESSION* s, int mode) {
  const long slot = SlotOfSessionAgent(q, s);
  if (slot < 0) return;
  TQOR_AGENT& a = q->agents[static_cast<size_t>(slot)];
  a.connected = 0;
  if (mode == -1 && a.state != TQOR_AGENT_KILLPENDING) {
    const std::string qor = Field(q->qorName, sizeof q->qorName);
    Notify(q, a, 2, "AGENT_NOT_RESPONDING", "Agent " + qor + "." + AgentName(a) + " Lost Connection!");
    a.state = TQOR_AGENT_LOSTCONN;
  } else {
    a.state = TQOR_AGENT_STOPPED;
  }
  a.killTime = -1;
  ReapIfEnded(a);
  if (a.owner[0] != 0 || a.owner[1] != 0) TQOR_FreeAgentSlot(q, &a);
}

void TQOR_FreeAgentSlot(HTQOR q, TQOR_AGENT* agent) {
  if (q == nullptr || agent == nullptr) return;
  ReleaseProcess(q, *agent);
  *agent = TQOR_AGENT{};
}

int TQOR_AgentTerminationDue(HTQOR q, TQOR_SESSION* s) {
  const long slot = SlotOfSessionAgent(q, s);
  if (slot < 0) return 0;
  TQOR_AGENT& a = q->agents[static_cast<size_t>(slot)];
  if (a.killTime <= 0 || std::time(nullptr) < a.killTime) return 0;
  const std::string name = AgentName(a);
  TSL_LogWrite(q->log, 2, "Termination time reached for agent (%s)!", name);
  const int k = TQOR_KillAgentProcess(q, &a);
  if (k != 0) return k;
  a.state = TQOR_AGENT_STOPPED;
  a.killTime = -1;
  if (TQOR_SendReleaseNotices(q, s) != 0) {
    TSL_PushStatus(15265055, -1, 0, "Error Notifying Agents of Session %s removal!", name);
    return -1;
  }
  const int r = TQOR_RemoveSession(q, s, 0);
  TSL_LogWrite(q->log, 2, r == 0 ? "Removed session %s" : "Failed to remove session %s", name);
  TSL_LogWrite(q->log, 2, "Agent (%s) process terminated!", name);
  return r == 0 ? 1 : -1;
}

void TQOR_ReleaseOwnedAgent(HTQOR q, TQOR_SESSION* gone, TQOR_SESSION* receiver) {
  if (q == nullptr || gone == nullptr || receiver == nullptr || receiver->kind != TQOR_KIND_AGENT) return;
  const long slot = SlotOfSessionAgent(q, receiver);
  if (slot < 0) return;
  TQOR_AGENT& a = q->agents[static_cast<size_t>(slot)];
  if ((a.owner[0] != 0 || a.owner[1] != 0) && a.owner[0] == static_cast<int32_t>(q->qorId) &&
      a.owner[1] == gone->sessionId)
    TQOR_StopAgent1(q, &a);
}
