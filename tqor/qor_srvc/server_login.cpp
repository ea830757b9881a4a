// Logins (client, agent and QOR), the payload method agreement, logoff and shutdown.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qorfiles/settings.h"
#include "server_sessions_internal.h"
#include "tqor/server_guard.h"
#include "tsl/status.h"

using tqor::Name;

namespace {

constexpr bool kHostBigEndian = std::endian::native == std::endian::big;

// Copies byte by byte because the value may lie unaligned in the record. On a little-endian host
// the bytes 00 00 00 07 give 7 with swap set.
int32_t Load32(const unsigned char* p, bool swap) {
  unsigned char b[4] = {p[0], p[1], p[2], p[3]};
  if (swap) {
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
  }
  int32_t v;
  std::memcpy(&v, b, 4);
  return v;
}

// A text field of width bytes that must end inside its field; false when it does not.
bool FieldText(const unsigned char* p, size_t width, std::string* out) {
  const char* c = reinterpret_cast<const char*>(p);
  // strnlen stops at width, so nothing behind the field is read. A 32-byte field holds at most 31
  // characters; with 32 and no terminator the result is false and out keeps its old value.
  const size_t n = strnlen(c, width);
  if (n == width) return false;
  out->assign(c, n);
  return true;
}

// Numbers of a text split at blanks, commas, semicolons, colons and tabs.
std::vector<long> Numbers(const std::string& text) {
  std::vector<long> out;
  size_t p = 0;
  // Runs of separators count as one, so "1, 0;1" gives 1, 0, 1. Leading and trailing separators
  // add no entry.
  while (p < text.size()) {
    while (p < text.size() && std::strchr(" ,;:\t", text[p]) != nullptr) ++p;
    size_t e = p;
    while (e < text.size() && std::strchr(" ,;:\t", text[e]) == nullptr) ++e;
    // strtol gets no end pointer, so a word without leading digits is not refused but counts as 0,
    // and "12x" counts as 12.
    if (e > p) out.push_back(std::strtol(text.substr(p, e - p).c_str(), nullptr, 10));
    p = e;
  }
  return out;
}

// Longest method list taken from either side; further entries are dropped.
constexpr size_t kMaxMethods = 20;

TMSG_TRIPLE OwnTriple(HTQOR q) { return TMSG_TRIPLE{{static_cast<int32_t>(q->qorId), 0, 0}}; }

// The client connect string of listener slot 0 ("" without one).
std::string FirstClientConnectString(HTQOR q) {
  const TQOR_LISTENER& l = q->listeners[0];
  // Zeroed first, so the result is "" when slot 0 is free or has no connection.
  char buf[128] = {};
  if (l.inUse && l.ipc != nullptr) TIPC_GetClientConnectString(l.ipc, buf, sizeof buf);
  return tqor::Text(buf, sizeof buf);
}

}  // namespace

