// The session table and the sends by which the server talks to its sessions.
//
// Records live on the heap and never move, so a handler may keep its record while the
// table grows. A removed session's connection is closed at once, but its record is only
// freed at the end of the service pass (TQOR_ReleaseRemovedSessions).
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "server_sessions_internal.h"
#include "tsl/status.h"

namespace tqor {

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Field(const std::string& s, int n, const char* seps) {
  int i = 0;
  size_t p = 0;
  while (p < s.size()) {
    while (p < s.size() && std::strchr(seps, s[p]) != nullptr) ++p;
    size_t e = p;
    while (e < s.size() && std::strchr(seps, s[e]) == nullptr) ++e;
    if (p < e && ++i == n) return s.substr(p, e - p);
    p = e;
  }
  return "";
}

void EncodeStatus(unsigned char* out, long location, long rc, long errorNo, const std::string& text) {
  std::memset(out, 0, TMSG_STATUS_BYTES);
  const int32_t words[3] = {static_cast<int32_t>(location), static_cast<int32_t>(rc), static_cast<int32_t>(errorNo)};
  std::memcpy(out, words, sizeof words);
  std::memcpy(out + 12, text.data(), std::min<size_t>(text.size(), TSL_STATUS_TEXT_MAX));
}

TMSG* BuildStatusMessage(long type, const TMSG_CMDID* cmdId, const TMSG_TRIPLE& from, const TMSG_TRIPLE& to,
                         long rc, const std::string& text) {
  unsigned char record[TMSG_STATUS_BYTES];
  EncodeStatus(record, 0, rc, 0, text);
  TMSG* m = TMSG_BuildMessage(type, cmdId, nullptr, &from, 1, &to, TMSG_STATUS_BYTES, record);
  return TIPC_IsBadPointer(m) ? nullptr : m;
}

TQOR_SESSION* LiveSession(HTQOR q, long slot) {
  TQOR_SESSION* s = TQOR_SessionAt(q, slot);
  return s != nullptr && s->inUse ? s : nullptr;
}

unsigned char* Data(TIPC_MSG* msg, long* length) {
  *length = 0;
  TMSG* m = TMSG_GetHeader(msg);
  if (TIPC_IsBadPointer(m)) return nullptr;
  TMSG_HEADER hd{};
  if (TMSG_ReadHeader(m, &hd) != 0 || hd.dataLength <= 0) return nullptr;
  *length = hd.dataLength;
  return TMSG_GetDataPtr(m);
}

TMSG_TRIPLE FirstDestination(TMSG* m) {
  TMSG_TRIPLE t{};
  if (Word(m, 13) <= 0 || TMSG_GetDestination(m, 0, &t) != 0) t = TMSG_TRIPLE{};
  return t;
}

int SendRelease(HTQOR q, TQOR_SESSION* s, const TMSG_TRIPLE& from, const TMSG_TRIPLE& to, const TMSG_CMDID* cmdId) {
  static const char kRelease[8] = "RELEASE";
  TMSG_CMDID id = cmdId != nullptr ? *cmdId : TMSG_CMDID{};
  // A notice goes to many sessions in a row: one whose socket does not take it at once
  // (a peer that does not read) must not hold up the others, and is dropped.
  if (TQOR_SendToSession(q, s, TMSG_TYPE_COMMAND, &id, &from, 1, &to, sizeof kRelease, kRelease, 0) == 0) return 0;
  if (s->inUse) TQOR_MarkSessionBad(q, s, "a release notice to it could not be written at once");
  return -1;
}

}  // namespace tqor

using tqor::Name;

namespace {

constexpr int32_t kOwnCmdIdStart = 0x40000000;

}  // namespace

const char* TQOR_KindWord(long kind) {
  switch (kind) {
    case TQOR_KIND_CLIENT: return "Client";
    case TQOR_KIND_AGENT: return "Agent";
    case TQOR_KIND_QOR: return "Server";
    default: return "Unknown";
  }
}

long TQOR_SessionSlots(HTQOR q) { return q == nullptr ? 0 : static_cast<long>(q->sessions.size()); }

TQOR_SESSION* TQOR_SessionAt(HTQOR q, long slot) {
  if (slot < 0 || slot >= TQOR_SessionSlots(q)) return nullptr;
  return q->sessions[static_cast<size_t>(slot)].get();
}

