// Logins from this QOR to other QORs, the start-up and on-demand logins, and the QOR ping.
#include <poll.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "qorfiles/settings.h"
#include "server_q2q.h"
#include "tqor/server_guard.h"
#include "tqor/server_qorlist.h"
#include "tsl/bytes.h"
#include "tsl/status.h"

using q2q::Text;

namespace {

// The site's QOR-to-QOR login secret; empty when none is set.
std::string LoginSecret(HTQOR q) {
  char secret[32] = {};
  if (q->cfg != nullptr) tqor::ReadStringSetting(q->cfg, "QOR_INFO", TQOR_QOR2QOR_SECRET_KEY, sizeof secret, "", secret);
  return Text(secret, sizeof secret);
}

std::string ClientConnectString(HTQOR q) {
  const TQOR_LISTENER& first = q->listeners[0];
  char buf[129] = {};
  if (first.inUse && first.ipc != nullptr) TIPC_GetClientConnectString(first.ipc, buf, 128);
  return Text(buf, 64);
}

// Gives up a session of a failed login (a failed send may have removed it already).
void Drop(HTQOR q, TQOR_SESSION* s) {
  if (s->inUse) TQOR_RemoveSession(q, s, 0);
}

TMSG* BuildQorPing(HTQOR q) {
  const unsigned char zeros[TMSG_STATUS_BYTES] = {};
  const TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE from = q2q::Own(q), to = q2q::Triple(0, 0, 0);
  return TMSG_BuildMessage(TMSG_TYPE_QORPING, &id, nullptr, &from, 1, &to, sizeof zeros, zeros);
}

}  // namespace

int TQOR_FillQorLoginRecord(HTQOR q, unsigned char* record) {
  std::memset(record, 0, TQOR_QORLOGIN_BYTES);
  const std::string secret = LoginSecret(q);
  if (secret.empty()) {
    TSL_PushStatus(15245005, -1, 0, "No QOR-to-QOR login secret is set (QOR_INFO %s); no QOR login is made",
                   std::string(TQOR_QOR2QOR_SECRET_KEY));
    return -1;
  }
  // The secret itself never goes into the record: QorLogin proves it over nonces.
  q2q::PutText(record, 32, q2q::OwnName(q));
  tsl::Store32(record, 96, static_cast<int32_t>(q->qorId));
  q2q::PutText(record + 100, 32, Text(q->domainName, sizeof q->domainName));
  q2q::PutText(record + 132, 64, ClientConnectString(q));
  return 0;
}

// One login to another QOR: the connect, the two records and their answers, each taken as
// a step when it can be, against its deadlines (the connect within the wait, the answers
// within the wait after the first record went). The service loop steps every login under
// way once a pass; the start-up logins step theirs until it ended.
struct TQOR_QORLOGIN {
  TQOR_REMOTEQOR remote;
  unsigned char record[TQOR_QORLOGIN_BYTES] = {};
  unsigned char loginNonce[TQOR_NONCE_BYTES] = {};
  // The connection until the session takes it, then the session's id.
  HTIPC ipc = nullptr;
  int32_t sessionId = 0;
  // -1 connecting; 0 the first record went; 1 the proof went.
  int round = -1;
  bool challenged = false;
  long waitMs = 0;
  int64_t deadlineMs = 0;
  // 1 under way, 0 logged in, -1 failed.
  int result = 1;
  // Sessions whose parked requests wait for this login.
  std::vector<int32_t> waiters;
  TQOR_QORLOGIN() = default;
  TQOR_QORLOGIN(const TQOR_QORLOGIN&) = delete;
  TQOR_QORLOGIN& operator=(const TQOR_QORLOGIN&) = delete;
  ~TQOR_QORLOGIN() {
    explicit_bzero(record, sizeof record);
    if (ipc != nullptr) {
      TIPC_Close(ipc);
      TIPC_Free(ipc);
    }
  }
};

void TQOR_QORLOGIN_DELETER::operator()(TQOR_QORLOGIN* p) const { delete p; }