// Picks the payload method from both sides' highest method, preference list and must flag; -1
// means no agreement. A method in both lists wins whatever the flags say, and the must flags
// decide only when there is none. A missing list counts as an empty one.
long TQOR_ChooseMethod(long ownHighest, long peerHighest, long ownMust, long peerMust, long ownCount,
                       const long* ownList, long peerCount, const long* peerList) {
  const long limit = std::min(ownHighest, peerHighest);
  if (limit <= 0) return -1;
  const long nA = ownList != nullptr ? std::max(0L, ownCount) : 0;
  const long nB = peerList != nullptr ? std::max(0L, peerCount) : 0;
  // Finds the first entry of a list that is not above the limit, which is that side's preferred
  // usable method.
  auto first = [limit](const long* list, long n, long* out) {
    for (long i = 0; i < n; ++i)
      if (list[i] <= limit) {
        *out = list[i];
        return true;
      }
    return false;
  };
  // The order of our own list decides between several shared methods: with limit 1, own 1,0 and
  // peer 0,1 the result is 1, although the peer names 0 first.
  for (long i = 0; i < nA; ++i) {
    if (ownList[i] > limit) continue;
    for (long j = 0; j < nB; ++j)
      if (peerList[j] == ownList[i]) return ownList[i];
  }
  long fA = 0, fB = 0;
  const bool hasA = first(ownList, nA, &fA);
  const bool hasB = first(peerList, nB, &fB);
  // Both sides insist and share nothing. With both lists empty the default 1 is taken; with one
  // list empty the other side's first usable method is taken if it is above 0. Two filled lists
  // that differ end in -1.
  if (ownMust && peerMust) {
    if (nA == 0 && nB == 0) return 1;
    if (nA == 0) return hasB && fB > 0 ? fB : -1;
    if (nB == 0) return hasA && fA > 0 ? fA : -1;
    return -1;
  }
  // Only our side insists, so our first usable method is taken even when the peer does not list
  // it: own 1 against peer 0 gives 1. Without an own list the peer's first usable method serves if
  // it is above 0, else 1.
  if (ownMust) {
    if (nA == 0) return hasB && fB > 0 ? fB : 1;
    if (nB == 0) return hasA ? fA : -1;
    return hasA ? fA : -1;
  }
  // Neither side insists: 1 is the result even for lists that differ. From here on only the peer
  // insists.
  if (!peerMust) return 1;
  if (nA > 0 && nB == 0) return hasA && fA > 0 ? fA : 1;
  if (nA == 0 && nB == 0) return 1;
  // Reached only when the peer has a list: its first usable method is taken whether or not we have
  // a list of our own.
  return hasB ? fB : -1;
}

// The offer is the peer's highest method, its must flag and then its list: "1,0,1" means highest
// 1, not insisting, list 1. Fewer than two numbers are refused with -1. Our own highest is passed
// as 1, so a method above 1 is never chosen.
long TQOR_NegotiateMethod(HTQOR q, const char* offer, long offerLength) {
  if (q == nullptr || offer == nullptr || offerLength <= 0) return -1;
  const std::vector<long> peer = Numbers(std::string(offer, strnlen(offer, static_cast<size_t>(offerLength))));
  if (peer.size() < 2) return -1;
  std::vector<long> peerList(peer.begin() + 2, peer.end());
  if (peerList.size() > kMaxMethods) peerList.resize(kMaxMethods);
  std::vector<long> own = Numbers(tqor::Text(q->encryptList, sizeof q->encryptList));
  if (own.size() > kMaxMethods) own.resize(kMaxMethods);
  return TQOR_ChooseMethod(1, peer[0], q->mustEncryptFlag, peer[1], static_cast<long>(own.size()), own.data(),
                           static_cast<long>(peerList.size()), peerList.data());
}

// out must have room for 32 bytes. An unset or unreadable secret is not an error: out is then all
// zeros and the result still 0, so the caller has to test for an empty text itself.
int TQOR_Qor2QorSecret(HTQOR q, char* out) {
  if (out == nullptr) return -1;
  std::memset(out, 0, 32);
  if (q == nullptr || q->cfg == nullptr ||
      tqor::ReadStringSetting(q->cfg, "QOR_INFO", TQOR_QOR2QOR_SECRET_KEY, 32, "", out) < 0)
    std::memset(out, 0, 32);
  return 0;
}


