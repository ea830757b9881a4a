#pragma once
// The session table, message routing, the service loop's session and listener work, and
// the sends every other part of the server uses to talk to its sessions.
#include <cstdint>
#include <ctime>
#include <string>

#include "tmsg/ipc.h"
#include "tmsg/message.h"
#include "tmsg/queue.h"
#include "tqor/server.h"
#include "tqor/server_guard.h"

inline constexpr long TQOR_KIND_CLIENT = 1;
inline constexpr long TQOR_KIND_AGENT = 2;
inline constexpr long TQOR_KIND_QOR = 3;
inline constexpr long TQOR_MAX_SESSIONS = 1024;

struct TQOR_SESSION {
  int32_t inUse = 0;
  int32_t sessionId = 0;
  int32_t kind = 0;
  int32_t loggedIn = 0;
  int32_t releaseSent = 0;
  HTIPC ipc = nullptr;
  HTMSGQ queue = nullptr;
  char name[32] = {};
  unsigned char login[96] = {};
  int32_t bad = 0;
  int32_t cmdIdBase = 0;
  int32_t cmdIdCounter = 0;
  // When the record was made: the login deadline counts from here (ids made unique by
  // counting up may run ahead of the clock when many connections come at once).
  time_t created = 0;
  // The QorID of the QOR at the other end of a QOR session, from its accepted login.
  int32_t peerQorId = 0;
  // Set by the service loop's wait when the connection has input; the session then reads.
  int32_t readable = 1;
  // Messages taken from the connection into the queue and not yet handled.
  int32_t queued = 0;
  // The session logged in at some time (its release notice is due when it goes).
  int32_t wasLoggedIn = 0;
  // The descriptor registered in the service loop's wait set (-1: none), and whether the
  // record is on the list of sessions with work.
  int32_t watchedFd = -1;
  int32_t inReady = 0;
  // Why the session is being removed, for the log line of its removal (empty: the mode
  // of TQOR_RemoveSession tells).
  char dropReason[160] = {};
  TQOR_SESSION_GUARD guard;
  // A message whose handling waits for work outside the pass (a login to another QOR, a
  // password check on the hash workers). The session takes no later message until that
  // work ended and the message was handled again, so its replies keep their order.
  TIPC_MSG* parked = nullptr;
  int32_t waiting = 0;       // the parked message's work has not ended
  int32_t resuming = 0;      // the parked message is being handled again
  int32_t parkRequest = 0;   // set by a handler: keep the message, it answers later
  // What the work came to, read by the handler that runs again: the password check (1
  // right, 0 wrong, -1 none) and the login to another QOR (its name and result).
  int32_t hashVerdict = -1;
  char qorLoginName[32] = {};
  int32_t qorLoginResult = -1;
  // The session of a login to another QOR that has not ended: what comes on it goes to
  // that login, and nothing else uses the session.
  int32_t outgoingLogin = 0;
};

// Slots: a record's address stays valid while a handler runs (removals are finished at the
// end of a sweep). NULL for a free or out-of-range slot.
long TQOR_SessionSlots(HTQOR q);
TQOR_SESSION* TQOR_SessionAt(HTQOR q, long slot);

long TQOR_AddSession(HTQOR q, const char* name, HTIPC ipc, long kind);
// mode 0 normal end, -1 lost connection. The connection is closed and the queue freed at
// once; the record itself stays (not in use) until TQOR_ReleaseRemovedSessions. Every
// removal writes a log line with the session's name, id and kind and why it went (the
// reason set with TQOR_SetDropReason, else the mode).
int TQOR_RemoveSession(HTQOR q, TQOR_SESSION* s, int mode);
// Records why s is about to be removed (the first reason given stays).
void TQOR_SetDropReason(TQOR_SESSION* s, const char* reason);
// Marks s bad (removed at its next service, with reason in the log) and has the service
// loop visit it.
void TQOR_MarkSessionBad(HTQOR q, TQOR_SESSION* s, const char* reason);
// Frees the records of removed sessions; called at the end of a service pass, when no
// handler holds a record.
void TQOR_ReleaseRemovedSessions(HTQOR q);
// "Client", "Agent", "Server" or "Unknown".
const char* TQOR_KindWord(long kind);
long FindSessionByName(HTQOR q, const char* name);
long TQOR_FindSessionById(HTQOR q, long sessionId);

