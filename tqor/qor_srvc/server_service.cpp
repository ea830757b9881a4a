// The session and listener work of a service pass, the enumeration datagrams and the
// relay of alerts to the alerter.
#include <sys/socket.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "qorfiles/rudp.h"
#include "server_sessions_internal.h"
#include "tqor/server_hash_pool.h"
#include "tqor/server_qorlist.h"
#include "tsl/parms.h"
#include "tsl/status.h"

using tqor::Name;

namespace {

// Sweeps of one pass: a peer that keeps sending cannot hold the pass from its listeners.
constexpr int kMaxSweeps = 256;
// New connections and datagrams taken per listener and pass.
constexpr int kMaxAcceptsPerPass = 64;
constexpr int kMaxDatagramsPerPass = 16;

// Whether the status entries pushed since `before` entries say the connection carried bytes
// that are no message (lost framing, or a frame that is not a valid message).
bool SawGarbage(long before) {
  const long now = TSL_GetStatusCount();
  if (now <= before) return false;
  const std::vector<TSL_STATUS> entries = tsl::StatusEntries();
  const size_t n = std::min(entries.size(), static_cast<size_t>(now - before));
  for (size_t i = 0; i < n; ++i)
    if (entries[i].location == 3150020 || entries[i].location == 2080030) return true;
  return false;
}

// The text of the first status entry pushed since `before` entries ("" when none): the
// cause of what went wrong below.
std::string FirstPushedSince(long before) {
  const long now = TSL_GetStatusCount();
  if (now <= before) return {};
  const std::vector<TSL_STATUS> entries = tsl::StatusEntries();
  const size_t n = std::min(entries.size(), static_cast<size_t>(now - before));
  if (n == 0) return {};
  const TSL_STATUS& e = entries[n - 1];
  return tqor::Text(e.text, sizeof e.text);
}

int CleanUp(HTQOR q, TQOR_SESSION* s) {
  const std::string name = Name(s);
  // A session that never logged in has nothing anywhere else to end.
  if (!s->wasLoggedIn && !s->loggedIn) return -1;
  if (s->kind != TQOR_KIND_QOR) {
    if (TQOR_EndSessionVLogins(q, s) != 0) {
      TSL_PushStatus(15265020, -1, 0, "Error in removing virtual logins for session %s!", name);
      TSL_PrintStatusToLog(q->log, 1, 1);
    }
    return -1;
  }
  if (TQOR_NotifyAllSessionsV(q, s->name) != 0) {
    TSL_PushStatus(15265030, -1, 0, "Error in notifying sessions about %s!", name);
    TSL_PrintStatusToLog(q->log, 1, 1);
  }
  if (TQOR_RemoveVLogins(q, s->name) != 0) {
    TSL_PushStatus(15265040, -1, 0, "Error in removing virtual logins to %s!", name);
    TSL_PrintStatusToLog(q->log, 1, 1);
  }
  return -1;
}

void WidenBacklog(long slot, HTIPC ipc) {
  static int widened[TQOR_MAX_LISTENERS] = {-1, -1, -1, -1, -1, -1, -1, -1};
  const int fd = TIPC_GetDescriptor(ipc);
  if (fd < 0 || slot < 0 || slot >= TQOR_MAX_LISTENERS || widened[slot] == fd) return;
  if (::listen(fd, tqor::kListenBacklog) == 0) widened[slot] = fd;
}

std::string Address(HTIPC h, int selector) {
  char buf[64] = {};
  TIPC_GetAddress(h, selector, buf, sizeof buf);
  return tqor::Text(buf, sizeof buf);
}

// The listener named by the sixth field of an enumeration listener's connect string.
const TQOR_LISTENER* Advertised(HTQOR q, const TQOR_LISTENER& l, bool ignoreCase) {
  const std::string name = tqor::Field(tqor::Text(l.connectString, sizeof l.connectString), 6, " ,\t");
  if (name.empty()) return nullptr;
  for (const auto& o : q->listeners) {
    if (!o.inUse) continue;
    const std::string on = tqor::Text(o.name, sizeof o.name);
    if (ignoreCase ? tqor::SameName(on, name) : on == name) return &o;
  }
  return nullptr;
}

bool StartsWith(const std::string& word, const char* tableWord) {
  const size_t n = std::strlen(tableWord);
  return word.size() >= n && tqor::SameName(word.substr(0, n), tableWord);
}

int EnumReply(HTQOR q, const TQOR_LISTENER& l) {
  const std::string sender = Address(l.ipc, TIPC_PEER);
  const std::string host = Address(l.ipc, TIPC_HOST);
  const TQOR_LISTENER* adv = Advertised(q, l, true);
  if (adv == nullptr || adv->ipc == nullptr) return 0;
  char cs[128] = {};
  TIPC_GetClientConnectString(adv->ipc, cs, sizeof cs);
  const bool local = tqor::Field(sender, 4, ",") == tqor::Field(host, 4, ",");
  std::string text = std::string("TSESS_QOR_REPLY,") + (local ? "1" : "0") + ",";
  text += tqor::Text(q->qorName, sizeof q->qorName);
  if (text.size() > 254) return 0;
  char id[16];
  std::snprintf(id, sizeof id, "%9ld", static_cast<long>(q->qorId));
  for (const std::string& part : {tqor::Text(q->domainName, sizeof q->domainName), std::string(id), tqor::Text(cs, sizeof cs)}) {
    text.push_back(',');
    text.append(part);
  }
  if (text.size() > 255) return -1;
  if (TIPC_Writemsg(l.ipc, text.c_str(), static_cast<long>(text.size() + 1), 10) < 0) {
    TSL_PushStatus(15135020, -1, 0, "Error on writemsg to %s!", sender);
    return -1;
  }
  return 0;
}

void AlertDatagram(HTQOR q, const std::string& rest) {
  TPARMLIST* list = TSL_ParmAlloc(rest.c_str());
  if (list == nullptr) {
    TSL_PushStatus(15135400, -1, 0, "Could not allocate parm.");
    return;
  }
  struct Value {
    const char* name;
    long size;
    bool required;
    long location;
    const char* failure;
    std::string text;
    bool present = false;
  };
  Value v[] = {
      {"EVENT_OBJECT", 257, true, 15135425, "Could not get event object from UDP alert message.", "", false},
      {"EVENT_ID", 257, true, 15135450, "Could not get event ID from UDP alert message.", "", false},
      {"EVENT_TEXT", 1025, true, 15135475, "Could not get event text from UDP alert message.", "", false},
      {"NOTIFY_TYPE", 32, false, 15135480, "Could not get notify type from UDP alert message.", "", false},
      {"NOTIFY_TIME", 32, false, 15135485, "Could not get notify time from UDP alert message.", "", false},
      {"EVENT_KEYS", 257, false, 15135490, "Could not get event keys from UDP alert message.", "", false},
      {"FORWARDED_BY", 257, false, 15135495, "Could not get forwarded-by from UDP alert message.", "", false},
  };
  for (auto& e : v) {
    if (TSL_ParmFindParmIdx(list, e.name) < 0) {
      if (!e.required) continue;
      TSL_PushStatus(e.location, -1, 0, "%s", e.failure);
      TSL_ParmFree(list);
      return;
    }
    std::vector<char> buf(static_cast<size_t>(e.size), '\0');
    if (TSL_ParmGetVal(list, e.name, 0, buf.data(), e.size) < 0) {
      TSL_PushStatus(e.location, -1, 0, "%s", e.failure);
      TSL_ParmFree(list);
      return;
    }
    e.text = tqor::Text(buf.data(), buf.size());
    e.present = true;
  }
  TSL_ParmFree(list);
  const long type = v[3].present ? std::strtol(v[3].text.c_str(), nullptr, 10) : 1;
  const long when = v[4].present ? std::strtol(v[4].text.c_str(), nullptr, 10) : 0;
  if (TQOR_NotifyAlerter(q, v[0].text.c_str(), type, when, v[1].text.c_str(), v[5].text.c_str(), v[2].text.c_str(),
                         v[6].text.c_str(), 0, nullptr) != 0)
    TSL_PushStatus(15135500, -1, 0, "Could not notify alerter with alert message from UDP port.");
}

// Whether the oldest message waiting is a login whose name or address has a delay running
// after failed logins: the session is then held until the delay ends.
bool LoginMustWait(HTQOR q, TQOR_SESSION* s) {
  if (s->loggedIn || s->queued <= 0) return false;
  TIPC_MSG* next = TMSG_GetMessage(s->queue, TMSGQ_OLDEST, nullptr, 0, 0);
  if (TIPC_IsBadPointer(next)) return false;
  TMSG_HEADER hd{};
  if (TMSG_ReadHeader(TMSG_GetHeader(next), &hd) != 0) return false;
  if (hd.type != TMSG_TYPE_LOGIN && hd.type != TMSG_TYPE_AGENTLOGIN) return false;
  long length = 0;
  const unsigned char* data = tqor::Data(next, &length);
  const std::string name = data != nullptr && length >= 32 ? tqor::Text(data, 32) : std::string();
  const int64_t until = TQOR_LoginWaitUntil(q, s, name);
  if (until == 0) return false;
  TQOR_HoldSession(q, s, until);
  return true;
}

// One message of a session through the router; it is kept when its handler parked it.
int HandleMessage(HTQOR q, TQOR_SESSION* s, TIPC_MSG* msg) {
  // The handler says whether it did more than pass the message on (q->wait.activity).
  const int rc = TQOR_ProcessMessage(q, s, msg);
  const bool park = s->parkRequest != 0 && s->inUse && rc == 0;
  s->parkRequest = 0;
  s->resuming = 0;
  s->hashVerdict = -1;
  s->qorLoginName[0] = '\0';
  if (park) {
    // Nothing more is read from it until its work ended.
    s->parked = msg;
    s->waiting = 1;
    tqor::UnwatchSession(q, s);
    return 0;
  }
  TMSG_FreeMessage(msg);
  if (s->inUse && s->loggedIn && s->guard.counted) TQOR_GuardLoggedIn(q, s);
  if (rc != 0) {
    TSL_STATUS why{};
    // Before a login the refusal itself is the reason: no lines before tell it.
    if (s->guard.counted && TSL_GetStatusCount() > 0 && TSL_GetLastStatus(&why) == 0)
      TQOR_SetDropReason(s, tqor::Text(why.text, sizeof why.text).c_str());
    TSL_PushStatus(15265080, -1, 0, "Error on ProcessMessage for Session %s!", Name(s));
    TQOR_SetDropReason(s, "a message it sent was refused (see the lines before)");
    return -1;
  }
  q->sweep = 1;
  return 0;
}

}  // namespace

