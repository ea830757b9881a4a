// The bounds on connections before login, the delay after failed logins and the rate of
// the drop lines in the log.
#include "tqor/server_guard.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <string>

#include "qorfiles/rudp.h"
#include "qorfiles/security.h"
#include "qorfiles/settings.h"
#include "server_sessions_internal.h"
#include "tsl/status.h"

namespace {

// Entries of the failure tables beyond which the stale ones are forgotten.
constexpr size_t kMaxFailureEntries = 4096;
// Sources of drop lines kept for their counts.
constexpr size_t kMaxDropSources = 1024;
// Serves both as the length of a source's window and as the shortest interval between two periodic
// flushes.
constexpr int64_t kDropWindowMs = 1000;

// Failed logins are kept under the lowercase name, so "Bob" and "BOB" share one count. The cast to
// unsigned char is needed because tolower is undefined for negative values.
std::string Lowered(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The steady clock does not jump when the system time is changed, so delays and windows keep their
// length. Its values have no meaning as a date and may be compared only with other values from
// this function.
int64_t TQOR_NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Each setting takes its current value as the default, so a key absent from the configuration
// keeps what the field held. Values under the lower bound are raised to it, not rejected.
void TQOR_ReadGuardSettings(HTQOR q) {
  if (q == nullptr || q->cfg == nullptr) return;
  TQOR_GUARD_SETTINGS& g = q->guard.settings;
  struct Setting {
    const char* key;
    long* field;
    long low;
  };
  const Setting settings[] = {
      {"PreLoginMaxFrameBytes", &g.preLoginMaxFrame, 1024},
      {"MaxBufferedBytes", &g.maxBufferedBytes, 65536},
      {"PreLoginSessionShare", &g.preLoginSharePercent, 1},
      {"MaxPreLoginPerAddress", &g.preLoginPerAddress, 1},
      {"LoginFailDelayMS", &g.loginDelayMs, 0},
      {"LoginFailDelayMaxMS", &g.loginDelayMaxMs, 0},
      {"MaxDiscoveredQors", &g.maxDiscoveredQors, 0},
      {"DiscoveredQorSeconds", &g.discoveredQorSeconds, 1},
      {"RudpTransfersPerSender", &g.rudpPerSender, 1},
      {"RudpTransfers", &g.rudpTransfers, 1},
  };
  for (const Setting& s : settings) {
    // Settings are read as 32-bit values while the fields are long, so a larger default is limited
    // before the cast, which would otherwise change its value.
    const int32_t dflt = static_cast<int32_t>(std::min<long>(*s.field, INT32_MAX));
    int32_t v = dflt;
    tqor::ReadLongSetting(q->cfg, "QOR_INFO", s.key, &dflt, &v);
    *s.field = std::max<long>(v, s.low);
    TSL_LogWrite(q->log, 2, (std::string(s.key) + " = %ld").c_str(), *s.field);
  }
  // Bounds between settings can be applied only after the whole table is read. A share above 100
  // percent would put the cap beyond the table, and a longest delay below the first one would
  // shorten the first: 5000 with a maximum of 1000 becomes 5000 for both.
  g.preLoginSharePercent = std::min<long>(g.preLoginSharePercent, 100);
  g.loginDelayMaxMs = std::max(g.loginDelayMaxMs, g.loginDelayMs);
  int32_t iterations = static_cast<int32_t>(TSEC_GetHashIterations());
  const int32_t dflt = iterations;
  tqor::ReadLongSetting(q->cfg, "QOR_INFO", "PasswordHashIterations", &dflt, &iterations);
  TSEC_SetHashIterations(iterations);
  // The number is read back from the security library, so the log shows the one in force.
  TSL_LogWrite(q->log, 2, "PasswordHashIterations = %ld", TSEC_GetHashIterations());
}

// Takes one field of the endpoint's address text, split at commas, tabs and blanks. A bad handle
// or a failed query gives an empty string, which the failed-login tables skip as a key.
std::string TQOR_AddressOf(HTIPC h, int selector) {
  char buf[128] = {};
  if (TIPC_IsBadPointer(h) || TIPC_GetAddress(h, selector, buf, sizeof buf) != 0) return {};
  return tqor::Field(tqor::Text(buf, sizeof buf), 4, ",\t ");
}

// ---- connections before login ----

namespace {

long PreLoginCap(HTQOR q) {
  // Multiplying before dividing keeps small shares from vanishing too early, and the lower bound
  // of 1 covers the rest: 1 percent of 50 slots is 0 in whole numbers, yet one connection must be
  // able to log in.
  return std::max<long>(1, TQOR_MAX_SESSIONS * q->guard.settings.preLoginSharePercent / 100);
}

long SessionsInUse(HTQOR q) {
  long n = 0;
  for (long i = 0; i < TQOR_SessionSlots(q); ++i) n += tqor::LiveSession(q, i) != nullptr ? 1 : 0;
  return n;
}

// The oldest session still counted as not logged in (NULL when none).
TQOR_SESSION* OldestPreLogin(HTQOR q) {
  // Sessions created at the same time are ordered by the smaller sessionId, so the choice does not
  // depend on the slot.
  TQOR_SESSION* oldest = nullptr;
  for (long i = 0; i < TQOR_SessionSlots(q); ++i) {
    TQOR_SESSION* s = tqor::LiveSession(q, i);
    if (s == nullptr || !s->guard.counted || s->loggedIn) continue;
    if (oldest == nullptr || s->created < oldest->created ||
        (s->created == oldest->created && s->sessionId < oldest->sessionId))
      oldest = s;
  }
  return oldest;
}

// Takes a session out of both counts once. The flag makes a second call harmless, which matters
// because a session that logs in and is later removed comes through here twice.
void Uncount(HTQOR q, TQOR_SESSION* s) {
  if (!s->guard.counted) return;
  s->guard.counted = 0;
  q->guard.preLogin = std::max<long>(0, q->guard.preLogin - 1);
  // The key is the address stored with the session when it was counted, so the right entry is
  // found even if the connection is already closed. Entries that reach zero are erased, or the map
  // would keep one for each address ever seen.
  const std::string a = tqor::Text(s->guard.address, sizeof s->guard.address);
  auto it = q->guard.preLoginByAddress.find(a);
  if (it != q->guard.preLoginByAddress.end() && --it->second <= 0) q->guard.preLoginByAddress.erase(it);
}

}  // namespace

// Decides on a connection before it becomes a session, and may remove another session to make
// room. It counts nothing itself; TQOR_GuardAdded does that. On false, why holds the reason, so it
// must not be null.
bool TQOR_GuardAccept(HTQOR q, HTIPC fresh, std::string* why) {
  const std::string address = TQOR_AddressOf(fresh, TIPC_PEER);
  const auto it = q->guard.preLoginByAddress.find(address);
  const long fromThere = it == q->guard.preLoginByAddress.end() ? 0 : it->second;
  // This limit comes before any removal, so an address that has used up its own allowance cannot
  // push out connections of others.
  if (fromThere >= q->guard.settings.preLoginPerAddress) {
    *why = std::to_string(fromThere) + " connections from " + address +
           " have not logged in (MaxPreLoginPerAddress)";
    return false;
  }
  // The newcomer gets its slot: when connections that have not logged in hold their share of
  // the table, or the table is full, the oldest of them goes.
  const bool shareFull = q->guard.preLogin >= PreLoginCap(q);
  // The slots are scanned only when the cheaper tests leave the question open. With no connection
  // before login there is nobody to displace, and a full table is not refused at this point.
  const bool tableFull = !shareFull && q->guard.preLogin > 0 && SessionsInUse(q) >= TQOR_MAX_SESSIONS;
  if (shareFull || tableFull) {
    TQOR_SESSION* oldest = OldestPreLogin(q);
    if (oldest == nullptr) {
      *why = "the session table is full";
      return false;
    }
    const std::string text = std::string("it had not logged in when the ") +
                             (shareFull ? "share of sessions before login (PreLoginSessionShare)" : "session table") +
                             " was full";
    // The reason has to be set while the session still exists; the pointer is not used after the
    // removal.
    TQOR_SetDropReason(oldest, text.c_str());
    TQOR_RemoveSession(q, oldest, 0);
  }
  return true;
}

// Counts a new session by the address as read back from its own field, the same text Uncount looks
// up later, so both agree even if the copy was shortened. Until login the connection is held to
// the smaller frame limit.
void TQOR_GuardAdded(HTQOR q, TQOR_SESSION* s, HTIPC ipc) {
  if (q == nullptr || s == nullptr) return;
  TQOR_CopyField(s->guard.address, sizeof s->guard.address, TQOR_AddressOf(ipc, TIPC_PEER).c_str());
  s->guard.counted = 1;
  ++q->guard.preLogin;
  ++q->guard.preLoginByAddress[tqor::Text(s->guard.address, sizeof s->guard.address)];
  TIPC_SetFrameLimit(ipc, q->guard.settings.preLoginMaxFrame);
}

// Returns at once for a session that is no longer counted, so a repeated login changes neither the
// counts nor the frame limit.
void TQOR_GuardLoggedIn(HTQOR q, TQOR_SESSION* s) {
  if (q == nullptr || s == nullptr || !s->guard.counted) return;
  Uncount(q, s);
  if (s->ipc != nullptr) TIPC_SetFrameLimit(s->ipc, 0);
}

// Gives back what the session holds in the shared state: its place in the login counts, its
// buffered bytes and its entry in the held list. That list stores plain pointers, so an entry left
// behind would be used by TQOR_ReleaseHeldSessions after the session is gone.
void TQOR_GuardRemoved(HTQOR q, TQOR_SESSION* s) {
  if (q == nullptr || s == nullptr) return;
  Uncount(q, s);
  q->guard.buffered = std::max<long>(0, q->guard.buffered - s->guard.buffered);
  s->guard.buffered = 0;
  if (s->guard.holdUntilMs != 0) {
    s->guard.holdUntilMs = 0;
    auto& held = q->guard.held;
    held.erase(std::remove(held.begin(), held.end(), s), held.end());
  }
}

// Keeps a running total by adding only the change of this session: with a total of 1000, a session
// going from 200 to 500 bytes makes it 1300. False means that the total is over the bound and this
// session contributes to it; one with nothing buffered is not held responsible for the others.
bool TQOR_GuardBuffered(HTQOR q, TQOR_SESSION* s) {
  if (q == nullptr || s == nullptr || s->ipc == nullptr) return true;
  const long now = TIPC_GetBufferedBytes(s->ipc);
  q->guard.buffered = std::max<long>(0, q->guard.buffered + now - s->guard.buffered);
  s->guard.buffered = now;
  return now == 0 || q->guard.buffered <= q->guard.settings.maxBufferedBytes;
}

// ---- failed logins ----

namespace {

// Costs nothing until the table holds 4096 entries. Then entries whose delay has ended go first,
// and if that frees none the table is emptied, which keeps its size bounded.
void Forget(std::unordered_map<std::string, TQOR_GUARD_STATE::Failures>& table, int64_t now) {
  if (table.size() < kMaxFailureEntries) return;
  for (auto it = table.begin(); it != table.end();) {
    if (it->second.untilMs <= now) it = table.erase(it);
    else ++it;
  }
  if (table.size() >= kMaxFailureEntries) table.clear();
}

int64_t Until(const std::unordered_map<std::string, TQOR_GUARD_STATE::Failures>& table, const std::string& key) {
  if (key.empty()) return 0;
  // Uses find and not the index operator, so asking about an unknown name does not add an entry.
  const auto it = table.find(key);
  return it == table.end() ? 0 : it->second.untilMs;
}

// One more failure of the key: its count and the end of its delay.
long Fail(HTQOR q, std::unordered_map<std::string, TQOR_GUARD_STATE::Failures>& table, const std::string& key,
          int64_t now) {
  if (key.empty()) return 0;
  // Must run before the reference below is taken, since it may erase the very entry the reference
  // would point to.
  Forget(table, now);
  const TQOR_GUARD_SETTINGS& g = q->guard.settings;
  TQOR_GUARD_STATE::Failures& f = table[key];
  // A quiet spell long after the last delay starts the count again.
  if (f.lastMs != 0 && now - f.lastMs > 10 * std::max<long>(g.loginDelayMaxMs, 1000)) f.count = 0;
  ++f.count;
  f.lastMs = now;
  // The delay doubles with each failure up to the maximum: with 1500 and a maximum of 4000 the
  // failures wait 1500, 3000, 4000 and 4000 ms. The loop stops once the maximum is reached, so a
  // high count cannot overflow the value.
  long delay = g.loginDelayMs;
  for (long i = 1; i < f.count && delay < g.loginDelayMaxMs; ++i) delay *= 2;
  delay = std::min(delay, g.loginDelayMaxMs);
  // The end of a delay only moves forward; a failure with a shorter delay does not cut one that is
  // still running.
  f.untilMs = std::max(f.untilMs, now + delay);
  return delay;
}

}  // namespace

// Name and address are delayed separately and the later end counts. The result is 0 when no wait
// is left, otherwise a time on the clock of TQOR_NowMs.
int64_t TQOR_LoginWaitUntil(HTQOR q, const TQOR_SESSION* s, const std::string& name) {
  if (q == nullptr || s == nullptr) return 0;
  const int64_t until = std::max(Until(q->guard.failedNames, Lowered(name)),
                                 Until(q->guard.failedAddresses, tqor::Text(s->guard.address, sizeof s->guard.address)));
  return until > TQOR_NowMs() ? until : 0;
}

void TQOR_LoginFailed(HTQOR q, const TQOR_SESSION* s, const std::string& name) {
  if (q == nullptr || s == nullptr) return;
  const int64_t now = TQOR_NowMs();
  const std::string address = tqor::Text(s->guard.address, sizeof s->guard.address);
  const long byName = Fail(q, q->guard.failedNames, Lowered(name), now);
  const long byAddress = Fail(q, q->guard.failedAddresses, address, now);
  // Read after Fail has made the entry, so the index operator finds it here. An empty name has no
  // entry and is reported as 0.
  const long count = name.empty() ? 0 : q->guard.failedNames[Lowered(name)].count;
  TSL_LogWrite(q->log, 1, "Failed login for %s from %s (%ld in a row); its next answer waits %ld ms", name,
               address.empty() ? std::string("an agent endpoint") : address, count, std::max(byName, byAddress));
}

// Both entries are dropped, so the next failure starts again at a count of one and the shortest
// delay.
void TQOR_LoginSucceeded(HTQOR q, const TQOR_SESSION* s, const std::string& name) {
  if (q == nullptr || s == nullptr) return;
  q->guard.failedNames.erase(Lowered(name));
  q->guard.failedAddresses.erase(tqor::Text(s->guard.address, sizeof s->guard.address));
}

void TQOR_HoldSession(HTQOR q, TQOR_SESSION* s, int64_t untilMs) {
  if (q == nullptr || s == nullptr) return;
  // A nonzero holdUntilMs means that the session is in the held list, so it is added only on the
  // first call and a later one just changes the time. For the same reason the stored time is at
  // least 1, as 0 would read as not held.
  if (s->guard.holdUntilMs == 0) q->guard.held.push_back(s);
  s->guard.holdUntilMs = std::max<int64_t>(untilMs, 1);
}

bool TQOR_SessionHeld(const TQOR_SESSION* s) { return s != nullptr && s->guard.holdUntilMs != 0; }

void TQOR_ReleaseHeldSessions(HTQOR q) {
  if (q == nullptr || q->guard.held.empty()) return;
  const int64_t now = TQOR_NowMs();
  auto& held = q->guard.held;
  for (auto it = held.begin(); it != held.end();) {
    TQOR_SESSION* s = *it;
    if (s->guard.holdUntilMs > now) {
      ++it;
      continue;
    }
    // The mark and the list entry go together, which lets the session be held anew later. Only a
    // slot still in use is marked ready.
    s->guard.holdUntilMs = 0;
    it = held.erase(it);
    if (s->inUse) tqor::MarkReady(q, s);
  }
}

// ---- drop lines ----

void TQOR_LogDrop(HTQOR q, const std::string& source, const std::string& text) {
  if (q == nullptr) return;
  const int64_t now = TQOR_NowMs();
  auto& drops = q->guard.drops;
  // A new source beyond 1024 first writes out and empties the whole table. This happens before the
  // reference below is taken, because the flush erases the entries.
  if (drops.size() >= kMaxDropSources && drops.find(source) == drops.end()) TQOR_FlushDropLog(q, true);
  TQOR_GUARD_STATE::Drops& d = drops[source];
  // The first drop of a source is logged at once, and later ones within the second are only
  // counted. With drops at 0, 100, 200 and 1200 ms, the first is logged, two are counted, and the
  // last writes "2 more" followed by its own line.
  if (d.windowMs == 0 || now - d.windowMs >= kDropWindowMs) {
    if (d.count > 0) TSL_LogWrite(q->log, 1, "%ld more of %s in the last second; the last: %s", d.count, source, d.last);
    d.count = 0;
    d.windowMs = now;
    TSL_LogWrite(q->log, 1, "%s", text);
    return;
  }
  ++d.count;
  d.last = text;
}

// Writes the counts of sources that have fallen silent, for which no further drop would trigger
// the line. Without all it does its work at most once a second and leaves open windows alone; with
// all it empties the table. An erased source starts over, so its next drop is logged immediately.
void TQOR_FlushDropLog(HTQOR q, bool all) {
  if (q == nullptr || q->guard.drops.empty()) return;
  const int64_t now = TQOR_NowMs();
  if (!all && now - q->guard.dropsFlushedMs < kDropWindowMs) return;
  q->guard.dropsFlushedMs = now;
  auto& drops = q->guard.drops;
  for (auto it = drops.begin(); it != drops.end();) {
    TQOR_GUARD_STATE::Drops& d = it->second;
    if (!all && now - d.windowMs < kDropWindowMs) {
      ++it;
      continue;
    }
    if (d.count > 0)
      TSL_LogWrite(q->log, 1, "%ld more of %s in the last second; the last: %s", d.count, it->first, d.last);
    it = drops.erase(it);
  }
}

// ---- reliable UDP on the enumeration listeners ----

struct TQOR_RUDP_SERVICE {
  // The handle for which the receiver in the same slot was made, which shows when a listener has
  // been replaced.
  HTIPC handle[TQOR_MAX_LISTENERS] = {};
  TRELIABLEUDP_RECEIVER* receiver[TQOR_MAX_LISTENERS] = {};
  ~TQOR_RUDP_SERVICE() {
    for (auto* r : receiver) TRELIABLEUDP_receiverDestroy(r);
  }
};

// Defined here because delete needs the complete type to run the destructor.
void TQOR_RUDP_SERVICE_DELETER::operator()(TQOR_RUDP_SERVICE* p) const { delete p; }

// Receivers are made on first use. The service keeps ownership, and the returned pointer is valid
// only until the listener in that slot changes its handle. Null means a bad slot, an unused
// listener or a failed allocation.
TRELIABLEUDP_RECEIVER* TQOR_DatagramReceiver(HTQOR q, long slot) {
  if (q == nullptr || slot < 0 || slot >= TQOR_MAX_LISTENERS || static_cast<size_t>(slot) >= q->listeners.size())
    return nullptr;
  const TQOR_LISTENER& l = q->listeners[static_cast<size_t>(slot)];
  if (!l.inUse || l.ipc == nullptr) return nullptr;
  if (!q->guard.rudp) q->guard.rudp.reset(new (std::nothrow) TQOR_RUDP_SERVICE);
  if (!q->guard.rudp) return nullptr;
  TQOR_RUDP_SERVICE& r = *q->guard.rudp;
  if (r.handle[slot] != l.ipc) {
    TRELIABLEUDP_receiverDestroy(r.receiver[slot]);
    r.receiver[slot] = TRELIABLEUDP_receiverCreate(l.ipc, q->guard.settings.rudpPerSender,
                                                   q->guard.settings.rudpTransfers, 5, 1000);
    // After a failed creation the handle stays null, which never equals a listener's handle, so
    // the next call tries again.
    r.handle[slot] = r.receiver[slot] != nullptr ? l.ipc : nullptr;
  }
  return r.receiver[slot];
}

// True when no held session, drop entry or unfinished transfer is waiting for time to pass. Drop
// entries with a count of zero also prevent it, until TQOR_FlushDropLog erases them.
bool TQOR_GuardQuiet(HTQOR q) {
  if (q == nullptr) return false;
  if (!q->guard.held.empty() || !q->guard.drops.empty()) return false;
  if (!q->guard.rudp) return true;
  for (long i = 0; i < TQOR_MAX_LISTENERS; ++i)
    if (!TRELIABLEUDP_receiverEmpty(q->guard.rudp->receiver[i])) return false;
  return true;
}

void TQOR_TickDatagramReceivers(HTQOR q) {
  if (q == nullptr || !q->guard.rudp) return;
  for (long i = 0; i < TQOR_MAX_LISTENERS; ++i) {
    TRELIABLEUDP_RECEIVER* r = q->guard.rudp->receiver[i];
    if (r == nullptr) continue;
    // The receiver reports the peers whose transfers ran out of time. Their lines go through
    // TQOR_LogDrop, so a peer with many failing transfers does not flood the log.
    std::vector<std::string> expired;
    TRELIABLEUDP_receiverTick(r, &expired);
    for (const auto& peer : expired)
      TQOR_LogDrop(q, "reliable-UDP transfers from " + tqor::Field(peer, 4, ","),
                   "Reliable-UDP transfer from " + peer + " did not complete within its deadline; given up");
  }
}
