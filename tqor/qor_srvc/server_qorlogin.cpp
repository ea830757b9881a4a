// Logins from this QOR to other QORs, the start-up and on-demand logins, and the QOR ping.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "qorfiles/settings.h"
#include "server_q2q.h"
#include "tqor/server_guard.h"
#include "tqor/server_qorlist.h"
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

long NowMs() {
  using namespace std::chrono;
  return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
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
  q2q::Store32(record + 96, static_cast<int32_t>(q->qorId));
  q2q::PutText(record + 100, 32, Text(q->domainName, sizeof q->domainName));
  q2q::PutText(record + 132, 64, ClientConnectString(q));
  return 0;
}

namespace {

// Sends the login record on s; false (the session given up) when it cannot go.
bool SendLoginRecord(HTQOR q, TQOR_SESSION* s, const unsigned char* record) {
  const TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE from = q2q::Own(q), to = q2q::Triple(0, 0, 0);
  TMSG* m = TMSG_BuildMessage(TMSG_TYPE_QORLOGIN, &id, nullptr, &from, 1, &to, TQOR_QORLOGIN_BYTES, record);
  if (m == nullptr) {
    TSL_PushStatus(15245060, -1, 0, "Error building remote QOR login message!");
    Drop(q, s);
    return false;
  }
  const bool sent = q2q::Send(q, s, m, 1000);
  TMSG_Free(m);
  if (!sent) {
    TSL_PushStatus(15245070, -1, 0, "Error sending message to remote QOR!");
    Drop(q, s);
    return false;
  }
  // Marked logged in so that what the other QOR answers is read.
  s->loggedIn = 1;
  return true;
}

// The first message that comes on s within the wait counted from started; NULL (the
// session given up) after it.
TIPC_MSG* AwaitReply(HTQOR q, TQOR_SESSION* s, long started, long waitMs) {
  for (;;) {
    const long left = waitMs - (NowMs() - started);
    const long added = TMSGQ_Read(s->queue, left > 0 ? std::min(left, 100L) : 0);
    if (added > 0) s->queued += static_cast<int32_t>(added);
    TIPC_MSG* reply = TMSG_GetMessage(s->queue, TMSGQ_OLDEST, nullptr, 1, 0);
    if (reply != nullptr) {
      if (s->queued > 0) --s->queued;
      if (TIPC_IsBadPointer(reply)) {
        TSL_PushStatus(15245080, -1, 0, "Invalid Message Handle from TMSG_GetMessage connecting to remote QOR!");
        Drop(q, s);
        return nullptr;
      }
      return reply;
    }
    ::poll(nullptr, 0, 10);
    if (NowMs() - started > waitMs) {
      TSL_LogWrite(q->log, 2, "Timeout for receiving QORLOGIN_RTN msg");
      Drop(q, s);
      return nullptr;
    }
  }
}

}  // namespace