int TQOR_ServiceSession(HTQOR q, TQOR_SESSION* s) {
  if (q == nullptr || s == nullptr) return -1;
  if (!s->inUse) return 0;
  if (s->bad) {
    TSL_LogWrite(q->log, 2, "Service Session %s: Session marked as BAD!", Name(s));
    TQOR_SetDropReason(s, "marked bad");
    return CleanUp(q, s);
  }
  // A login after failed ones waits, and so does what the peer sends behind it; the same
  // for a message whose work outside the pass has not ended. A login to another QOR reads
  // its session itself.
  if (TQOR_SessionHeld(s) || s->waiting || s->outgoingLogin) return 0;
  if (s->parked != nullptr) {
    // Its work ended: the parked message is handled again before anything later.
    TIPC_MSG* parked = s->parked;
    s->parked = nullptr;
    s->resuming = 1;
    return HandleMessage(q, s, parked);
  }
  if ((s->readable || TIPC_HasBufferedInput(s->ipc)) && s->queued < TMSGQ_READ_MAX) {
    const long before = TSL_GetStatusCount();
    const long r = TMSGQ_Read(s->queue, 0);
    s->readable = 0;
    if (r < 0) {
      if (s->guard.counted) TQOR_SetDropReason(s, FirstPushedSince(before).c_str());
      TSL_PushStatus(15265010, -1, 0, "Error on RefreshQueue for Session %s!", Name(s));
      if (!s->guard.counted) TSL_PrintStatusToLog(q->log, 1, 1);
      TQOR_SetDropReason(s, "its connection was closed or failed");
      return CleanUp(q, s);
    }
    s->queued += static_cast<int32_t>(r);
    if (r >= TMSGQ_READ_MAX) s->readable = 1;
    if (!TQOR_GuardBuffered(q, s)) {
      TSL_PushStatus(15265014, -1, 0,
                     "Session %s from %s closed: the unfinished frames of all sessions passed MaxBufferedBytes (%ld) and it "
                     "held more than its share",
                     Name(s), tqor::Text(s->guard.address, sizeof s->guard.address), q->guard.settings.maxBufferedBytes);
      TSL_PrintStatusToLog(q->log, 1, 1);
      TQOR_SetDropReason(s, "it held more than its share of the bytes all sessions may buffer");
      return CleanUp(q, s);
    }
    // A peer that sends anything but messages is not one of ours.
    if (SawGarbage(before)) {
      if (s->guard.counted)
        TQOR_SetDropReason(s, ("sent data that is not a message; connection dropped: " + FirstPushedSince(before)).c_str());
      TSL_PushStatus(15265012, -1, 0, "Session %s sent data that is not a message; connection dropped", Name(s));
      if (!s->guard.counted) TSL_PrintStatusToLog(q->log, 1, 1);
      TQOR_SetDropReason(s, "it sent data that is not a message");
      return CleanUp(q, s);
    }
  }
  if (s->kind == TQOR_KIND_AGENT) {
    const int t = TQOR_AgentTerminationDue(q, s);
    if (t == 1) return 0;
    if (t < 0) {
      TQOR_SetDropReason(s, "agent termination");
      return t;
    }
  }
  if (LoginMustWait(q, s)) return 0;
  TIPC_MSG* msg = TMSG_GetMessage(s->queue, TMSGQ_OLDEST, nullptr, 1, 0);
  if (msg == reinterpret_cast<TIPC_MSG*>(-1)) {
    TSL_PushStatus(15265060, -1, 0, "Error on GetMessage for Session %s!", Name(s));
    return -1;
  }
  if (msg != nullptr) {
    if (s->queued > 0) --s->queued;
    if (s->kind == TQOR_KIND_AGENT) TQOR_StampAgentActivity(q, s);
    return HandleMessage(q, s, msg);
  }
  s->queued = 0;
  if (s->loggedIn) return 0;
  const long waited = static_cast<long>(std::time(nullptr) - s->created);
  if (waited > q->maxWaitForLogin) {
    TSL_PushStatus(15265070, -1, 0, "Max time (%ld secs) before login exceeded!", static_cast<long>(q->maxWaitForLogin));
    if (s->guard.counted)
      TQOR_SetDropReason(s, ("Max time (" + std::to_string(q->maxWaitForLogin) + " secs) before login exceeded!").c_str());
    TQOR_SetDropReason(s, "no login in time");
    return -1;
  }
  return 0;
}