long TQOR_AddSession(HTQOR q, const char* name, HTIPC ipc, long kind) {
  if (q == nullptr || TIPC_IsBadPointer(ipc)) return -1;
  const std::string nm = name != nullptr ? std::string(name, strnlen(name, 31)) : std::string();
  size_t slot = q->sessions.size();
  for (size_t i = 0; i < q->sessions.size(); ++i) {
    if (!q->sessions[i]) {
      slot = i;
      break;
    }
  }
  if (slot == q->sessions.size()) {
    if (q->sessions.size() >= static_cast<size_t>(TQOR_MAX_SESSIONS)) {
      TSL_PushStatus(15025015, -1, 0, "No empty Session slot found for session %s. Max (%d) reached!", nm,
                     static_cast<int>(TQOR_MAX_SESSIONS));
      return -1;
    }
    try {
      q->sessions.resize(std::min(q->sessions.size() + TQOR_TABLE_STEP, static_cast<size_t>(TQOR_MAX_SESSIONS)));
    } catch (const std::bad_alloc&) {
      TSL_PushStatus(15025015, -1, 0, "Error on realloc of session array on add of %s!", nm);
      return -1;
    }
  }
  std::unique_ptr<TQOR_SESSION> rec(new (std::nothrow) TQOR_SESSION);
  if (!rec) {
    TSL_PushStatus(15025015, -1, 0, "Error on realloc of session array on add of %s!", nm);
    return -1;
  }
  const time_t now = std::time(nullptr);
  rec->inUse = 1;
  rec->kind = static_cast<int32_t>(kind);
  rec->ipc = ipc;
  rec->created = now;
  TQOR_CopyField(rec->name, sizeof rec->name, nm.c_str());
  rec->queue = TMSGQ_Create(10);
  if (rec->queue == nullptr) {
    TSL_PushStatus(15025010, -1, 0, "Error allocating a TMSGQ for session %s!", nm);
    return -1;
  }
  if (TMSGQ_AttachIPC(rec->queue, ipc) != 0) {
    TSL_PushStatus(15025010, -1, 0, "Error attaching TMSGQ for session %s!", nm);
    TMSGQ_Free(rec->queue, 1);
    return -1;
  }
  static int32_t lastId = 0;
  int32_t id = static_cast<int32_t>(now);
  if (lastId >= id) id = lastId + 1;
  lastId = id;
  rec->sessionId = id;
  rec->cmdIdBase = id;
  // The peer numbers its own commands from 1 under its allocation time, which is often
  // this id too: the QOR's own requests and notices to it count from far above, so that
  // neither is taken for the answer of the other.
  rec->cmdIdCounter = kOwnCmdIdStart;
  q->sessions[slot] = std::move(rec);
  tqor::WatchSession(q, static_cast<long>(slot), q->sessions[slot].get());
  return id;
}

void TQOR_SetDropReason(TQOR_SESSION* s, const char* reason) {
  if (s == nullptr || reason == nullptr || s->dropReason[0] != '\0') return;
  TQOR_CopyField(s->dropReason, sizeof s->dropReason, reason);
}

void TQOR_MarkSessionBad(HTQOR q, TQOR_SESSION* s, const char* reason) {
  if (q == nullptr || s == nullptr || !s->inUse) return;
  TQOR_SetDropReason(s, reason);
  if (!s->bad)
    TSL_LogWrite(q->log, 2, "%s session %s (%ld) marked bad: %s", TQOR_KindWord(s->kind), Name(s),
                 static_cast<long>(s->sessionId), reason != nullptr ? reason : "");
  s->bad = 1;
  tqor::MarkReady(q, s);
}

int TQOR_RemoveSession(HTQOR q, TQOR_SESSION* s, int mode) {
  if (q == nullptr || s == nullptr || !s->inUse) return 0;
  const std::string name = Name(s);
  // Whatever path removes a session, the log says which one went and why.
  const std::string why = s->dropReason[0] != '\0' ? tqor::Text(s->dropReason, sizeof s->dropReason)
                          : mode == 0                 ? std::string("ended")
                                                      : std::string("connection lost or failed");
  if (s->guard.counted && !s->wasLoggedIn) {
    // Any peer can open and drop connections: their lines come at a bounded rate.
    const std::string address = tqor::Text(s->guard.address, sizeof s->guard.address);
    TQOR_LogDrop(q, "connections from " + address,
                 std::string(TQOR_KindWord(s->kind)) + " session " + name + " (" + std::to_string(s->sessionId) +
                     ") from " + address + " removed: " + why);
  } else {
    TSL_LogWrite(q->log, 2, "%s session %s (%ld) removed: %s", TQOR_KindWord(s->kind), name,
                 static_cast<long>(s->sessionId), why);
  }
  if (s->kind == TQOR_KIND_AGENT) TQOR_AgentSessionRemoved(q, s, mode);
  TQOR_GuardRemoved(q, s);
  tqor::Unpark(s);
  s->outgoingLogin = 0;
  tqor::UnwatchSession(q, s);
  ++q->wait.removed;
  q->wait.rescan = true;
  if (s->ipc != nullptr && TIPC_Close(s->ipc) != 0)
    TSL_PushStatus(15195010, -1, 0, "Error closing IPC for session %s! Continuing...", name);
  if (s->queue != nullptr && TMSGQ_Free(s->queue, 1) != 0)
    TSL_PushStatus(15025010, -1, 0, "Error freeing TMSGQ for session %s!", name);
  if (s->ipc != nullptr && TIPC_Free(s->ipc) != 0)
    TSL_PushStatus(15195020, -1, 0, "Error freeing IPC for session %s!", name);
  s->ipc = nullptr;
  s->queue = nullptr;
  s->inUse = 0;
  s->loggedIn = 0;
  s->queued = 0;
  std::memset(s->login, 0, sizeof s->login);
  return 0;
}