namespace {

using LoginPtr = std::unique_ptr<TQOR_QORLOGIN, TQOR_QORLOGIN_DELETER>;

TQOR_SESSION* SessionOf(HTQOR q, const TQOR_QORLOGIN& l) {
  return l.sessionId != 0 ? q2q::SessionById(q, l.sessionId) : nullptr;
}

// The login failed: its session, when it has one, goes.
void Fail(HTQOR q, TQOR_QORLOGIN& l) {
  l.result = -1;
  if (TQOR_SESSION* s = SessionOf(q, l); s != nullptr) {
    s->outgoingLogin = 0;
    Drop(q, s);
  }
}

// Sends the login record on the login's session; false (the login failed) when it cannot go.
bool SendLoginRecord(HTQOR q, TQOR_QORLOGIN& l, TQOR_SESSION* s) {
  const TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE from = q2q::Own(q), to = q2q::Triple(0, 0, 0);
  TMSG* m = TMSG_BuildMessage(TMSG_TYPE_QORLOGIN, &id, nullptr, &from, 1, &to, TQOR_QORLOGIN_BYTES, l.record);
  if (m == nullptr) {
    TSL_PushStatus(15245060, -1, 0, "Error building remote QOR login message!");
    Fail(q, l);
    return false;
  }
  // A fresh connection's buffer takes a record at once.
  const bool sent = q2q::Send(q, s, m, 1000);
  TMSG_Free(m);
  if (!sent) {
    TSL_PushStatus(15245070, -1, 0, "Error sending message to remote QOR!");
    Fail(q, l);
    return false;
  }
  return true;
}

// The connection stands: the session for it, and the first record (a fresh nonce, no proof).
void Connected(HTQOR q, TQOR_QORLOGIN& l) {
  const std::string rname = Text(l.remote.name, sizeof l.remote.name);
  const std::string rcs = Text(l.remote.connectString, sizeof l.remote.connectString);
  const long sessionId = TQOR_AddSession(q, rname.c_str(), l.ipc, TQOR_KIND_QOR);
  if (sessionId < 0) {
    TSL_PushStatus(15245040, -1, 0, "Error adding session for remote QOR!");
    l.result = -1;
    return;
  }
  l.ipc = nullptr;
  l.sessionId = static_cast<int32_t>(sessionId);
  const long slot = TQOR_FindSessionById(q, sessionId);
  TSL_LogWrite(q->log, 2, "QorLogin: %ld ==> <%ld, %s, %s>", static_cast<long>(q->qorId),
               static_cast<long>(l.remote.qorId), rname, rcs);
  TSL_LogWrite(q->log, 2, "QorLogin: lSessionID = %ld; lSessionNo = %ld", sessionId, slot);
  TQOR_SESSION* s = q2q::Live(q, slot);
  if (s == nullptr) {
    TSL_PushStatus(15245050, -1, 0, "Error finding session by ID!");
    l.result = -1;
    return;
  }
  // Nothing but this login uses the session, and it counts as no QOR session, until the
  // other QOR proved the secret and accepted.
  s->loggedIn = 0;
  s->outgoingLogin = 1;
  char offer[128] = {};
  std::snprintf(offer, sizeof offer, "%ld %ld %s", 1L, static_cast<long>(q->mustEncryptFlag),
                Text(q->encryptList, sizeof q->encryptList).c_str());
  q2q::PutText(l.record + 196, 128, offer);
  // The secret is proved, never sent: a fresh nonce goes first; the other QOR answers with
  // its nonce and its proof over both, which must hold before ours goes out.
  if (!TQOR_NewNonce(l.loginNonce)) {
    TSL_PushStatus(15245060, -1, 0, "Error building remote QOR login message!");
    Fail(q, l);
    return;
  }
  std::memset(l.record + 32, 0, 32);
  std::memcpy(l.record + 64, TQOR_Hex(l.loginNonce, sizeof l.loginNonce).data(), 2 * TQOR_NONCE_BYTES);
  l.round = 0;
  l.deadlineMs = TQOR_NowMs() + l.waitMs;
  SendLoginRecord(q, l, s);
}

// One answer of the other QOR.
void Answered(HTQOR q, TQOR_QORLOGIN& l, TQOR_SESSION* s, TIPC_MSG* reply) {
  const std::string rname = Text(l.remote.name, sizeof l.remote.name);
  TMSG_HEADER h{};
  long len = 0;
  const unsigned char* d = q2q::Data(reply, &len);
  if (!q2q::Header(reply, &h) || h.type != TMSG_TYPE_QORLOGIN_RTN || d == nullptr || len < TMSG_STATUS_BYTES) {
    TSL_LogWrite(q->log, 2, "*** Msg is not a TMSG_TYPE_QORLOGIN_RTN msg!");
    Fail(q, l);
    return;
  }
  const int32_t rc = tsl::LoadOrdered32(d + 4, 0, h.byteOrder == 1);
  const std::string text = Text(d + 12, 128);
  if (l.round == 0 && rc == TQOR_CHALLENGE_RC) {
    l.challenged = true;
    const auto parts = q2q::Split(text, ",", 127);
    unsigned char answerNonce[TQOR_NONCE_BYTES], proof[TQOR_PROOF_BYTES], expected[TQOR_PROOF_BYTES];
    const std::string secret = LoginSecret(q);
    bool proved = parts.size() == 3 && parts[0] == TQOR_CHALLENGE_WORD &&
                  TQOR_Unhex(parts[1], answerNonce, sizeof answerNonce) && TQOR_Unhex(parts[2], proof, sizeof proof);
    if (proved) {
      TQOR_LoginProof(secret, TQOR_PROOF_ANSWER, l.loginNonce, answerNonce, "", expected);
      proved = TQOR_SameProof(proof, expected);
    }
    if (!proved) {
      TSL_LogWrite(q->log, 1, "QOR %s did not prove the QOR-to-QOR secret; no login made", rname);
      Fail(q, l);
      return;
    }
    TQOR_LoginProof(secret, TQOR_PROOF_LOGIN, l.loginNonce, answerNonce, q2q::OwnName(q), l.record + 32);
    l.round = 1;
    SendLoginRecord(q, l, s);
    std::memset(l.record + 32, 0, 32);
    return;
  }
  if (rc != 0) {
    TSL_LogWrite(q->log, 2, "Failure for qor login to: %s", rname);
    Fail(q, l);
    return;
  }
  if (!l.challenged) {
    // A QOR that accepts without proving the secret is no QOR of this site.
    TSL_LogWrite(q->log, 1, "QOR %s accepted the login without proving the QOR-to-QOR secret; no login made", rname);
    Fail(q, l);
    return;
  }
  const long method = std::strtol(text.c_str(), nullptr, 10);
  TIPC_SetMethod(s->ipc, method);
  TSL_LogWrite(q->log, 2, "QorLogin: payload method %ld with %s", method, rname);
  const size_t comma = text.find(',');
  const std::string description = comma == std::string::npos ? std::string() : text.substr(comma + 1);
  s->peerQorId = static_cast<int32_t>(std::strtol(description.c_str(), nullptr, 10));
  if (AddQorToList(q, description.c_str()) != 0) {
    TSL_LogWrite(q->log, 2, "Error in adding qor %s to list", rname);
    Fail(q, l);
    return;
  }
  s->outgoingLogin = 0;
  s->loggedIn = 1;
  s->wasLoggedIn = 1;
  // What it sent behind the answer is served as any session's.
  tqor::MarkReady(q, s);
  q->wait.rescan = true;
  l.result = 0;
}

// One step of a login: whatever can be done now without waiting.
void Step(HTQOR q, TQOR_QORLOGIN& l) {
  if (l.result != 1) return;
  if (l.round < 0) {
    const int r = TIPC_ConnectStep(l.ipc, nullptr);
    if (r == 1 && TQOR_NowMs() <= l.deadlineMs) return;
    if (r != 0) {
      if (r == 1) TSL_PushStatus(15245030, -2, 0, "Connect to remote QOR timed out!");
      TSL_PushStatus(15245030, -1, 0, "Error connecting to remote QOR!");
      l.result = -1;
      return;
    }
    Connected(q, l);
    if (l.result != 1) return;
  }
  TQOR_SESSION* s = SessionOf(q, l);
  if (s == nullptr) {
    TSL_LogWrite(q->log, 2, "QorLogin: the session to %s went before the login ended",
                 Text(l.remote.name, sizeof l.remote.name));
    l.result = -1;
    return;
  }
  const long added = TMSGQ_Read(s->queue, 0);
  if (added < 0) {
    TSL_PushStatus(15245080, -1, 0, "Invalid Message Handle from TMSG_GetMessage connecting to remote QOR!");
    Fail(q, l);
    return;
  }
  s->queued += static_cast<int32_t>(added);
  s->readable = 0;
  while (l.result == 1 && l.round >= 0) {
    TIPC_MSG* reply = TMSG_GetMessage(s->queue, TMSGQ_OLDEST, nullptr, 1, 0);
    if (reply == nullptr) break;
    if (s->queued > 0) --s->queued;
    if (TIPC_IsBadPointer(reply)) {
      TSL_PushStatus(15245080, -1, 0, "Invalid Message Handle from TMSG_GetMessage connecting to remote QOR!");
      Fail(q, l);
      return;
    }
    Answered(q, l, s, reply);
    TMSG_FreeMessage(reply);
  }
  if (l.result == 1 && TQOR_NowMs() > l.deadlineMs) {
    TSL_LogWrite(q->log, 2, "Timeout for receiving QORLOGIN_RTN msg");
    Fail(q, l);
  }
}

// A login to the remote QOR begun: its connection opened and its connect started. NULL
// (status pushed) when it cannot begin.
LoginPtr Begin(const TQOR_REMOTEQOR* remote, const unsigned char* record, long waitMs) {
  const std::string rcs = Text(remote->connectString, sizeof remote->connectString);
  LoginPtr l(new (std::nothrow) TQOR_QORLOGIN);
  if (!l) return nullptr;
  l->remote = *remote;
  std::memcpy(l->record, record, TQOR_QORLOGIN_BYTES);
  l->waitMs = waitMs;
  l->deadlineMs = TQOR_NowMs() + waitMs;
  HTIPC ipc = TIPC_Allocate(rcs.c_str());
  if (TIPC_IsBadPointer(ipc)) {
    TSL_PushStatus(15245010, -1, 0, "Error allocating IPC for remote QOR!");
    return nullptr;
  }
  if (TIPC_Open(ipc) != 0) {
    TSL_PushStatus(15245020, -1, 0, "Error opening IPC for remote QOR!");
    TIPC_Free(ipc);
    return nullptr;
  }
  l->ipc = ipc;
  const int r = TIPC_ConnectStep(ipc, rcs.c_str());
  if (r != 0 && r != 1) {
    TSL_PushStatus(15245030, -1, 0, "Error connecting to remote QOR!");
    return nullptr;
  }
  return l;
}

// The remote description and login record of a QOR that the QOR data file knows. False
// when it knows none or the QOR is not to be logged in to (why is logged or pushed).
bool RemoteByName(HTQOR q, const std::string& name, TQOR_REMOTEQOR* r, unsigned char* record) {
  // Anyone can send an enumeration reply: such a QOR is not logged in to, and so learns
  // nothing, until an administrator names it.
  if (TQOR_DiscoveredQor(q, name.c_str()) != nullptr) {
    TSL_LogWrite(q->log, 1,
                 "QOR %s is known only from enumeration replies; it is not logged in to until an administrator names "
                 "it (CREATE QOR)",
                 name);
    return false;
  }
  TQORINFO* info = q->qorData != nullptr ? TQORDATA_getQorInfo(q->qorData, name.c_str()) : nullptr;
  if (info == nullptr) {
    TSL_LogWrite(q->log, 2, "No qor data found for %s", name);
    return false;
  }
  const char* n = TQORINFO_getName(info);
  const char* d = TQORINFO_getDomain(info);
  const char* c = TQORINFO_getConnectString(info);
  if (n == nullptr || d == nullptr || c == nullptr || *n == '\0' || *c == '\0') {
    TSL_PushStatus(15364500, -1, 0, "Could not get one or more attributes of QOR Info object. %p %p %p",
                   static_cast<const void*>(n), static_cast<const void*>(d), static_cast<const void*>(c));
    TQORINFO_destroy(info);
    return false;
  }
  TQOR_CopyField(r->name, sizeof r->name, n);
  TQOR_CopyField(r->connectString, sizeof r->connectString, c);
  r->qorId = static_cast<int32_t>(TQORINFO_getID(info));
  TQORINFO_destroy(info);
  return TQOR_FillQorLoginRecord(q, record) == 0;
}

long WaitMs(HTQOR q) { return static_cast<long>(q->maxBlockForQor2Qor) * 1000; }

}  // namespace