int TQOR_ServiceSessions(HTQOR q) {
  if (q == nullptr) return -1;
  TQOR_ReleaseHeldSessions(q);
  // Work that ended outside the pass gives its sessions back before they are swept.
  TQOR_HashCollect(q);
  TQOR_StepQorLogins(q);
  TQOR_StepAutoVLogins(q);
  // The first sweep of a second visits every session (login deadlines, agent kill times);
  // otherwise, and in later sweeps, only those that have input or queued work.
  std::vector<TQOR_SESSION*>& active = q->wait.active;
  std::vector<TQOR_SESSION*>& next = q->wait.next;
  active.clear();
  const time_t now = std::time(nullptr);
  bool first = now != q->lastFullSweep;
  if (first) {
    q->lastFullSweep = now;
    // The visit also looks at every connection's descriptor before the next wait.
    q->wait.rescan = true;
    for (long i = 0; i < TQOR_SessionSlots(q); ++i)
      if (TQOR_SESSION* s = tqor::LiveSession(q, i); s != nullptr) active.push_back(s);
  } else {
    active.swap(q->wait.ready);
  }
  for (TQOR_SESSION* s : active) s->inReady = 0;
  // The list is taken: sessions that get work from now on go on a fresh one.
  q->wait.ready.clear();
  q->sweep = 1;
  for (int sweeps = 0; q->sweep && sweeps < kMaxSweeps && !active.empty(); ++sweeps) {
    q->sweep = 0;
    next.clear();
    for (size_t i = 0; i < active.size(); ++i) {
      TQOR_SESSION* s = active[i];
      if (!s->inUse) continue;
      if (!first && !tqor::HasWork(s)) continue;
      const int rc = TQOR_ServiceSession(q, s);
      if (rc < 0 && s->inUse && s->guard.counted && !s->wasLoggedIn) {
        // A connection that never logged in has nobody to notify; what any peer can make
        // the server write goes to the log at a bounded rate.
        TSL_STATUS top{};
        if (TSL_GetStatusCount() > 0 && TSL_GetLastStatus(&top) == 0)
          TQOR_SetDropReason(s, tqor::Text(top.text, sizeof top.text).c_str());
        TSL_ResetStatus(0);
        TQOR_RemoveSession(q, s, -1);
        continue;
      }
      if (rc < 0 && s->inUse) {
        const std::string name = Name(s);
        TSL_PushStatus(15270010, -1, 0, "Error Servicing Session %s! Removing Session!", name);
        // The reason goes to the log before the notices, whose failures could push it off
        // the status stack.
        TSL_PrintStatusToLog(q->log, 1, 1);
        if (TQOR_SendReleaseNotices(q, s) != 0)
          TSL_PushStatus(15270020, -1, 0, "Error Notifying Agents of Session %s removal!", name);
        if (TQOR_SendRemoteReleaseNotices(q, s) != 0)
          TSL_PushStatus(15270022, -1, 0, "Error Notifying Remote Sessions of Session %s removal!", name);
        if (TQOR_RemoveSession(q, s, -1) != 0) {
          TSL_PushStatus(15270025, -1, 0, "Error Removing Session %s!", name);
          return -1;
        }
        if (TSL_GetStatusCount() > 0) TSL_PrintStatusToLog(q->log, 1, 1);
        continue;
      }
      if (TSL_GetStatusCount() > 0) TSL_PrintStatusToLog(q->log, 2, 1);
      if (s->inUse && tqor::HasWork(s)) next.push_back(s);
    }
    active.swap(next);
    first = false;
  }
  // Sessions that still have work after the last sweep are served in the next pass.
  for (TQOR_SESSION* s : active)
    if (s->inUse && tqor::HasWork(s)) tqor::MarkReady(q, s);
  // A handler ran: it may have given other sessions work that no descriptor reports.
  if (q->wait.activity) {
    q->wait.activity = false;
    q->wait.rescan = true;
  }
  TQOR_ExpireVLogins(q);
  return 0;
}

