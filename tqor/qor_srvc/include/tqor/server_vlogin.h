#pragma once
// QOR to QOR: the known-QOR lookups and discovery, QOR logins, virtual logins and the object
// services and list commands.
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "tmsg/message.h"
#include "tqor/server.h"

struct TQOR_SESSION;
struct TQOR_QORENTRY;

inline constexpr long TQOR_VLOGIN_MAX = 1024;
inline constexpr long TQOR_STOREDMSG_MAX = 1024;
inline constexpr long TQOR_QORLOGIN_BYTES = 324;
inline constexpr long TQOR_VLOGIN_BYTES = 116;

// One virtual login: outgoing (a session of this QOR acts on QOR `key`) or incoming (session
// sessionId of QOR qorId acts here with `credentials`).
struct TQOR_VLOGIN {
  int32_t inUse = 0;
  int32_t active = 0;     // 1 confirmed, 0 waiting for the other QOR's answer
  int32_t time = 0;       // creation, update or confirmation, seconds
  int32_t qorId = 0;      // QOR of the acting session
  int32_t sessionId = 0;  // the acting session on its QOR
  int32_t objectId = 0;
  unsigned char credentials[96] = {};  // login id, password (stored form), third field
  unsigned char pending[96] = {};      // credentials of a repeated VLOGINTO, not yet confirmed
  int32_t key = 0;        // outgoing: the target QOR's id; incoming: the remote QOR's id
};

// A message that waits for the automatic virtual login of entry `vlogin`.
struct TQOR_STOREDMSG {
  int32_t inUse = 0;
  int32_t vlogin = -1;
  std::vector<unsigned char> message;  // the whole message, header in host order
};

// A login to another QOR under way, taken in steps by the service loop.
struct TQOR_QORLOGIN;
struct TQOR_QORLOGIN_DELETER {
  void operator()(TQOR_QORLOGIN* p) const;
};

// An automatic virtual login of a client session that waits, off the loop, for the other
// QOR's answer (114) or, after a refusal, for the console's credentials (560).
struct TQOR_AUTOVLOGIN_WAIT {
  int32_t vlogin = -1;
  int32_t stored = -1;
  int32_t sessionId = 0;
  TMSG_CMDID request{};  // the 113's id, kept for each new try
  TMSG_CMDID prompt{};   // the 550's id while the console is asked
  bool prompting = false;
  int prompts = 0;
  long refusedRc = -1;   // the other QOR's last refusal
  long long deadlineMs = 0;
};

// QOR-to-QOR values kept in the server state.
struct TQOR_Q2Q_STATE {
  std::vector<TQOR_AUTOVLOGIN_WAIT> autoWaits;
  // The logins to other QORs under way for requests of sessions (at most one per QOR).
  std::vector<std::unique_ptr<TQOR_QORLOGIN, TQOR_QORLOGIN_DELETER>> logins;
  time_t lastExpiry = 0;
  // Cap on the known-QOR list and so on the QOR data file's growth by descriptions
  // (setting MaxKnownQors of QOR_INFO, at most 1024, read at the first use); 0 until read.
  long maxKnownQors = 0;
};
inline constexpr long TQOR_DEFAULT_MAX_KNOWN_QORS = TQOR_MAX_QORS;

// The known-QOR list. Entries in use stay packed at the front.
long TQOR_CountQors(HTQOR q);
TQOR_QORENTRY* TQOR_FindQorById(HTQOR q, long qorId);
TQOR_QORENTRY* TQOR_FindQorByName(HTQOR q, const char* name);
long TQOR_QorIndexById(HTQOR q, long qorId);
int TQOR_GetQorNameById(HTQOR q, long qorId, char* name /* 32 bytes */);
int TQOR_GetQorIdByName(HTQOR q, const char* name, long* qorId);
int TQOR_GetQorAddress(HTQOR q, long qorId, char* host, long hostSize, char* name, long nameSize, char* domain,
                       long domainSize, char* connectString, long csSize, long* port);
long TQOR_AddQor(HTQOR q, const TQOR_QORENTRY* entry);
int TQOR_RemoveQor(HTQOR q, const char* name);
long TQOR_GrowQorList(HTQOR q);
int TQOR_BroadcastQorRequests(HTQOR q);
// A QOR description that came in a datagram from any host ("TSESS_QOR_REPLY" fields after
// the word, or the "%ld,%s,%s=%s" form): it may add a QOR not yet known, up to the cap,
// but never changes an entry already known by name or by id. 0 taken or ignored, -1 bad.
int TQOR_AddQorFromDatagram(HTQOR q, const char* description);
long TQOR_MaxKnownQors(HTQOR q);