int QorLogin(HTQOR q, const TQOR_REMOTEQOR* remote, unsigned char* record, long waitMs) {
  LoginPtr l = Begin(remote, record, waitMs);
  if (!l) return -1;
  // Nothing else is served yet (the start-up logins) or the caller asked to wait: the
  // login's steps run until it ended, each wait bounded by its deadline.
  for (Step(q, *l); l->result == 1; Step(q, *l)) {
    const TQOR_SESSION* s = SessionOf(q, *l);
    HTIPC h = s != nullptr ? s->ipc : l->ipc;
    if (l->round < 0 || TIPC_WaitReadable(h, 10) < 0) ::poll(nullptr, 0, 10);
  }
  std::memcpy(record + 196, l->record + 196, TQOR_QORLOGIN_BYTES - 196);
  return l->result == 0 ? 0 : -1;
}

int TQOR_LoginQorFor(HTQOR q, TQOR_SESSION* s, const char* qorName) {
  if (q == nullptr || s == nullptr || qorName == nullptr) return -1;
  const std::string name(qorName, strnlen(qorName, 31));
  if (s->resuming && q2q::Same(Text(s->qorLoginName, sizeof s->qorLoginName), name)) {
    // The request comes again after its login ended: that login's result holds.
    s->qorLoginName[0] = '\0';
    return s->qorLoginResult == 0 && TQOR_FindQorSession(q, name.c_str()) >= 0 ? 0 : -1;
  }
  if (TQOR_FindQorSession(q, name.c_str()) >= 0) return 0;
  for (auto& l : q->q2q.logins) {
    if (l->result == 1 && q2q::Same(Text(l->remote.name, sizeof l->remote.name), name)) {
      l->waiters.push_back(s->sessionId);
      tqor::Park(s);
      return 1;
    }
  }
  TQOR_REMOTEQOR r;
  unsigned char record[TQOR_QORLOGIN_BYTES];
  if (!RemoteByName(q, name, &r, record)) return -1;
  LoginPtr l = Begin(&r, record, WaitMs(q));
  explicit_bzero(record, sizeof record);
  if (!l) return -1;
  Step(q, *l);
  if (l->result != 1) return l->result == 0 ? 0 : -1;
  l->waiters.push_back(s->sessionId);
  tqor::Park(s);
  try {
    q->q2q.logins.push_back(std::move(l));
  } catch (...) {
    s->parkRequest = 0;
    return -1;
  }
  return 1;
}