int TQOR_ServiceListeners(HTQOR q) {
  if (q == nullptr) return -1;
  const time_t now = std::time(nullptr);
  TQOR_TickDatagramReceivers(q);
  TQOR_ExpireDiscoveredQors(q);
  TQOR_FlushDropLog(q, false);
  for (long i = 0; i < TQOR_MAX_LISTENERS && static_cast<size_t>(i) < q->listeners.size(); ++i) {
    TQOR_LISTENER& l = q->listeners[static_cast<size_t>(i)];
    if (!l.inUse || l.ipc == nullptr) continue;
    if (l.kind == TQOR_LISTENER_ENUM && l.nextBroadcast < now && q->bcastFreq > 0 && TQOR_BroadcastQorReply(q, i) != 0) {
      // A broadcast that cannot be built or sent is this listener's trouble, not the server's.
      TSL_PushStatus(15260010, -1, 0, "Error Broadcasting to QORs for %s!", tqor::Text(l.name, sizeof l.name));
      TSL_PrintStatusToLog(q->log, 1, 1);
    }
    // Only a listener that the loop's wait found ready is asked.
    if (!q->listenerReady[i]) continue;
    const std::string name = tqor::Text(l.name, sizeof l.name);
    const int rounds = l.kind == TQOR_LISTENER_ENUM ? kMaxDatagramsPerPass : kMaxAcceptsPerPass;
    for (int round = 0; round < rounds; ++round) {
      HTIPC fresh = nullptr;
      const long r = TIPC_Accept(l.ipc, l.kind == TQOR_LISTENER_ENUM ? nullptr : &fresh, 0);
      if (r < 0) {
        // Accept failures come from the peers (reset, aborted) or from a descriptor limit;
        // neither is a reason to stop serving the others.
        TSL_PushStatus(15260020, -1, 0, "Error Listening on listener %s!", name);
        TSL_PrintStatusToLog(q->log, 1, 1);
        break;
      }
      if (l.kind == TQOR_LISTENER_CLIENT) WidenBacklog(i, l.ipc);
      if (r == 0) break;
      if (l.kind == TQOR_LISTENER_CLIENT) {
        if (fresh == nullptr) break;
        std::string refused;
        if (!TQOR_GuardAccept(q, fresh, &refused)) {
          const std::string peer = TQOR_AddressOf(fresh, TIPC_PEER);
          TQOR_LogDrop(q, "connections from " + peer, "Connection from " + peer + " closed: " + refused);
          TIPC_Close(fresh);
          TIPC_Free(fresh);
          continue;
        }
        const long id = TQOR_AddSession(q, "Unknown", fresh, TQOR_KIND_CLIENT);
        if (id >= 0) TQOR_GuardAdded(q, tqor::LiveSession(q, TQOR_FindSessionById(q, id)), fresh);
        if (id < 0) {
          char peer[64] = {};
          TIPC_GetAddress(fresh, TIPC_PEER, peer, sizeof peer);
          TSL_PushStatus(15260030, -1, 0, "Error Adding new client session via listener %s!", name);
          TSL_PushStatus(15260031, -1, 0, "Connection from %s closed", tqor::Text(peer, sizeof peer));
          TSL_PrintStatusToLog(q->log, 1, 1);
          TIPC_Close(fresh);
          TIPC_Free(fresh);
        }
      } else if (l.kind == TQOR_LISTENER_ENUM) {
        if (TQOR_ServiceDatagramPort(q, i) != 0) {
          // One bad datagram is dropped; the port goes on.
          TSL_PushStatus(15260040, -1, 0, "Error returning Enum message to broadcaster via listener %s!", name);
          TSL_PrintStatusToLog(q->log, 1, 1);
        }
      } else {
        TSL_PushStatus(15260050, -1, 0, "Unknown Listener type in Listener array on listener %s!", name);
        return -1;
      }
    }
  }
  return 0;
}

