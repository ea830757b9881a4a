#pragma once
// The server state, shared by the server's own sources and its tests.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "qorfiles/copy_field.h"
#include "qorfiles/qordata.h"
#include "qorfiles/qormon.h"
#include "qorfiles/security.h"
#include "tmsg/ipc.h"
#include "tqor/server.h"
#include "tqor/server_agents.h"
#include "tqor/server_alert_senders.h"
#include "tqor/server_guard.h"
#include "tqor/server_hb.h"
#include "tqor/server_sessions.h"
#include "tqor/server_vlogin.h"
#include "tsl/cfg.h"
#include "tsl/log.h"
#include "tsl/recorder.h"

struct TQOR_LISTENER {
  int32_t inUse = 0;
  int32_t kind = 0;
  HTIPC ipc = nullptr;
  time_t nextBroadcast = 0;
  char name[32] = {};
  char connectString[128] = {};
};

struct TQOR_QORENTRY {
  int32_t inUse = 0;
  char qorName[32] = {};
  char connectString[64] = {};
  int32_t qorId = 0;
  char domainName[32] = {};
  // Known only from an enumeration datagram: listed, never logged in to and never a
  // heartbeat partner until an administrator names it or it logs in with the secret;
  // forgotten when no datagram renews it (seen) for DiscoveredQorSeconds.
  int32_t discovered = 0;
  time_t seen = 0;
};

inline constexpr size_t TQOR_AGENT_SLOTS = 16;

// What the service loop waits on: one epoll set that holds every session connection (added
// with the session, taken out with it) and the listeners, so that a wait costs the same
// for one session or a thousand, and the sessions that have work.
struct TQOR_WAITSET {
  TQOR_WAITSET() = default;
  TQOR_WAITSET(const TQOR_WAITSET&) = delete;
  TQOR_WAITSET& operator=(const TQOR_WAITSET&) = delete;
  ~TQOR_WAITSET();
  int fd = -1;
  // An eventfd in the set that another thread writes to end a wait at once (a stop).
  std::atomic<int> wakeFd{-1};
  // The descriptor registered for each listener slot (-1: none).
  int listenerFd[TQOR_MAX_LISTENERS] = {-1, -1, -1, -1, -1, -1, -1, -1};
  // Sessions with input or queued work, each once (its inReady flag); served next pass.
  std::vector<TQOR_SESSION*> ready;
  // Scratch lists of the session sweeps, kept to spare allocations.
  std::vector<TQOR_SESSION*> active;
  std::vector<TQOR_SESSION*> next;
  // Set when something may have given a session work that no descriptor reports (a
  // handler ran, a session came or went): the next wait first looks at every session.
  bool rescan = true;
  // A message was handled in this pass.
  bool activity = false;
  // Records removed and not yet released.
  long removed = 0;
};
inline constexpr size_t TQOR_TABLE_STEP = 64;

struct TQOR {
  uint32_t qorId = 0;
  char qorName[32] = {};
  char version[32] = {};
  char domainName[32] = {};
  char qorDataPath[128] = {};
  std::atomic<int32_t> stop{0};
  time_t startTime = 0;
  int32_t bcastFreq = 600;
  int32_t maxWaitForLogin = 60;
  int32_t maxWaitForVLogin = 60;
  int32_t maxBlockForQor2Qor = 10;
  int32_t autoUpdateQorData = 1;
  std::vector<TQOR_AGENT> agents;
  // NULL = free slot; records live on the heap so that their addresses stay put.
  std::vector<std::unique_ptr<TQOR_SESSION>> sessions;
  std::vector<TQOR_LISTENER> listeners;
  std::vector<TQOR_QORENTRY> qors;
  std::vector<TQOR_VLOGIN> vlogins;
  std::vector<TQOR_STOREDMSG> storedMsgs;
  int32_t sweep = 0;
  // Set by the service loop's wait for each listener slot that has a connection or
  // datagram waiting (all set before the first wait).
  int32_t listenerReady[TQOR_MAX_LISTENERS] = {1, 1, 1, 1, 1, 1, 1, 1};
  // When the sweep last visited every session (login deadlines, agent kill times).
  time_t lastFullSweep = 0;
  int32_t whirlygig = 0;
  int32_t idleMs = 5;
  time_t secondStartTime = 0;
  time_t nextKeepAlive = 0;
  int32_t mustEncryptFlag = 1;
  char encryptList[128] = {};
  HCFG cfg = nullptr;
  TSL_LOG* log = nullptr;
  TQORDATA* qorData = nullptr;
  int32_t disableUdpAlerts = 0;
  int32_t agentRetries = 3;
  int32_t heartbeat = 0;
  std::vector<TQOR_HBPARTNER> beatList;
  std::vector<TQOR_HBPARTNER> monitorList;
  char qorMonitorDataPath[128] = {};
  TQORMON* monitorData = nullptr;
  char buildSuffix[4] = {};

  // Process-wide values kept beside the state (one server per process).
  int32_t timeout = -1;
  time_t timerStart = 0;
  TSEC_CONTEXT* security = nullptr;
  long heartbeatPort = TQOR_DEFAULT_HB_PORT;
  bool localAddressKnown = false;
  TSL_COMBO recorder{};
  bool recorderOpen = false;

  // Values of the later parts, each kept in its own header.
  TQOR_AGENT_STATE agentState;
  TQOR_Q2Q_STATE q2q;
  TQOR_HB_STATE hb;
  TQOR_ALERT_SENDERS alertSenders;

  TQOR_WAITSET wait;
  TQOR_GUARD_STATE guard;
};

int TQOR_RemoveAllSessions(HTQOR q);
int TQOR_PutQorInfo(HTQOR q, long qorId, const char* name, const char* domain, const char* connectString);
int TQOR_LoadQorList(HTQOR q);

// The heartbeat port for an enumeration listener's connect string: its port + 1, else 12205.
long TQOR_HeartbeatPortFrom(const char* connectString);