void TQOR_ReleaseRemovedSessions(HTQOR q) {
  if (q == nullptr || q->wait.removed == 0) return;
  q->wait.removed = 0;
  auto& ready = q->wait.ready;
  ready.erase(std::remove_if(ready.begin(), ready.end(), [](const TQOR_SESSION* s) { return !s->inUse; }), ready.end());
  for (auto& s : q->sessions)
    if (s && !s->inUse) s.reset();
}

int TQOR_RemoveAllSessions(HTQOR q) {
  if (q == nullptr) return -1;
  for (auto& s : q->sessions)
    if (s && s->inUse) TQOR_RemoveSession(q, s.get(), 0);
  TQOR_ReleaseRemovedSessions(q);
  return 0;
}

long FindSessionByName(HTQOR q, const char* name) {
  if (q == nullptr || name == nullptr) return -1;
  const std::string want(name, strnlen(name, 31));
  for (long i = 0; i < TQOR_SessionSlots(q); ++i) {
    const TQOR_SESSION* s = tqor::LiveSession(q, i);
    if (s != nullptr && tqor::SameName(Name(s), want)) return i;
  }
  return -1;
}

long TQOR_FindSessionById(HTQOR q, long sessionId) {
  if (q == nullptr) return -1;
  for (long i = 0; i < TQOR_SessionSlots(q); ++i) {
    const TQOR_SESSION* s = tqor::LiveSession(q, i);
    if (s != nullptr && s->sessionId == sessionId) return i;
  }
  return -1;
}

int TQOR_SendMessage(HTQOR q, TQOR_SESSION* s, TMSG* msg, TMSG** statusReply, long timeoutMs) {
  if (statusReply != nullptr) *statusReply = nullptr;
  if (q == nullptr || s == nullptr || msg == nullptr) return -1;
  if (!s->inUse || s->queue == nullptr) return -1;
  // The header goes out in network order: what a failure answer needs is read first.
  TMSG_HEADER hd{};
  TMSG_ReadHeader(msg, &hd);
  const TMSG_TRIPLE to = tqor::FirstDestination(msg);
  const long sent = TMSG_SendMessage(s->queue, msg, timeoutMs);
  if (sent > 0) return static_cast<int>(sent);
  const std::string name = Name(s);
  TSL_PushStatus(15255010, -1, 0, "Error on TMSG_SendMessage for session %s!", name);
  TQOR_SetDropReason(s, "a message to it could not be written");
  if (TQOR_SendReleaseNotices(q, s) != 0)
    TSL_PushStatus(15255020, -1, 0, "Error Notifying Agents of Session %s removal!", name);
  if (TQOR_RemoveSession(q, s, -1) != 0) {
    TSL_PushStatus(15255030, -1, 0, "Error Removing Session %s!", name);
  } else {
    TSL_LogWrite(q->log, 2, "Removed session %s", name);
  }
  if (statusReply != nullptr) {
    *statusReply = tqor::BuildStatusMessage(TMSG_TYPE_STATUS, &hd.cmdId, to, hd.sender, -1,
                                            "Agent " + name + " Communication Error. Agent removed!");
    if (*statusReply == nullptr) TSL_PushStatus(15255050, -1, 0, "Error Building status message!");
  }
  return -1;
}