int TQOR_ServiceDatagramPort(HTQOR q, long listenerSlot) {
  if (q == nullptr || listenerSlot < 0 || listenerSlot >= static_cast<long>(q->listeners.size())) return -1;
  const TQOR_LISTENER& l = q->listeners[static_cast<size_t>(listenerSlot)];
  TRELIABLEUDP_RECEIVER* rudp = TQOR_DatagramReceiver(q, listenerSlot);
  if (rudp == nullptr) {
    TSL_PushStatus(15135005, -1, 0, "Could not create reliable UDP object from listener TIPC handle.");
    TSL_PrintStatusToLog(q->log, 2, 1);
    return 0;
  }
  // One datagram that is there now; a reliable-UDP transfer takes a step with it and the
  // pass goes on, whatever its sender does next.
  TIPC_MSG* datagram = TIPC_Readmsg(l.ipc, nullptr, 0);
  if (datagram == nullptr) return 0;
  if (TIPC_IsBadPointer(datagram)) {
    TSL_PushStatus(15135010, 0, 0, "ReadMsg from %s failed. Continuing...!", Address(l.ipc, TIPC_PEER));
    TSL_PrintStatusToLog(q->log, 2, 1);
    return 0;
  }
  const std::string from = Address(l.ipc, TIPC_PEER);
  TIPC_MSG* msg = nullptr;
  int reliable = 0;
  std::string why;
  if (TRELIABLEUDP_receiverTake(rudp, datagram, from, &msg, &reliable, &why) != 1) {
    if (!why.empty())
      TQOR_LogDrop(q, "reliable-UDP datagrams from " + tqor::Field(from, 4, ","),
                   "Reliable-UDP datagram from " + from + " dropped: " + why);
    return 0;
  }
  const std::string text(reinterpret_cast<const char*>(msg->data),
                         strnlen(reinterpret_cast<const char*>(msg->data), static_cast<size_t>(msg->size)));
  TIPC_FreeMsg(msg);
  return TQOR_HandleDatagramText(q, listenerSlot, text);
}