// msg: a received message handle (header in host order). 0 keep the session, -1 remove it.
int TQOR_ProcessMessage(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg);

// Writes a built message (header in host order; the call does not free it).
int TQOR_SendMessage(HTQOR q, TQOR_SESSION* s, TMSG* msg, TMSG** statusReply, long timeoutMs);
int TQOR_SendToSession(HTQOR q, TQOR_SESSION* s, long type, TMSG_CMDID* cmdId, const TMSG_TRIPLE* from,
                       long n, const TMSG_TRIPLE* dests, long dataLength, const void* data, long timeoutMs);
// A status reply (120) to request's sender with its command id, from {QorID, 0, 0}.
int TQOR_PrepareStatus(HTQOR q, TQOR_SESSION* s, TIPC_MSG* request, TMSG** reply, long rc, const char* text);
int TQOR_SendReleaseNotices(HTQOR q, TQOR_SESSION* s);
int TQOR_CheckLogin(HTQOR q, TQOR_SESSION* s, const unsigned char* login96);
// Handlers of 90/100, 95, 110 and 401: 0 or -1; *reply is the prepared answer or NULL.
int LoginSession(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);
int LoginQorSession(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);
int PrepareLogoffRtnMsg(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);
int TQOR_Shutdown(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);
// Whether the session's login id is a user of the security store with the administrator
// capability (client sessions only).
bool TQOR_SessionIsAdmin(HTQOR q, const TQOR_SESSION* s);

// The QOR-to-QOR login secret: setting TQOR_QOR2QOR_SECRET_KEY of QOR_INFO, a word of up to
// 31 characters that every QOR of a site shares (the sending side puts it into its QOR
// login record, the receiving side compares it, case ignored). There is no built-in
// secret: without the setting out is empty and QOR logins are neither made nor accepted.
// out holds 32 bytes; 0.
inline constexpr const char* TQOR_QOR2QOR_SECRET_KEY = "Qor2QorSecret";
int TQOR_Qor2QorSecret(HTQOR q, char* out);

// The offer text of a peer ("highest must list..."), split at blanks, commas, semicolons,
// colons and tabs, against this QOR's MustEncryptFlag and EncryptList: the method, or -1.
long TQOR_NegotiateMethod(HTQOR q, const char* offer, long offerLength);
long TQOR_ChooseMethod(long ownHighest, long peerHighest, long ownMust, long peerMust, long ownCount,
                       const long* ownList, long peerCount, const long* peerList);

// Service loop pieces.
int TQOR_ServiceSessions(HTQOR q);
int TQOR_ServiceSession(HTQOR q, TQOR_SESSION* s);
int TQOR_ServiceListeners(HTQOR q);
int TQOR_ServiceDatagramPort(HTQOR q, long listenerSlot);
// The text of one datagram that came on enumeration listener listenerSlot (its handle's
// peer names the sender), handled by its first word. 0 or -1.
int TQOR_HandleDatagramText(HTQOR q, long listenerSlot, const std::string& text);
int TQOR_BroadcastQorReply(HTQOR q, long listenerSlot);
// cmdId may be NULL (the next id of the alerter's session).
int TQOR_NotifyAlerter(HTQOR q, const char* eventObject, long notifyType, long notifyTime, const char* eventId,
                       const char* eventKeys, const char* eventText, const char* forwardedBy, int wait,
                       TMSG_CMDID* cmdId);

// Object resolution, name enumeration and the installation relay.
int ResolveObject(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);
int EnumObjNames(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);
void TQOR_SplitObjectPath(const char* path, char* qorPart, char* agentPart, char* objectPart);