int QorLogin(HTQOR q, const TQOR_REMOTEQOR* remote, unsigned char* record, long waitMs) {
  const std::string rname = Text(remote->name, sizeof remote->name);
  const std::string rcs = Text(remote->connectString, sizeof remote->connectString);
  HTIPC ipc = TIPC_Allocate(rcs.c_str());
  if (TIPC_IsBadPointer(ipc)) {
    TSL_PushStatus(15245010, -1, 0, "Error allocating IPC for remote QOR!");
    return -1;
  }
  if (TIPC_Open(ipc) != 0) {
    TSL_PushStatus(15245020, -1, 0, "Error opening IPC for remote QOR!");
    TIPC_Free(ipc);
    return -1;
  }
  if (TIPC_Connect(ipc, rcs.c_str(), waitMs) != 0) {
    TSL_PushStatus(15245030, -1, 0, "Error connecting to remote QOR!");
    TIPC_Close(ipc);
    TIPC_Free(ipc);
    return -1;
  }
  const long sessionId = TQOR_AddSession(q, rname.c_str(), ipc, TQOR_KIND_QOR);
  if (sessionId < 0) {
    TSL_PushStatus(15245040, -1, 0, "Error adding session for remote QOR!");
    TIPC_Close(ipc);
    TIPC_Free(ipc);
    return -1;
  }
  const long slot = TQOR_FindSessionById(q, sessionId);
  TSL_LogWrite(q->log, 2, "QorLogin: %ld ==> <%ld, %s, %s>", static_cast<long>(q->qorId),
               static_cast<long>(remote->qorId), rname, rcs);
  TSL_LogWrite(q->log, 2, "QorLogin: lSessionID = %ld; lSessionNo = %ld", sessionId, slot);
  TQOR_SESSION* s = q2q::Live(q, slot);
  if (s == nullptr) {
    TSL_PushStatus(15245050, -1, 0, "Error finding session by ID!");
    return -1;
  }
  s->loggedIn = 0;
  char offer[128] = {};
  std::snprintf(offer, sizeof offer, "%ld %ld %s", 1L, static_cast<long>(q->mustEncryptFlag),
                Text(q->encryptList, sizeof q->encryptList).c_str());
  q2q::PutText(record + 196, 128, offer);
  // The secret is proved, never sent: a fresh nonce goes first; the other QOR answers with
  // its nonce and its proof over both, which must hold before ours goes out.
  unsigned char loginNonce[TQOR_NONCE_BYTES];
  if (!TQOR_NewNonce(loginNonce)) {
    TSL_PushStatus(15245060, -1, 0, "Error building remote QOR login message!");
    Drop(q, s);
    return -1;
  }
  std::memset(record + 32, 0, 32);
  std::memcpy(record + 64, TQOR_Hex(loginNonce, sizeof loginNonce).data(), 2 * TQOR_NONCE_BYTES);
  const long started = NowMs();
  int32_t rc = -1;
  std::string text;
  bool challenged = false;
  for (int round = 0; round < 2; ++round) {
    if (!SendLoginRecord(q, s, record)) return -1;
    TIPC_MSG* reply = AwaitReply(q, s, started, waitMs);
    if (reply == nullptr) return -1;
    TMSG_HEADER h{};
    long len = 0;
    const unsigned char* d = q2q::Data(reply, &len);
    if (!q2q::Header(reply, &h) || h.type != TMSG_TYPE_QORLOGIN_RTN || d == nullptr || len < TMSG_STATUS_BYTES) {
      TSL_LogWrite(q->log, 2, "*** Msg is not a TMSG_TYPE_QORLOGIN_RTN msg!");
      TMSG_FreeMessage(reply);
      Drop(q, s);
      return -1;
    }
    const bool big = h.byteOrder == 1;
    rc = q2q::DataWord(d + 4, big);
    text = Text(d + 12, 128);
    TMSG_FreeMessage(reply);
    if (round == 1 || rc != TQOR_CHALLENGE_RC) break;
    challenged = true;
    const auto parts = q2q::Split(text, ",", 127);
    unsigned char answerNonce[TQOR_NONCE_BYTES], proof[TQOR_PROOF_BYTES], expected[TQOR_PROOF_BYTES];
    const std::string secret = LoginSecret(q);
    bool proved = parts.size() == 3 && parts[0] == TQOR_CHALLENGE_WORD &&
                  TQOR_Unhex(parts[1], answerNonce, sizeof answerNonce) && TQOR_Unhex(parts[2], proof, sizeof proof);
    if (proved) {
      TQOR_LoginProof(secret, TQOR_PROOF_ANSWER, loginNonce, answerNonce, "", expected);
      proved = TQOR_SameProof(proof, expected);
    }
    if (!proved) {
      TSL_LogWrite(q->log, 1, "QOR %s did not prove the QOR-to-QOR secret; no login made", rname);
      Drop(q, s);
      return -1;
    }
    TQOR_LoginProof(secret, TQOR_PROOF_LOGIN, loginNonce, answerNonce, q2q::OwnName(q), record + 32);
  }
  std::memset(record + 32, 0, 32);
  if (rc != 0) {
    Drop(q, s);
    TSL_LogWrite(q->log, 2, "Failure for qor login to: %s", rname);
    return -1;
  }
  if (!challenged) {
    // A QOR that accepts without proving the secret is no QOR of this site.
    TSL_LogWrite(q->log, 1, "QOR %s accepted the login without proving the QOR-to-QOR secret; no login made", rname);
    Drop(q, s);
    return -1;
  }
  const long method = std::strtol(text.c_str(), nullptr, 10);
  TIPC_SetMethod(s->ipc, method);
  TSL_LogWrite(q->log, 2, "QorLogin: payload method %ld with %s", method, rname);
  const size_t comma = text.find(',');
  const std::string description = comma == std::string::npos ? std::string() : text.substr(comma + 1);
  s->peerQorId = static_cast<int32_t>(std::strtol(description.c_str(), nullptr, 10));
  if (AddQorToList(q, description.c_str()) != 0) {
    TSL_LogWrite(q->log, 2, "Error in adding qor %s to list", rname);
    Drop(q, s);
    return -1;
  }
  return 0;
}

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
    if (QorLogin(q, &r, record, static_cast<long>(q->maxBlockForQor2Qor) * 1000) != 0) {
      TSL_PushStatus(15055010, -1, 0, "Error logging in to remote QOR (%s)!", std::string(n));
      return -1;
    }
  }
  return 0;
}