int TQOR_HandleDatagramText(HTQOR q, long listenerSlot, const std::string& text) {
  if (q == nullptr || listenerSlot < 0 || listenerSlot >= static_cast<long>(q->listeners.size())) return -1;
  const TQOR_LISTENER& l = q->listeners[static_cast<size_t>(listenerSlot)];
  std::string word = tqor::Field(text, 1, " ,\t");
  if (word.size() > 255) word.resize(255);
  int rc = 0;
  if (StartsWith(word, "TSESS_QOR_REQUEST")) {
    rc = EnumReply(q, l);
  } else if (StartsWith(word, "TSESS_QOR_REPLY")) {
    const std::string sender = Address(l.ipc, TIPC_PEER);
    const std::string host = Address(l.ipc, TIPC_HOST);
    if (tqor::Field(sender, 3, ",") != tqor::Field(host, 3, ",")) {
      size_t p = text.find_first_not_of(" ,\t");
      p = text.find_first_of(" ,\t", p);
      const std::string rest = p == std::string::npos ? "" : text.substr(p + 1);
      // A datagram may only teach new QORs; it never rewrites one that is known.
      if (TQOR_AddQorFromDatagram(q, rest.c_str()) != 0) {
        TSL_PushStatus(15135020, -1, 0, "Error on AddQorToList for %s!", sender);
        rc = -1;
      }
    }
  } else if (StartsWith(word, "TSESS_ALERTSEND_SEND")) {
    if (!q->disableUdpAlerts) {
      // Alerts raise events, and events run actions: only known senders may send them.
      const std::string sender = tqor::Field(Address(l.ipc, TIPC_PEER), 4, ",");
      if (TQOR_AlertSenderAllowed(q, sender.c_str())) {
        size_t p = text.find_first_not_of(" ,\t");
        p = text.find_first_of(" ,\t", p);
        AlertDatagram(q, p == std::string::npos ? "" : text.substr(p + 1));
      } else {
        TQOR_AlertSenderDropped(q, sender.c_str());
      }
    }
  } else if (TQOR_HBIsReady(q)) {
    // The handlers trust a word only from its partner's host.
    const std::string from = tqor::Field(Address(l.ipc, TIPC_PEER), 4, ",");
    const char* f = from.c_str();
    if (StartsWith(word, "TQOR_HB_PULSE")) TQOR_HBOnPulse(q, text.c_str(), f);
    else if (StartsWith(word, "TQOR_HB_READY")) TQOR_HBOnReady(q, text.c_str(), f);
    else if (StartsWith(word, "TQOR_HB_SUBSCRIBE")) TQOR_HBOnSubscribe(q, text.c_str(), f);
    else if (StartsWith(word, "TQOR_HB_UNSUBSCRIBE"))
      TQOR_HBOnUnsubscribe(q, text.c_str(), static_cast<long>(text.size()), f);
  }
  return rc;
}