void TQOR_StepQorLogins(HTQOR q) {
  if (q == nullptr || q->q2q.logins.empty()) return;
  auto& logins = q->q2q.logins;
  for (size_t i = 0; i < logins.size();) {
    TQOR_QORLOGIN& l = *logins[i];
    Step(q, l);
    if (l.result == 1) {
      ++i;
      continue;
    }
    if (TSL_GetStatusCount() > 0) TSL_PrintStatusToLog(q->log, 1, 1);
    // The requests that waited for it are handled again, in the order they came.
    for (const int32_t id : l.waiters) {
      TQOR_SESSION* w = q2q::SessionById(q, id);
      if (w == nullptr || !w->waiting) continue;
      TQOR_CopyField(w->qorLoginName, sizeof w->qorLoginName, l.remote.name);
      w->qorLoginResult = l.result;
      tqor::Resume(q, w);
    }
    logins.erase(logins.begin() + static_cast<long>(i));
  }
}

bool TQOR_QorLoginsPending(HTQOR q) { return q != nullptr && !q->q2q.logins.empty(); }

int TQOR_AutoLoginQors(HTQOR q) {
  if (q == nullptr || q->cfg == nullptr) return -1;
  char names[256] = {};
  if (TSL_CfgBldNameList(q->cfg, "QORS", T_KEY, sizeof names - 1, names) <= 0) return 0;
  unsigned char record[TQOR_QORLOGIN_BYTES];
  bool filled = false;
  for (const char* n = names; *n != '\0' && n < names + sizeof names; n += strnlen(n, 255) + 1) {
    const std::string key = std::string("QORS/") + n;
    const int32_t zero = 0;
    int32_t autoLogin = 0, id = 0;
    tqor::ReadLongSetting(q->cfg, key.c_str(), "AutoLogin", &zero, &autoLogin);
    if (autoLogin == 0 || TQOR_FindQorSession(q, n) >= 0) continue;
    tqor::ReadLongSetting(q->cfg, key.c_str(), "QorID", &zero, &id);
    char domain[32] = {}, cs[64] = {};
    tqor::ReadStringSetting(q->cfg, key.c_str(), "DomainName", sizeof domain, "Default", domain);
    tqor::ReadStringSetting(q->cfg, key.c_str(), "ConnectString", sizeof cs, "", cs);
    if (!filled && TQOR_FillQorLoginRecord(q, record) != 0) {
      TSL_PushStatus(15055010, -1, 0, "Error logging in to remote QOR (%s)!", std::string(n));
      return -1;
    }
    filled = true;
    TQOR_REMOTEQOR r;
    TQOR_CopyField(r.name, sizeof r.name, n);
    TQOR_CopyField(r.connectString, sizeof r.connectString, cs);
    r.qorId = id;
    if (QorLogin(q, &r, record, WaitMs(q)) != 0) {
      TSL_PushStatus(15055010, -1, 0, "Error logging in to remote QOR (%s)!", std::string(n));
      return -1;
    }
  }
  return 0;
}

