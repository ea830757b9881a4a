#pragma once
// The server state, shared by the server's own sources and its tests.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <vector>

#include "tmsg/ipc.h"
#include "tqor/qordata.h"
#include "tqor/qormon.h"
#include "tqor/security.h"
#include "tqor/server.h"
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
};

// Records of the later parts of the server; their tables exist from the start.
struct TQOR_AGENT {
  int32_t inUse = 0;
};
struct TQOR_SESSION {
  int32_t inUse = 0;
  int32_t sessionId = 0;
  int32_t kind = 0;
  int32_t loggedIn = 0;
  int32_t releaseSent = 0;
  HTIPC ipc = nullptr;
  char name[32] = {};
  unsigned char login[96] = {};
  int32_t bad = 0;
  int32_t cmdIdBase = 0;
  int32_t cmdIdCounter = 0;
};
struct TQOR_VLOGIN {
  int32_t inUse = 0;
};
struct TQOR_STOREDMSG {
  int32_t inUse = 0;
};
struct TQOR_HBPARTNER {
  int32_t inUse = 0;
};

inline constexpr size_t TQOR_AGENT_SLOTS = 16;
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
  std::vector<TQOR_SESSION> sessions;
  std::vector<TQOR_LISTENER> listeners;
  std::vector<TQOR_QORENTRY> qors;
  std::vector<TQOR_VLOGIN> vlogins;
  std::vector<TQOR_STOREDMSG> storedMsgs;
  int32_t sweep = 0;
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
};

// Steps owned by the later parts of the server (agents, QOR-to-QOR logins, discovery,
// heartbeats). Start-up and end call them in their places.
int TQOR_ReadAgentDefinitions(HTQOR q, const char* names);
int TQOR_StartAutoAgents(HTQOR q);
int EndAgents(HTQOR q);
int TQOR_RemoveAllSessions(HTQOR q);
int TQOR_BroadcastQorRequests(HTQOR q);
int TQOR_PutQorInfo(HTQOR q, long qorId, const char* name, const char* domain, const char* connectString);
int TQOR_LoadQorList(HTQOR q);
int TQOR_AutoLoginQors(HTQOR q);
void TQOR_HBStart(HTQOR q);
void TQOR_HBStop(HTQOR q);
int TQOR_HBIsReady(HTQOR q);
int TQOR_HBLoadPartners(HTQOR q);
int TQOR_HBSavePartners(HTQOR q, long flags);

// The heartbeat port for an enumeration listener's connect string: its port + 1, else 12205.
long TQOR_HeartbeatPortFrom(const char* connectString);

// Bounded copy into a fixed field: cut to size - 1 characters, NUL-terminated.
void TQOR_CopyField(char* dst, size_t size, const char* src);
