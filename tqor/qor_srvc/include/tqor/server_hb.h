#pragma once
// Heartbeats between QORs and the monitoring commands.
//
// The beat list holds the partners this QOR watches (it receives their pulses), the
// monitor list the partners that watch this QOR (it sends them pulses). Both outlast
// restarts in the QOR monitor file.
#include <cstdint>
#include <ctime>

#include "tmsg/message.h"
#include "tqor/server.h"

struct TQOR_SESSION;

inline constexpr long TQOR_HB_BEATLIST = 1;
inline constexpr long TQOR_HB_MONITORLIST = 2;

inline constexpr long TQOR_HB_NORMAL = 1;
inline constexpr long TQOR_HB_UNKNOWN = 0;
inline constexpr long TQOR_HB_ZELKO_DOWN = -1;
inline constexpr long TQOR_HB_SERVER_DOWN = -2;

// Defaults of the intervals given below 1.
inline constexpr long TQOR_HB_DEFAULT_PULSE = 60;
inline constexpr long TQOR_HB_DEFAULT_TIMEOUT = 120;
inline constexpr long TQOR_HB_DEFAULT_RESUBSCRIBE = 3600;

// Results of CompleteAsyncPing besides 0 (answered) and the tries left.
inline constexpr int TQOR_PING_ROUND_FAILED = -3;
inline constexpr int TQOR_PING_NONE = -20;
// The outstanding echo request may still be answered: nothing to do at this visit.
inline constexpr int TQOR_PING_WAITING = -21;

struct TQOR_HBPARTNER {
  int32_t inUse = 0;
  char name[32] = {};
  int32_t qorId = 0;
  char connect[64] = {};
  char domain[32] = {};
  int32_t kind = 0;
  int32_t pulseInterval = 0;
  int32_t timeOut = 0;
  int32_t resubscribeInterval = 0;
  int32_t state = 0;
  int32_t upSince = 0;
  int32_t downSince = 0;
  int32_t lastPulse = 0;
  int32_t renewed = 0;
  int32_t changed = 0;
  int32_t stamp = 0;
  int32_t pendingSince = 0;
  int32_t pingTries = 0;
  int32_t pingSent = 0;
  int pingSocket = -1;  // -1 when no ping is out
  int32_t retries = 0;
  // When the outstanding echo request went out, in ms of the monotonic clock.
  int64_t pingSentMs = 0;
  // The echo request waiting for its reply (reply matching).
  uint16_t pingIdent = 0;
  uint16_t pingSequence = 0;
};

// Heartbeat values kept in the server state.
struct TQOR_HB_STATE {
  long monitorPos = 0;
  long beatPos = 0;
  // Cap on the monitor list (setting MaxMonitorQors): subscribers beyond it are refused.
  long maxMonitorQors = 256;
  // How long one echo request waits for its reply (setting PingTimeoutMS).
  long pingTimeoutMs = 1000;
};

inline constexpr long TQOR_HB_DEFAULT_MAX_MONITOR = 256;
inline constexpr long TQOR_HB_DEFAULT_PING_TIMEOUT_MS = 1000;

void TQOR_HBStart(HTQOR q);
void TQOR_HBStop(HTQOR q);
int TQOR_HBIsReady(HTQOR q);
// Also reads the settings MaxMonitorQors and PingTimeoutMS of QOR_INFO.
int TQOR_HBLoadPartners(HTQOR q);
// flags 2: expired monitor-list partners are left out.
int TQOR_HBSavePartners(HTQOR q, long flags);
int TQOR_HBMonitorStep(HTQOR q);
int TQOR_HBBeatStep(HTQOR q);

// The received heartbeat words (the whole datagram text, NUL-terminated). senderHost is
// the dotted address the datagram came from: PULSE and READY count only from the
// partner's host, SUBSCRIBE and UNSUBSCRIBE only from the known QOR's host. The forms
// without it take the sender from the peer address of the enumeration listeners, which
// holds the sender of the datagram received last.
int TQOR_HBOnPulse(HTQOR q, const char* text);
int TQOR_HBOnReady(HTQOR q, const char* text);
int TQOR_HBOnSubscribe(HTQOR q, const char* text);
int TQOR_HBOnUnsubscribe(HTQOR q, const char* text, long length);
int TQOR_HBOnPulse(HTQOR q, const char* text, const char* senderHost);
int TQOR_HBOnReady(HTQOR q, const char* text, const char* senderHost);
int TQOR_HBOnSubscribe(HTQOR q, const char* text, const char* senderHost);
int TQOR_HBOnUnsubscribe(HTQOR q, const char* text, long length, const char* senderHost);

// Record values for TQOR_HBInitPartner / TQOR_HBAddPartner.
struct TQOR_HBVALUES {
  long qorId = 0;
  const char* name = nullptr;
  const char* domain = nullptr;
  const char* connect = nullptr;
  long kind = 0;
  long pulseInterval = 0;
  long timeOut = 0;
  long resubscribeInterval = 0;
  long state = 0;
  long upSince = 0;
  long downSince = 0;
  long lastPulse = 0;
  long renewed = 0;
  long changed = 0;
};

void TQOR_HBInitPartner(TQOR_HBPARTNER* p, const TQOR_HBVALUES& v);
// list: TQOR_HB_BEATLIST or TQOR_HB_MONITORLIST. The index of the record, or -1.
int TQOR_HBAddPartner(HTQOR q, long list, long qorId, const TQOR_HBVALUES& v);
// The new number of records in use, or -1 when the id is not there.
int TQOR_HBRemovePartner(HTQOR q, long list, long qorId);
// The record of the id in the list, or NULL.
TQOR_HBPARTNER* TQOR_HBFindPartner(HTQOR q, long list, long qorId);
long TQOR_HBCountPartners(HTQOR q, long list);

// The stamp (> 0) when sent; -2 when not due; a negative value when it could not be sent.
int TQOR_HBSendSubscribe(HTQOR q, TQOR_HBPARTNER* p, int forced, int tries);
int TQOR_HBSendUnsubscribe(HTQOR q, long qorId);
int TQOR_HBSendPulse(HTQOR q, TQOR_HBPARTNER* p);
// One datagram of bufferLength bytes (text NUL-padded) from the heartbeat port.
long TQOR_HBSendText(HTQOR q, const char* text, long bufferLength, const char* destination);

// The asynchronous ping of a partner's host.
int StartAsyncPingByAddress(HTQOR q, int continueRound, TQOR_HBPARTNER* p);
int CompleteAsyncPing(HTQOR q, TQOR_HBPARTNER* p);
void TQOR_HBClosePing(TQOR_HBPARTNER* p);

// The status word of a state ("NORMAL", " ? ", "ZELKO DOWN", "SERVER DOWN"; "" otherwise).
const char* TQOR_HBStateText(long state);

int TQOR_CmdSubscribe(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdUnsubscribe(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdListPartners(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply,
                         int selector);
int TQOR_CmdGetVersions(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdGetQorVersion(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
// The four numbers of one agent's answer to "GETVERSIONS" (zeros when none came). The send's
// result when an answer came, -1 otherwise, -2 for missing arguments.
int TQOR_QueryAgentVersion(HTQOR q, const char* agentName, int32_t out[4]);
// This QOR's four version numbers from its version text and build suffix.
void TQOR_OwnVersion(HTQOR q, int32_t out[4]);