int TQOR_LoginQorByName(HTQOR q, const char* qorName) {
  if (q == nullptr || qorName == nullptr) return -1;
  const std::string name(qorName, strnlen(qorName, 31));
  // Anyone can send an enumeration reply: such a QOR is not logged in to, and so learns
  // nothing, until an administrator names it.
  if (TQOR_DiscoveredQor(q, name.c_str()) != nullptr) {
    TSL_LogWrite(q->log, 1,
                 "QOR %s is known only from enumeration replies; it is not logged in to until an administrator names "
                 "it (CREATE QOR)",
                 name);
    return -1;
  }
  TQORINFO* info = q->qorData != nullptr ? TQORDATA_getQorInfo(q->qorData, name.c_str()) : nullptr;
  if (info == nullptr) {
    TSL_LogWrite(q->log, 2, "No qor data found for %s", name);
    return -1;
  }
  const char* n = TQORINFO_getName(info);
  const char* d = TQORINFO_getDomain(info);
  const char* c = TQORINFO_getConnectString(info);
  if (n == nullptr || d == nullptr || c == nullptr || *n == '\0' || *c == '\0') {
    TSL_PushStatus(15364500, -1, 0, "Could not get one or more attributes of QOR Info object. %p %p %p",
                   static_cast<const void*>(n), static_cast<const void*>(d), static_cast<const void*>(c));
    TQORINFO_destroy(info);
    return -1;
  }
  TQOR_REMOTEQOR r;
  TQOR_CopyField(r.name, sizeof r.name, n);
  TQOR_CopyField(r.connectString, sizeof r.connectString, c);
  r.qorId = static_cast<int32_t>(TQORINFO_getID(info));
  TQORINFO_destroy(info);
  unsigned char record[TQOR_QORLOGIN_BYTES];
  if (TQOR_FillQorLoginRecord(q, record) != 0) return -1;
  return QorLogin(q, &r, record, static_cast<long>(q->maxBlockForQor2Qor) * 1000);
}

long TQOR_FindQorSession(HTQOR q, const char* qorName) {
  if (q == nullptr || qorName == nullptr) return -1;
  const std::string name(qorName, strnlen(qorName, 32));
  for (long i = 0; i < TQOR_SessionSlots(q); ++i) {
    const TQOR_SESSION* s = q2q::Live(q, i);
    if (s != nullptr && s->kind == TQOR_KIND_QOR && q2q::Same(q2q::Name(s), name)) return i;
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