// Returns 1 to accept and 0 to refuse. The record holds the login id in its first 32 bytes and the
// password in the next 32. The kind of the session must be set before the call, as it selects the
// agent check.
int TQOR_CheckLogin(HTQOR q, TQOR_SESSION* s, const unsigned char* login96) {
  if (q == nullptr || s == nullptr || login96 == nullptr) return 0;
  const std::string loginId = tqor::Text(reinterpret_cast<const char*>(login96), 31);
  char password[32] = {};
  // At most 31 bytes go into a zeroed field of 32, so the password is terminated even when the
  // sender filled its whole field.
  std::memcpy(password, login96 + 32, strnlen(reinterpret_cast<const char*>(login96 + 32), 31));
  if (s->kind == TQOR_KIND_AGENT) {
    // 1 accepts and a negative result refuses at once; 0 settles nothing and goes on to the user
    // store. The agent check gets the id in lower case, while the user lookup keeps it as sent.
    const int r = TQOR_CheckAgentPassword(q, tqor::Lower(loginId).c_str(), password);
    if (r == 1) {
      explicit_bzero(password, sizeof password);
      return 1;
    }
    if (r < 0) {
      explicit_bzero(password, sizeof password);
      TSL_PushStatus(15295010, 0, 0, "Invalid LoginID %s!", loginId);
      TSL_PrintStatusToLog(q->log, 6, 1);
      return 0;
    }
  }
  TSEC_USER user{};
  TQOR_CopyField(user.name, sizeof user.name, loginId.c_str());
  if (q->security == nullptr || TSEC_Get(q->security, TSEC_KIND_USER, &user) != 0) {
    explicit_bzero(password, sizeof password);
    TSL_PushStatus(15295010, 0, 0, "Invalid LoginID %s!", loginId);
    TSL_PrintStatusToLog(q->log, 6, 1);
    return 0;
  }
  int rehash = 0;
  // Has to come before the rehash, which overwrites user.password with the new hash.
  const bool same = TSEC_CheckPassword(password, user.password, &rehash) == 1;
  // A password of an old store, kept scrambled, is stored as a hash from its first check on.
  if (same && rehash && TSEC_HashPassword(password, user.password)) {
    if (TSEC_Update(q->security, TSEC_KIND_USER, &user) == 0)
      TSL_LogWrite(q->log, 2, "The password of %s is now stored as a salted hash", loginId);
  }
  // Wiped only here because the rehash above still needs the plain password. The returns further
  // up wipe it themselves.
  explicit_bzero(password, sizeof password);
  explicit_bzero(user.password, sizeof user.password);
  if (!same) {
    TSL_PushStatus(15295020, 0, 0, "Invalid Password given for LoginID %s!", loginId);
    TSL_PrintStatusToLog(q->log, 6, 1);
    return 0;
  }
  return 1;
}

// A refused login also returns 0, with a reply of status -1, so the caller must look at
// s->loggedIn for the outcome. -1 means an unreadable header, no reply, or an agent that is not in
// the agent list.
int LoginSession(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  *reply = nullptr;
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER hd{};
  if (TIPC_IsBadPointer(m) || TMSG_ReadHeader(m, &hd) != 0) return -1;
  const bool agent = hd.type == TMSG_TYPE_AGENTLOGIN;
  long length = 0;
  const unsigned char* data = tqor::Data(msg, &length);
  std::string loginId;
  bool accepted = false;
  // Set ahead of TQOR_CheckLogin, which reads it.
  s->kind = agent ? TQOR_KIND_AGENT : TQOR_KIND_CLIENT;
  if (data == nullptr || length < TMSG_LOGIN_BYTES || !FieldText(data, 32, &loginId) || loginId.empty()) {
    TSL_PushStatus(15240215, 0, 0, "Login record of %ld bytes without a login id refused", length);
  } else {
    TQOR_CopyField(s->name, sizeof s->name, tqor::Lower(loginId).c_str());
    accepted = TQOR_CheckLogin(q, s, data) == 1;
    if (accepted)
      TQOR_LoginSucceeded(q, s, loginId);
    else
      TQOR_LoginFailed(q, s, loginId);
  }
  if (accepted) {
    s->loggedIn = 1;
    s->wasLoggedIn = 1;
    // TQOR_SessionIsAdmin later takes the login id from this copy.
    std::memcpy(s->login, data, sizeof s->login);
  } else {
    s->loggedIn = 0;
  }
  *reply = tqor::BuildStatusMessage(agent ? TMSG_TYPE_AGENTLOGIN_RTN : TMSG_TYPE_LOGIN_RTN, &hd.cmdId, OwnTriple(q),
                                    hd.sender, accepted ? 0 : -1, tqor::Text(q->qorName, sizeof q->qorName));
  if (*reply == nullptr) return -1;
  // The password was right, but the agent has no entry in the list: the login is undone.
  if (accepted && agent && TQOR_AgentLoggedIn(q, s) != 0) {
    TSL_PushStatus(15050010, -1, 0, "Error Finding Agent %s in AgentList!", Name(s));
    s->loggedIn = 0;
    std::memset(s->login, 0, sizeof s->login);
    // This reply says accepted, so it is freed and replaced by one with status -1. The caller
    // still gets that reply along with the -1.
    TMSG_Free(*reply);
    *reply = tqor::BuildStatusMessage(TMSG_TYPE_AGENTLOGIN_RTN, &hd.cmdId, OwnTriple(q), hd.sender, -1,
                                      tqor::Text(q->qorName, sizeof q->qorName));
    return -1;
  }
  return 0;
}