int TQOR_SendToSession(HTQOR q, TQOR_SESSION* s, long type, TMSG_CMDID* cmdId, const TMSG_TRIPLE* from, long n,
                       const TMSG_TRIPLE* dests, long dataLength, const void* data, long timeoutMs) {
  if (q == nullptr || s == nullptr || dests == nullptr || n < 1) {
    TSL_PushStatus(15361050, -1, 0, "Invalid function arguments. %p %p", static_cast<const void*>(q),
                   static_cast<const void*>(s));
    return -1;
  }
  if (!s->inUse || s->queue == nullptr) return -1;
  TMSG_CMDID id{};
  if (cmdId != nullptr && (cmdId->session != 0 || cmdId->sequence != 0)) {
    id = *cmdId;
  } else {
    if (s->cmdIdCounter < kOwnCmdIdStart || s->cmdIdCounter == INT32_MAX) s->cmdIdCounter = kOwnCmdIdStart;
    id = TMSG_CMDID{s->cmdIdBase, ++s->cmdIdCounter};
    if (cmdId != nullptr) *cmdId = id;
  }
  const TMSG_TRIPLE own{{static_cast<int32_t>(q->qorId), s->sessionId, 0}};
  TMSG* m = TMSG_BuildMessage(type, &id, nullptr, from != nullptr ? from : &own, n, dests, dataLength, data);
  if (TIPC_IsBadPointer(m)) {
    TSL_PushStatus(15361400, -1, 0, "Invalid message pointer returned from message builder.");
    return -1;
  }
  const long sent = TMSG_SendMessage(s->queue, m, timeoutMs);
  TMSG_Free(m);
  // A frame written in part closes the connection: the session cannot go on.
  if (sent <= 0 && TIPC_GetDescriptor(s->ipc) < 0)
    TQOR_MarkSessionBad(q, s, "connection closed after a message was written in part");
  if (sent < 0) {
    TSL_PushStatus(15361800, -1, 0, "Error on sending TMSG object.");
    return -1;
  }
  if (sent == 0) {
    TSL_PushStatus(15361850, -1, 0, "Sent 0 bytes when sending TMSG object.");
    return -1;
  }
  return 0;
}

int TQOR_PrepareStatus(HTQOR q, TQOR_SESSION* s, TIPC_MSG* request, TMSG** reply, long rc, const char* text) {
  if (reply != nullptr) *reply = nullptr;
  if (q == nullptr || s == nullptr || reply == nullptr) return -1;
  TMSG* m = TMSG_GetHeader(request);
  if (TIPC_IsBadPointer(m)) return -1;
  TMSG_HEADER hd{};
  if (TMSG_ReadHeader(m, &hd) != 0) return -1;
  const TMSG_TRIPLE from{{static_cast<int32_t>(q->qorId), 0, 0}};
  *reply = tqor::BuildStatusMessage(TMSG_TYPE_STATUS, &hd.cmdId, from, hd.sender, rc, text != nullptr ? text : "");
  return *reply != nullptr ? 0 : -1;
}

int TQOR_SendReleaseNotices(HTQOR q, TQOR_SESSION* s) {
  if (q == nullptr || s == nullptr) return -1;
  // Nobody can have talked to a session that never logged in: it has nothing to release.
  if (s->releaseSent || s->sessionId == 0) return 0;
  s->releaseSent = 1;
  if (!s->wasLoggedIn) return 0;
  int rc = 0;
  const TMSG_TRIPLE from{{static_cast<int32_t>(q->qorId), s->sessionId, 0}};
  for (long i = 0; i < TQOR_SessionSlots(q); ++i) {
    TQOR_SESSION* r = tqor::LiveSession(q, i);
    // Other QORs number their sessions themselves; they learn of ours through the
    // virtual-login notices instead.
    // A session already marked bad is on its way out.
    if (r == nullptr || r == s || r->sessionId == s->sessionId || !r->loggedIn || r->kind == TQOR_KIND_QOR || r->bad)
      continue;
    const TMSG_TRIPLE to{{static_cast<int32_t>(q->qorId), r->sessionId, 0}};
    if (tqor::SendRelease(q, r, from, to, nullptr) != 0) {
      TSL_PushStatus(15200010, -1, 0, "Error on SendMessage for Session (%d) %s!", static_cast<int>(r->sessionId),
                     Name(r));
      // A receiver that did not take its notice is dropped for it (marked bad, with its own
      // log line); that is no failure of the session that went, whose logoff or removal
      // goes on as usual.
      if (!r->bad) rc = -1;
    }
    if (r->inUse && r->kind == TQOR_KIND_AGENT) TQOR_ReleaseOwnedAgent(q, s, r);
  }
  return rc;
}