int TQOR_BroadcastQorReply(HTQOR q, long listenerSlot) {
  if (q == nullptr || listenerSlot < 0 || listenerSlot >= static_cast<long>(q->listeners.size())) return -1;
  if (q->bcastFreq <= 0) return 0;
  TQOR_LISTENER& l = q->listeners[static_cast<size_t>(listenerSlot)];
  l.nextBroadcast = std::time(nullptr) + q->bcastFreq;
  if (TIPC_GetClass(l.ipc) != TIPC_CLASS_SOCKET) return 0;
  const TQOR_LISTENER* adv = Advertised(q, l, false);
  if (adv == nullptr || adv->ipc == nullptr) return 0;
  char cs[128] = {};
  TIPC_GetClientConnectString(adv->ipc, cs, sizeof cs);
  char id[16];
  std::snprintf(id, sizeof id, "%9ld", static_cast<long>(q->qorId));
  const std::string text = std::string("TSESS_QOR_REPLY,") + id + "," + tqor::Text(q->domainName, sizeof q->domainName) +
                           "," + tqor::Text(q->qorName, sizeof q->qorName) + "=" + tqor::Text(cs, sizeof cs);
  if (text.size() >= 256) return -1;
  char own[128] = {};
  TIPC_GetClientConnectString(l.ipc, own, sizeof own);
  const std::string ownCs = tqor::Text(own, sizeof own);
  const long port = std::strtol(tqor::Field(ownCs, 5, " ,").c_str(), nullptr, 10);
  const std::string head =
      tqor::Field(ownCs, 1, " ,") + "," + tqor::Field(ownCs, 2, " ,") + "," + tqor::Field(ownCs, 3, " ,") + ",0,";
  for (long j = port - 20; j < port + 20; ++j) {
    if (j <= 0 || j > 65535) continue;
    const std::string to = head + std::to_string(j);
    if (TIPC_Connect(l.ipc, to.c_str(), 0) != 0 ||
        TIPC_Writemsg(l.ipc, text.c_str(), static_cast<long>(text.size() + 1), 10) < 0) {
      TSL_PushStatus(15065010, 0, 0, "Error on broadcast. Breaking at port %d!", static_cast<int>(j));
      TSL_PrintStatusToLog(q->log, 2, 1);
      break;
    }
  }
  return 0;
}