namespace {

// The QOR login of another server: *method is the agreed payload method when accepted. A
// first record without a proof is answered with a challenge (*challenged): our nonce and
// our proof over both nonces; the second record then carries the peer's proof.
int LoginQorSessionEx(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply, long* method, bool* challenged) {
  *reply = nullptr;
  *method = -1;
  *challenged = false;
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER hd{};
  if (TIPC_IsBadPointer(m) || TMSG_ReadHeader(m, &hd) != 0) return -1;
  long length = 0;
  const unsigned char* data = tqor::Data(msg, &length);
  std::string loginId, domain, connect;
  bool accepted = false;
  int32_t peerId = 0;
  // Layout of the record: login id at 0, proof at 32, login nonce in hex at 64, QOR id at 96,
  // domain at 100, connect string at 132 and, from 196 on, the optional method offer. The length
  // is tested first, so no field is read beyond a short record.
  if (data == nullptr || length < 196 || !FieldText(data, 32, &loginId) || loginId.empty() ||
      !FieldText(data + 100, 32, &domain) || !FieldText(data + 132, 64, &connect)) {
    TSL_PushStatus(15240245, 0, 0, "QOR login record of %ld bytes refused", length);
  } else {
    *method = length > 196 ? TQOR_NegotiateMethod(q, reinterpret_cast<const char*>(data + 196),
                                                  std::min<long>(length - 196, 128))
                           : -1;
    s->kind = TQOR_KIND_QOR;
    TQOR_CopyField(s->name, sizeof s->name, loginId.c_str());
    char secretField[32];
    TQOR_Qor2QorSecret(q, secretField);
    const std::string secret = tqor::Text(secretField, sizeof secretField);
    explicit_bzero(secretField, sizeof secretField);
    unsigned char loginNonce[TQOR_NONCE_BYTES] = {};
    const bool haveNonce =
        TQOR_Unhex(std::string(reinterpret_cast<const char*>(data + 64), 2 * TQOR_NONCE_BYTES), loginNonce, sizeof loginNonce);
    bool hello = true;
    // A proof field of 32 zero bytes marks the first record, which asks for a challenge.
    for (int i = 0; i < 32; ++i) hello = hello && data[32 + i] == 0;
    // byteOrder 1 stands for a big-endian sender; the id is swapped only when sender and host
    // differ.
    const bool swap = (hd.byteOrder == 1) != kHostBigEndian;
    peerId = Load32(data + 96, swap);
    if (secret.empty()) {
      // An unset secret accepts nobody.
      TSL_PushStatus(15240246, 0, 0, "QOR login of %s refused: no QOR-to-QOR secret is set", loginId);
    } else if (!haveNonce) {
      TSL_PushStatus(15240246, 0, 0, "QOR login of %s without a login nonce refused", loginId);
    } else if (*method < 0) {
      TSL_PushStatus(15240247, 0, 0, "QOR login of %s refused: no payload method agreed", loginId);
    } else if (hello) {
      unsigned char proof[TQOR_PROOF_BYTES];
      if (!TQOR_NewNonce(s->guard.nonce)) {
        TSL_PushStatus(15240248, -1, 0, "No random bytes for the QOR login of %s", loginId);
        return -1;
      }
      // The second record must repeat this nonce. Another first record on the same connection
      // overwrites both nonces, so only the latest challenge can be answered.
      std::memcpy(s->guard.peerNonce, loginNonce, sizeof loginNonce);
      s->guard.challenged = 1;
      TQOR_LoginProof(secret, TQOR_PROOF_ANSWER, loginNonce, s->guard.nonce, "", proof);
      const std::string text = std::string(TQOR_CHALLENGE_WORD) + "," + TQOR_Hex(s->guard.nonce, TQOR_NONCE_BYTES) +
                               "," + TQOR_Hex(proof, sizeof proof);
      *reply = tqor::BuildStatusMessage(TMSG_TYPE_QORLOGIN_RTN, &hd.cmdId, OwnTriple(q), hd.sender, TQOR_CHALLENGE_RC,
                                        text);
      *challenged = true;
      // The agreed method is not kept in the session; it is worked out again from the offer in the
      // second record.
      return *reply != nullptr ? 0 : -1;
    } else if (!s->guard.challenged || std::memcmp(loginNonce, s->guard.peerNonce, sizeof loginNonce) != 0) {
      TSL_PushStatus(15240246, 0, 0, "QOR login of %s answers no challenge of this connection; refused", loginId);
    } else {
      unsigned char expected[TQOR_PROOF_BYTES];
      // Computed before the nonce is wiped below. The kind of proof and the login id differ from
      // those of our answer, so our own proof sent back does not match.
      TQOR_LoginProof(secret, TQOR_PROOF_LOGIN, loginNonce, s->guard.nonce, loginId, expected);
      // A challenge is answered once.
      s->guard.challenged = 0;
      // Spent before the comparison: after a wrong proof the peer has to ask for a new challenge.
      explicit_bzero(s->guard.nonce, sizeof s->guard.nonce);
      if (!TQOR_SameProof(data + 32, expected))
        TSL_PushStatus(15240246, 0, 0, "QOR login of %s with a wrong QOR-to-QOR secret refused", loginId);
      else
        accepted = true;
    }
  }
  if (accepted) {
    s->loggedIn = 1;
    s->wasLoggedIn = 1;
    s->peerQorId = peerId;
    std::memcpy(s->login, data, sizeof s->login);
    char desc[256];
    std::snprintf(desc, sizeof desc, "%ld,%s,%s=%s", static_cast<long>(peerId), domain.c_str(), loginId.c_str(),
                  connect.c_str());
    // A peer that cannot be entered in the QOR list is refused after all, so the login state set
    // above is taken back.
    if (AddQorToList(q, desc) != 0) {
      accepted = false;
      s->loggedIn = 0;
      std::memset(s->login, 0, sizeof s->login);
    }
  }
  // Goes out with a refusal too: method, our QOR id, domain, and name=connect string. The method
  // is -1 when none was agreed, and snprintf cuts a text that is too long.
  char text[TSL_STATUS_TEXT_MAX + 1];
  std::snprintf(text, sizeof text, "%ld,%lu,%s,%s=%s", *method, static_cast<unsigned long>(q->qorId),
                tqor::Text(q->domainName, sizeof q->domainName).c_str(),
                tqor::Text(q->qorName, sizeof q->qorName).c_str(), FirstClientConnectString(q).c_str());
  *reply = tqor::BuildStatusMessage(TMSG_TYPE_QORLOGIN_RTN, &hd.cmdId, OwnTriple(q), hd.sender, accepted ? 0 : -1,
                                    text);
  if (*reply == nullptr) return -1;
  // Comes after the proof and the list entry, so a refused login cannot push out the session that
  // is already there.
  if (accepted) {
    // One session per remote QOR: an older one of the same name goes.
    for (long i = 0; i < TQOR_SessionSlots(q); ++i) {
      TQOR_SESSION* o = tqor::LiveSession(q, i);
      if (o == nullptr || o == s || o->kind != TQOR_KIND_QOR || o->sessionId == s->sessionId) continue;
      if (!tqor::SameName(Name(o), loginId)) continue;
      TQOR_RemoveSession(q, o, 0);
      break;
    }
  }
  return 0;
}

}  // namespace