// QOR-to-QOR logins.
struct TQOR_REMOTEQOR {
  char name[32] = {};
  char connectString[64] = {};
  int32_t qorId = 0;
};
// Fills offsets 0 to 195 of a 324-byte QOR login record for this QOR. 0, or -1 when this
// QOR has no QOR-to-QOR login secret.
int TQOR_FillQorLoginRecord(HTQOR q, unsigned char* record);
// Logs in and returns when the login ended (the start-up logins; nothing else is served
// meanwhile).
int QorLogin(HTQOR q, const TQOR_REMOTEQOR* remote, unsigned char* record, long waitMs);
int TQOR_AutoLoginQors(HTQOR q);
int TQOR_LoginQorByName(HTQOR q, const char* qorName);
long TQOR_FindQorSession(HTQOR q, const char* qorName);
int TQOR_PingQorSession(HTQOR q, const char* qorName);
// The inter-QOR session to qorName that a request of session s needs, without holding up
// the loop: 0 it is there; -1 there is none and none can be made (why is logged or
// pushed); 1 a login to that QOR (of the QOR data file) is under way, and the request
// was parked: the caller returns at once without answering. The request is handled again
// when the login ended, and this call then gives that login's result. A session is
// counted by TQOR_FindQorSession only once its login ended well.
int TQOR_LoginQorFor(HTQOR q, TQOR_SESSION* s, const char* qorName);
// The logins under way take what steps they can (connect, answers, deadlines); once a pass.
void TQOR_StepQorLogins(HTQOR q);
bool TQOR_QorLoginsPending(HTQOR q);

// Routing and session-end hooks.
long TQOR_FindVLoginTo(HTQOR q, long sessionId, long qorId);
long TQOR_FindVLoginFrom(HTQOR q, long sessionId, long qorId);
long TQOR_AddVLoginTo(HTQOR q, const TMSG_TRIPLE* session, const unsigned char* credentials, long qorId);
long TQOR_AddVLoginFrom(HTQOR q, const TMSG_TRIPLE* session, const unsigned char* credentials);
long TQOR_StoreMessage(HTQOR q, TIPC_MSG* msg, long vloginIndex);
int TQOR_RequestAutoVLogin(HTQOR q, TQOR_SESSION* s, long qorId, long vloginIndex, long storedIndex);
int TQOR_PromptLogin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, long waitSeconds, char* loginId, long loginSize,
                     char* password, long passwordSize);
int TQOR_AutoVLogin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);
int TQOR_HandleAutoVLogin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);      // 113
int TQOR_HandleAutoVLoginRtn(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg);                 // 114
// The console's answer (560) to the credentials prompt of an automatic virtual login.
int TQOR_HandleCredentialsRtn(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg);
// Ends the automatic-login waits whose time passed or whose session or entry is gone; once a pass.
void TQOR_StepAutoVLogins(HTQOR q);
int TQOR_HandleVLogin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);          // 116
int TQOR_RelayVLoginRtn(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg);                      // 117
int TQOR_HandleVLogout(HTQOR q, long qorId, long sessionId);                           // 118
int TQOR_EndSessionVLogins(HTQOR q, TQOR_SESSION* s);
int TQOR_NotifyAllSessionsV(HTQOR q, const char* qorName);
int TQOR_RemoveVLogins(HTQOR q, const char* qorName);
int TQOR_ExpireVLogins(HTQOR q);
int TQOR_SendRemoteReleaseNotices(HTQOR q, TQOR_SESSION* s);
int TQOR_RelayRCommandStatus(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg);                 // 403
int TQOR_HandleUserResolve(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply);     // 600

// The local user a request acts as: the session's own name for a client or agent session;
// for a request that came over an inter-QOR session, the login id of the active incoming
// virtual login of its sender. 0 and the name (32 bytes), or -1 when there is none.
int TQOR_RequestUser(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, char* user);

// Commands of this family, called by the dispatcher.
int TQOR_CmdVLoginTo(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdAttach(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdDetach(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdSet(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdList(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
int TQOR_CmdPingQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply);
// 0 allowed, -1 refused. Without the request, a command from an inter-QOR session is
// refused: it has no user of its own. With it, the user of the sender's virtual login is
// checked like a local one.
int TQOR_CheckCommandCapability(HTQOR q, TQOR_SESSION* s, const char* command);
int TQOR_CheckRequestCapability(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg);
// 0 absent, 1 present without a value, 2 with a value (at most valueSize - 1 characters),
// -1 no memory. keyword is lowered in place.
int TQOR_GetOptionValue(const char* text, char* keyword, char* value, long valueSize);