int TQOR_NotifyAlerter(HTQOR q, const char* eventObject, long notifyType, long notifyTime, const char* eventId,
                       const char* eventKeys, const char* eventText, const char* forwardedBy, int wait,
                       TMSG_CMDID* cmdId) {
  if (q == nullptr) return -1;
  TQOR_SESSION* alerter = tqor::LiveSession(q, FindSessionByName(q, "ALERTER"));
  if (alerter == nullptr) {
    TSL_PushStatus(15362100, -1, 0, "Could not get Alerter session.");
    return -1;
  }
  struct Piece {
    const char* text;
    bool upper;
    long location;
    const char* failure;
  };
  const Piece pieces[5] = {
      {forwardedBy, true, 15362250, "Event object size exceeded by forwarded-by in notifying Alerter."},
      {eventObject, true, 15362300, "Event object size exceeded by event object name in notifying Alerter."},
      {eventId, true, 15362350, "Event object size exceeded by event ID in notifying Alerter."},
      {eventKeys, false, 15362400, "Event object size exceeded by event keys in notifying Alerter."},
      {eventText, false, 15362450, "Event object size exceeded by event text in notifying Alerter."},
  };
  std::vector<unsigned char> record(32, 0);
  const int32_t head[3] = {static_cast<int32_t>(notifyType == 0 ? 1 : notifyType),
                           static_cast<int32_t>(notifyTime == 0 ? std::time(nullptr) : notifyTime), wait ? 1 : 0};
  std::memcpy(record.data(), head, sizeof head);
  for (int i = 0; i < 5; ++i) {
    if (pieces[i].text == nullptr) continue;
    std::string t(pieces[i].text, strnlen(pieces[i].text, 1024));
    if (pieces[i].upper) t = tqor::Upper(t);
    if (record.size() + t.size() + 1 > 1024) {
      TSL_PushStatus(pieces[i].location, -1, 0, "%s", pieces[i].failure);
      return -1;
    }
    const int32_t at = static_cast<int32_t>(record.size());
    std::memcpy(record.data() + 12 + 4 * i, &at, 4);
    record.insert(record.end(), t.begin(), t.end());
    record.push_back(0);
  }
  const TMSG_TRIPLE from{{static_cast<int32_t>(q->qorId), 0, 0}};
  const TMSG_TRIPLE to{{static_cast<int32_t>(q->qorId), alerter->sessionId, 0}};
  if (TQOR_SendToSession(q, alerter, TMSG_TYPE_EVENT, cmdId, &from, 1, &to, static_cast<long>(record.size()),
                         record.data(), 5000) != 0) {
    TSL_PushStatus(15362500, -1, 0, "Unable to send event message.");
    return -1;
  }
  return 0;
}