// Drops the method and the challenge mark. The result is 0 for a challenge and a refusal as well
// as for an accepted login.
int LoginQorSession(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  long method = -1;
  bool challenged = false;
  return LoginQorSessionEx(q, s, msg, reply, &method, &challenged);
}

namespace tqor {

// 95: the login, its reply and the switch to the agreed method. 0 keep, -1 remove.
int HandleQorLogin(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg) {
  TMSG* reply = nullptr;
  long method = -1;
  // Kept because the login overwrites the session's name, and the error below should show the one
  // it had before.
  const std::string before = Name(s);
  bool challenged = false;
  if (LoginQorSessionEx(q, s, msg, &reply, &method, &challenged) != 0) {
    TSL_PushStatus(15240240, -1, 0, "Error on LoginQorSession for Session %s!", before);
    if (reply != nullptr) TQOR_SendMessage(q, s, reply, nullptr, 1000);
    TMSG_Free(reply);
    return -1;
  }
  if (challenged) {
    // The peer proves the secret in its next record.
    const int sent = TQOR_SendMessage(q, s, reply, nullptr, 1000);
    TMSG_Free(reply);
    // A session that is no longer in use after the send needs no removal, so 0 is returned for it
    // even when the send failed.
    return sent > 0 || !s->inUse ? 0 : -1;
  }
  if (!s->loggedIn) {
    TSL_PushStatus(15240250, -1, 0, "Disconnect: Login Failed for %s!", Name(s));
    TSL_PrintStatusToLog(q->log, 1, 1);
    TQOR_SendMessage(q, s, reply, nullptr, 1000);
    TMSG_Free(reply);
    return -1;
  }
  TSL_PushStatus(15240260, 0, 0, "Login for qor %s!", Name(s));
  TSL_PrintStatusToLog(q->log, 4, 1);
  if (TQOR_SendMessage(q, s, reply, nullptr, 1000) <= 0) TSL_LogWrite(q->log, 2, "Error in sending TQORLOGIN_RTN msg");
  TMSG_Free(reply);
  // The send may have ended the session; its connection must not be touched then.
  if (!s->inUse) return 0;
  TSL_LogWrite(q->log, 2, "Setting encryption ID to %ld", method);
  // Switched after the reply has gone out, because the peer learns the method from that reply and
  // can read it only under the old one.
  TIPC_SetMethod(s->ipc, method);
  return 0;
}

// 210: the method agreement of a connecting peer, answered by 211.
int HandleConnect(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg) {
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER hd{};
  TMSG_ReadHeader(m, &hd);
  long length = 0;
  const unsigned char* data = Data(msg, &length);
  // Without data the method is -1, and the peer is still answered with that value.
  const long method =
      data != nullptr ? TQOR_NegotiateMethod(q, reinterpret_cast<const char*>(data), std::min<long>(length, 128)) : -1;
  const int32_t value = static_cast<int32_t>(method);
  const TMSG_TRIPLE own = OwnTriple(q);
  TMSG* reply = TMSG_BuildMessage(TMSG_TYPE_ENCRYPT, &hd.cmdId, nullptr, &own, 1, &hd.sender, 4, &value);
  if (TIPC_IsBadPointer(reply)) {
    TSL_LogWrite(q->log, 2, "Error in preparing connect return msg for session %s", Name(s));
    return 0;
  }
  const int sent = TQOR_SendMessage(q, s, reply, nullptr, 1000);
  TMSG_Free(reply);
  // Without a delivered answer the peer does not know the method, so this side stays with the old
  // one.
  if (sent <= 0) {
    TSL_LogWrite(q->log, 2, "Error on SendMessage for session %s!", Name(s));
    return 0;
  }
  // A result of -1 is reported to the peer but leaves the connection's method as it is.
  if (method == 0 || method == 1) TIPC_SetMethod(s->ipc, method);
  return 0;
}

// 211: the method a peer chose.
int HandleEncrypt(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg) {
  TMSG* m = TMSG_GetHeader(msg);
  long length = 0;
  TMSG_ConvertData(m);
  const unsigned char* data = Data(msg, &length);
  // The -1 sends a missing or short payload to the error branch. There, as with a value such as 2,
  // the current method stays and the session is kept.
  int32_t value = -1;
  if (data != nullptr && length >= 4) std::memcpy(&value, data, 4);
  if (value == 0 || value == 1) {
    TIPC_SetMethod(s->ipc, value);
  } else {
    TSL_LogWrite(q->log, 2, "Error in lDoEncrypt!");
  }
  return 0;
}

}  // namespace tqor