int TQOR_LoginQorByName(HTQOR q, const char* qorName) {
  if (q == nullptr || qorName == nullptr) return -1;
  const std::string name(qorName, strnlen(qorName, 31));
  TQOR_REMOTEQOR r;
  unsigned char record[TQOR_QORLOGIN_BYTES];
  if (!RemoteByName(q, name, &r, record)) return -1;
  const int rc = QorLogin(q, &r, record, WaitMs(q));
  explicit_bzero(record, sizeof record);
  return rc;
}

long TQOR_FindQorSession(HTQOR q, const char* qorName) {
  if (q == nullptr || qorName == nullptr) return -1;
  const std::string name(qorName, strnlen(qorName, 32));
  for (long i = 0; i < TQOR_SessionSlots(q); ++i) {
    const TQOR_SESSION* s = q2q::Live(q, i);
    // A session counts once the other QOR proved the secret: not while a login on it is
    // under way, nor one that only announced a name.
    if (s != nullptr && s->kind == TQOR_KIND_QOR && s->loggedIn && !s->outgoingLogin && q2q::Same(q2q::Name(s), name))
      return i;
  }
  return -1;
}

int TQOR_PingQorSession(HTQOR q, const char* qorName) {
  TQOR_SESSION* s = q2q::Live(q, TQOR_FindQorSession(q, qorName));
  if (s == nullptr) return -1;
  TMSG* m = BuildQorPing(q);
  const bool sent = m != nullptr && q2q::Send(q, s, m, 1000);
  if (m != nullptr) TMSG_Free(m);
  if (!sent) {
    TSL_LogWrite(q->log, 2, "Error PINGing qor %s", std::string(qorName, strnlen(qorName, 32)));
    s->bad = 1;
    return -1;
  }
  return 0;
}

int TQOR_CmdPingQor(HTQOR q, TQOR_SESSION* s, const char* command, TIPC_MSG* msg, TMSG** reply) {
  const auto words = q2q::Split(command != nullptr ? command : "", " ,", 31);
  const std::string name = words.size() > 1 ? words[1] : std::string();
  long rc = -1;
  TQOR_SESSION* peer = q2q::Live(q, TQOR_FindQorSession(q, name.c_str()));
  if (peer != nullptr) {
    TMSG* m = BuildQorPing(q);
    if (m != nullptr && q2q::Send(q, peer, m, 0)) {
      rc = 0;
    } else {
      TSL_PushStatus(15105010, -1, 0, "Error sending message to remote QOR!");
    }
    if (m != nullptr) TMSG_Free(m);
  }
  char text[128];
  std::snprintf(text, sizeof text, rc == 0 ? "%s is here!" : "%s is NOT here!", name.c_str());
  q2q::Answer(q, s, msg, reply, rc, text, 0, 15105020);
  return rc;
}