int PrepareLogoffRtnMsg(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  *reply = nullptr;
  TMSG* m = TMSG_GetHeader(msg);
  TMSG_HEADER hd{};
  if (TIPC_IsBadPointer(m) || TMSG_ReadHeader(m, &hd) != 0) {
    TSL_PushStatus(15185010, -1, 0, "Error on PrepareLogoffRtnMsg for Session %s!", Name(s));
    return -1;
  }
  // The login is cleared before the reply is built, so the session is logged off even if that
  // fails. With an unreadable header it stays logged in.
  s->loggedIn = 0;
  std::memset(s->login, 0, sizeof s->login);
  *reply = tqor::BuildStatusMessage(TMSG_TYPE_LOGOFF_RTN, &hd.cmdId, OwnTriple(q), hd.sender, 0,
                                    tqor::Text(q->qorName, sizeof q->qorName));
  if (*reply == nullptr) {
    TSL_PushStatus(15185010, -1, 0, "Error on PrepareLogoffRtnMsg for Session %s!", Name(s));
    return -1;
  }
  return 0;
}

// The mask is read from the store at each call, so a capability taken away counts at once for a
// session that is already logged in. Agents and other servers are never administrators here.
bool TQOR_SessionIsAdmin(HTQOR q, const TQOR_SESSION* s) {
  if (q == nullptr || s == nullptr || !s->loggedIn || s->kind != TQOR_KIND_CLIENT || q->security == nullptr)
    return false;
  TSEC_USER user{};
  TQOR_CopyField(user.name, sizeof user.name, tqor::Text(reinterpret_cast<const char*>(s->login), 31).c_str());
  if (TSEC_Get(q->security, TSEC_KIND_USER, &user) != 0) return false;
  // Only the mask is needed, so the stored password does not stay on the stack.
  explicit_bzero(user.password, sizeof user.password);
  return (user.mask & (1u << TSEC_CAP_ADMIN)) != 0;
}

int TQOR_Shutdown(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg, TMSG** reply) {
  *reply = nullptr;
  // These defaults serve both a refused request and a stop that could not be requested; the peer
  // gets the same answer for either, and only the refusal is logged.
  long rc = -1;
  const char* text = "Shutdown Request Failed!";
  if (!TQOR_SessionIsAdmin(q, s)) {
    TSL_LogWrite(q->log, 1, "Shutdown request of %s %s refused: the administrator capability is needed",
                 TQOR_KindWord(s->kind), Name(s));
  } else if (TQOR_RequestStop(q) == 0) {
    TSL_LogWrite(q->log, 1, "Shutdown requested by %s", Name(s));
    rc = 0;
    text = "Shutdown Accepted!";
  }
  // The return value tells only whether the reply was prepared: a refused shutdown returns 0 as
  // well.
  if (TQOR_PrepareStatus(q, s, msg, reply, rc, text) != 0) {
    TSL_PushStatus(15240120, -1, 0, "Shutdown function failed!");
    return -1;
  }
  return 0;
}
