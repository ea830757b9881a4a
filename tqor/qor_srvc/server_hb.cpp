// Heartbeats between QORs: the two partner lists, their file, the periodic steps, the
// received words and the sends.
#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "qorfiles/settings.h"
#include "server_hb_util.h"
#include "tqor/server_state.h"
#include "tsl/clock.h"
#include "tsl/status.h"

namespace tqor::hb {

// The clock is cut to 32 bits because the partner records keep their times as int32_t; the margin
// functions below widen them again before adding intervals.
int32_t Now() { return static_cast<int32_t>(TSL_ClockNow()); }

// Reads at most size bytes, so a fixed-size field without a terminator is handled too; a null
// pointer gives an empty string.
std::string Bounded(const char* s, size_t size) { return s ? std::string(s, strnlen(s, size)) : std::string(); }

// Splits the first size bytes of text at any of the delimiter characters. Runs of delimiters count
// as one, so no returned word is empty, and a word that crosses the size limit is returned cut
// off.
std::vector<std::string> Words(const char* text, size_t size, const char* delims) {
  std::vector<std::string> out;
  const std::string t = Bounded(text, size);
  size_t p = 0;
  while (p < t.size()) {
    p = t.find_first_not_of(delims, p);
    if (p == std::string::npos) break;
    const size_t e = std::min(t.find_first_of(delims, p), t.size());
    out.push_back(t.substr(p, e - p));
    p = e;
  }
  return out;
}

// Accepts a decimal number only if it fills the string up to its end and fits in 32 bits, so
// callers may cast the result to int32_t. "12x" and "" fail, and *out is left untouched on
// failure.
bool ParseLong(const std::string& s, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = v;
  return true;
}

// Returns field n of a comma-separated connect string, counted from 1 and trimmed of blanks and
// tabs. Empty fields are counted: in "SOCKET,DGRAM,PEER,hostA,5000" field 4 is "hostA" and field 5
// is "5000". A field that is absent gives the same empty string as an empty one.
std::string ConnectField(const std::string& cs, int n) {
  int i = 0;
  size_t p = 0;
  // The test is <= so that a trailing comma still yields a last, empty field: for "a," the second
  // pass starts at p = 2, which equals the size.
  while (p <= cs.size()) {
    size_t e = cs.find(',', p);
    if (e == std::string::npos) e = cs.size();
    if (++i == n) {
      std::string f = cs.substr(p, e - p);
      while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.erase(f.begin());
      while (!f.empty() && (f.back() == ' ' || f.back() == '\t')) f.pop_back();
      return f;
    }
    p = e + 1;
  }
  return "";
}

// Takes host and port from fields 4 and 5. On failure *host may already have been overwritten,
// while *port is set only on success.
bool HostAndPort(const std::string& cs, std::string* host, long* port) {
  *host = ConnectField(cs, 4);
  const std::string portText = ConnectField(cs, 5);
  long p = 0;
  // The upper limit is 65534, not 65535, because heartbeats go to port + 1, which must still be a
  // valid port.
  if (host->empty() || !ParseLong(portText, &p) || p < 0 || p > 65534) return false;
  *port = p;
  return true;
}

// The result points into q->qors, so it must not be kept across a change of that table. Null means
// unknown, or known through enumeration alone.
const TQOR_QORENTRY* KnownQor(HTQOR q, long qorId) {
  // A QOR known only from enumeration replies is nobody's partner: anyone can send those.
  for (const auto& e : q->qors)
    if (e.inUse && !e.discovered && e.qorId == qorId) return &e;
  return nullptr;
}

bool SafeText(const std::string& s) {
  return s.find_first_of("\"\\\r\n") == std::string::npos;
}

namespace {

// Resolves to one IPv4 address. Dotted addresses are converted directly; anything else goes
// through a name lookup, which can block, and its first result is taken. An empty host and "0"
// name no particular machine and are refused.
bool ToAddress(const std::string& host, in_addr* out) {
  if (host.empty() || host == "0") return false;
  if (inet_pton(AF_INET, host.c_str(), out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return false;
  *out = reinterpret_cast<const sockaddr_in*>(res->ai_addr)->sin_addr;
  freeaddrinfo(res);
  return true;
}

}  // namespace

// Compares resolved addresses rather than text, so a host name and its dotted address match. If
// either side cannot be resolved the answer is false, even for two identical strings.
bool SameHost(const std::string& a, const std::string& b) {
  in_addr x{}, y{};
  if (!ToAddress(a, &x) || !ToAddress(b, &y)) return false;
  return x.s_addr == y.s_addr;
}

// Every value other than TQOR_HB_MONITORLIST selects the beat list, so a list number from outside
// has to pass ValidList first.
std::vector<TQOR_HBPARTNER>& List(HTQOR q, long list) {
  return list == TQOR_HB_MONITORLIST ? q->monitorList : q->beatList;
}

}  // namespace tqor::hb

using namespace tqor::hb;

namespace {

// These words open each datagram. The TQOR_HBOn... handlers do not compare the first word
// themselves, so their caller must already have picked the handler that fits it.
constexpr const char* kSubscribe = "TQOR_HB_SUBSCRIBE";
constexpr const char* kReady = "TQOR_HB_READY";
constexpr const char* kPulse = "TQOR_HB_PULSE";
constexpr const char* kUnsubscribe = "TQOR_HB_UNSUBSCRIBE";
// The longest heartbeat text read: the largest buffer that is sent.
constexpr size_t kMaxText = 256;
constexpr const char* kBlanks = " \t";

bool ValidList(long list) { return list == TQOR_HB_BEATLIST || list == TQOR_HB_MONITORLIST; }

// Seconds left before a pulse is overdue; negative means overdue. With lastPulse 1000,
// pulseInterval 30 and timeOut 10, the margin is 0 at 1040 and -5 at 1045. The first operand is
// 64-bit, so large intervals cannot overflow the sum.
int64_t PulseMargin(const TQOR_HBPARTNER& p, int32_t now) {
  return int64_t{p.lastPulse} + p.pulseInterval + p.timeOut - now;
}
// The same calculation for the subscription itself: it runs out once resubscribeInterval plus
// timeOut have passed since it was last renewed.
int64_t ExpiryMargin(const TQOR_HBPARTNER& p, int32_t now) {
  return int64_t{p.renewed} + p.resubscribeInterval + p.timeOut - now;
}

// Heartbeats are addressed to the port after the one in the connect string: port 5000 there gives
// 5001 here. An unusable connect string gives "", which SendTries treats as a failed send.
std::string Destination(const TQOR_HBPARTNER& p) {
  std::string host;
  long port = 0;
  if (!HostAndPort(Bounded(p.connect, sizeof p.connect), &host, &port)) return "";
  return "SOCKET,DGRAM,PEER," + host + "," + std::to_string(port + 1);
}

// Repeats the send without a pause until one attempt succeeds. The texts go out as datagrams, so
// success means the text was written, not that the partner received it; the READY reply has to
// show that.
long SendTries(HTQOR q, const std::string& text, long bufferLength, const std::string& dest, int tries) {
  if (dest.empty()) return -1;
  long rc = -1;
  for (int i = 0; i < tries; ++i) {
    rc = TQOR_HBSendText(q, text.c_str(), bufferLength, dest.c_str());
    if (rc > 0) return rc;
  }
  return rc > 0 ? rc : -1;
}

// ---- events ----

std::string Duration(int32_t from, int32_t now, const char* lead) {
  long d = 0, h = 0, m = 0, s = 0;
  TQORMON_splitDuration(static_cast<long>(now) - from, &d, &h, &m, &s);
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s %ld day(s) %ld hour(s), %ld minute(s), %ld second(s)", lead, d, h, m, s);
  return buf;
}

// Callers change the partner's state before calling this, so a failed alert is merely logged and
// does not undo the transition. The transitions below pass type 2 when a condition begins and type
// 3 with the same event id when it ends.
void Raise(HTQOR q, const TQOR_HBPARTNER& p, long type, const char* eventId, const std::string& text) {
  const std::string name = Bounded(p.name, sizeof p.name);
  const std::string object = name + ".NUV";
  TSL_LogWrite(q->log, 2, "Heartbeat event %s (%ld) for %s: %s", eventId, type, name, text);
  if (TQOR_NotifyAlerter(q, object.c_str(), type, 0, eventId, nullptr, text.c_str(), nullptr, 0, nullptr) != 0)
    TSL_LogWrite(q->log, 1, "Could not raise heartbeat event %s for %s.", eventId, name);
}

std::string StatusLine(const TQOR_HBPARTNER& p, const char* state) {
  return "Server " + Bounded(p.name, sizeof p.name) + "'s status: " + state;
}

// Reached when a whole ping round has failed. downSince is left alone, so the outage reported
// later by ToNormal is still counted from the moment ToZelkoDown stored.
void ToServerDown(HTQOR q, TQOR_HBPARTNER& p) {
  const int32_t now = Now();
  p.pendingSince = 0;
  p.state = TQOR_HB_SERVER_DOWN;
  p.changed = now;
  Raise(q, p, 2, "SERVER_DOWN", StatusLine(p, "SERVER DOWN") + " ");
}

// Ends the SERVER_DOWN event but does not make the partner NORMAL: it must first answer a
// subscription. Setting changed restarts the wait that ServeBeat applies before it sends one.
void ServerDownToZelkoDown(HTQOR q, TQOR_HBPARTNER& p) {
  const int32_t now = Now();
  p.pendingSince = 0;
  p.state = TQOR_HB_ZELKO_DOWN;
  p.changed = now;
  Raise(q, p, 3, "SERVER_DOWN", StatusLine(p, "ZELKO DOWN") + " ");
}

void ToZelkoDown(HTQOR q, TQOR_HBPARTNER& p) {
  const int32_t now = Now();
  std::string suffix;
  // An upSince of 0 means the time is unknown, so no duration is reported. The same holds for
  // downSince in ToNormal.
  if (p.upSince != 0 && p.upSince != now) suffix = Duration(p.upSince, now, ", had been ONLINE for");
  p.pendingSince = 0;
  p.state = TQOR_HB_ZELKO_DOWN;
  p.changed = p.downSince = now;
  Raise(q, p, 2, "ZELKO_DOWN", StatusLine(p, "ZELKO DOWN") + "  " + suffix);
}

void ToNormal(HTQOR q, TQOR_HBPARTNER& p) {
  const int32_t now = Now();
  std::string suffix;
  // The duration is built first, while the record still describes the outage; the lines below
  // start a new period of being up.
  if (p.downSince != 0 && p.downSince != now) suffix = Duration(p.downSince, now, ", was DOWN for");
  p.pendingSince = 0;
  p.renewed = p.lastPulse = now;
  p.retries = 0;
  // Clearing the stamp uses it up, so a repeated READY with the same stamp no longer counts as a
  // match.
  p.stamp = 0;
  p.state = TQOR_HB_NORMAL;
  p.changed = p.upSince = now;
  // The partner answered, so its host is up: a ping round still running is moot.
  TQOR_HBClosePing(&p);
  p.pingTries = 0;
  Raise(q, p, 3, "ZELKO_DOWN", StatusLine(p, "NORMAL") + "  " + suffix);
}

// ---- the steps ----

void ServeMonitor(HTQOR q, TQOR_HBPARTNER& p) {
  // Partners in a down state are skipped. They get no pulses until a new SUBSCRIBE replaces their
  // record with a NORMAL one.
  if (p.state != TQOR_HB_UNKNOWN && p.state != TQOR_HB_NORMAL) return;
  const int32_t now = Now();
  // An expired partner stays on the list but is marked down. TQOR_HBOnSubscribe may later drop it
  // when a full list needs room.
  if (ExpiryMargin(p, now) < 0) {
    p.state = TQOR_HB_ZELKO_DOWN;
    p.changed = p.downSince = now;
    TSL_LogWrite(q->log, 2, "Heartbeat subscription of %s expired.", Bounded(p.name, sizeof p.name));
    return;
  }
  // A record carrying this QOR's own id gets no pulses.
  if (static_cast<uint32_t>(p.qorId) == q->qorId) return;
  TQOR_HBSendPulse(q, &p);
}

// The second argument is 0 for a new round; ServeBeat passes 1 to go on with the round already
// running.
void NewPingRound(HTQOR q, TQOR_HBPARTNER& p) { StartAsyncPingByAddress(q, 0, &p); }

// A pending subscription that waited long enough: false when the partner went down.
bool PendingRunOut(HTQOR q, TQOR_HBPARTNER& p) {
  p.pendingSince = 0;
  // The first subscription sets retries to 10, and each wait that runs out uses one up and allows
  // another send. That makes 11 sends in all; when the wait after the last one ends, retries is 0
  // and the partner goes down.
  if (p.retries == 0) {
    ToZelkoDown(q, p);
    NewPingRound(q, p);
    return false;
  }
  --p.retries;
  return true;
}

// One step for a partner this QOR watches. Ping results are handled first, and subscriptions are
// sent only when no ping is outstanding. The time stored in pendingSince carries a wait from one
// call to the next, so the step does not sleep here.
void ServeBeat(HTQOR q, TQOR_HBPARTNER& p) {
  const int32_t now = Now();
  // While the server is down only pings are used. A result of 0 means its host is back; a positive
  // one carries on the round; after a quiet period of at least 30 seconds a new round starts.
  if (p.state == TQOR_HB_SERVER_DOWN) {
    const int r = CompleteAsyncPing(q, &p);
    if (r > 0) {
      StartAsyncPingByAddress(q, 1, &p);
    } else if (r == 0) {
      ServerDownToZelkoDown(q, p);
    } else if (r == TQOR_PING_NONE) {
      if (now - p.changed > std::max<int32_t>(p.timeOut, 30)) {
        p.changed = now;
        NewPingRound(q, p);
      }
    }
    return;
  }
  // A healthy partner needs nothing: its pulses are on time and its subscription still holds.
  if (p.state == TQOR_HB_NORMAL && PulseMargin(p, now) >= 0 && ExpiryMargin(p, now) >= 0) return;
  const int r = CompleteAsyncPing(q, &p);
  if (r == TQOR_PING_ROUND_FAILED) {
    ToServerDown(q, p);
    return;
  }
  if (r > 0) {
    StartAsyncPingByAddress(q, 1, &p);
    return;
  }
  // Subscriptions wait until TQOR_PING_NONE shows that no ping is left to deal with.
  if (r != TQOR_PING_NONE) return;
  const int32_t waited = p.pendingSince != 0 ? now - p.pendingSince : 0;
  switch (p.state) {
    case TQOR_HB_UNKNOWN:
      if (p.pendingSince != 0) {
        // An unconfirmed partner is asked again after 16 seconds, so with 11 sends it takes at
        // least 176 seconds of silence before it is declared down.
        if (waited < 16) return;
        if (!PendingRunOut(q, p)) return;
      } else {
        p.retries = 10;
      }
      // Forced, because the partner has not confirmed a subscription yet and the age of renewed
      // must not hold it back.
      TQOR_HBSendSubscribe(q, &p, 1, 20);
      // The clock is read again, since the send may have taken up to 20 tries. If the send failed,
      // the partner is already ZELKO_DOWN, and this time leads that case to a ping round.
      p.pendingSince = Now();
      break;
    case TQOR_HB_NORMAL:
      if (p.pendingSince != 0) {
        // Waits for the longer of timeOut and 15 seconds: with timeOut 10 the next try comes at 16
        // seconds, with timeOut 60 at 61.
        if (waited <= std::max<int32_t>(p.timeOut, 15)) return;
        if (!PendingRunOut(q, p)) return;
      } else {
        p.retries = 10;
      }
      // Not forced: if pulses are late but the subscription is younger than resubscribeInterval,
      // nothing is sent. The wait and the countdown of retries run all the same, which gives late
      // pulses time to arrive.
      TQOR_HBSendSubscribe(q, &p, 0, 20);
      p.pendingSince = Now();
      break;
    case TQOR_HB_ZELKO_DOWN:
      // One unanswered subscription is enough here. The ping round then decides whether the state
      // becomes SERVER_DOWN.
      if (p.pendingSince != 0) {
        if (waited <= std::max<int32_t>(p.timeOut, 15)) return;
        p.pendingSince = 0;
        NewPingRound(q, p);
        return;
      }
      // Spaces out attempts to reach a partner that is down. TQOR_HBSendSubscribe sets changed, so
      // each attempt starts this wait again.
      if (now - p.changed <= std::max<int32_t>(p.timeOut, 30)) return;
      p.retries = 0;
      TQOR_HBSendSubscribe(q, &p, 1, 20);
      p.pendingSince = Now();
      break;
    default:
      break;
  }
}

// Serves one partner per call and remembers the place in *pos, so a slow send delays a single step
// and not a pass over the whole list. With three partners the positions go 0, 1, 2, 0.
int Step(HTQOR q, long list, long* pos, void (*serve)(HTQOR, TQOR_HBPARTNER&)) {
  auto& l = List(q, list);
  const long n = TQOR_HBCountPartners(q, list);
  if (n <= 0) return 0;
  // The list may have become shorter since the last call, so the remembered position is checked
  // before it is used as an index.
  if (*pos >= n || *pos < 0) *pos = 0;
  serve(q, l[static_cast<size_t>(*pos)]);
  *pos += 1;
  if (*pos >= n) *pos = 0;
  return 0;
}

// ---- senders of received datagrams ----

std::vector<std::string> ListenerSenders(HTQOR q) {
  std::vector<std::string> out;
  for (const auto& l : q->listeners) {
    if (!l.inUse || l.kind != TQOR_LISTENER_ENUM || l.ipc == nullptr) continue;
    char buf[256] = {};
    if (TIPC_GetAddress(l.ipc, TIPC_PEER, buf, sizeof buf) != 0) continue;
    const std::string host = ConnectField(Bounded(buf, sizeof buf), 4);
    if (!host.empty()) out.push_back(host);
  }
  return out;
}

// An unknown sender is refused, as is one whose address cannot be resolved.
bool FromHost(const char* senderHost, const std::string& expectedHost) {
  return senderHost != nullptr && SameHost(Bounded(senderHost, 128), expectedHost);
}

template <class F>
int WithListenerSender(HTQOR q, F handler) {
  // The text-only handlers do not know which listener received the datagram, so each candidate is
  // tried until the handler accepts one. A candidate from the wrong host is refused before any
  // partner record changes. Without candidates the handler runs with null and refuses the text at
  // its host check.
  const std::vector<std::string> senders = ListenerSenders(q);
  if (senders.empty()) return handler(nullptr);
  int rc = -1;
  for (const auto& s : senders) {
    rc = handler(s.c_str());
    if (rc >= 0) break;
  }
  return rc;
}

void LogRefused(HTQOR q, const char* word, long id, const char* sender, const char* why) {
  TSL_LogWrite(q->log, 2, "%s of QOR id %ld from %s ignored: %s", word, id, sender ? sender : "an unknown sender", why);
}

}  // namespace

// ---- records ----

void TQOR_HBInitPartner(TQOR_HBPARTNER* p, const TQOR_HBVALUES& v) {
  if (p == nullptr) return;
  // The old ping has to be closed before the record is overwritten, or its socket would be lost.
  // The strings in v must not point into *p, because the reset empties those fields before they
  // are copied.
  TQOR_HBClosePing(p);
  const int32_t now = Now();
  *p = TQOR_HBPARTNER{};
  p->inUse = 1;
  p->qorId = static_cast<int32_t>(v.qorId);
  TQOR_CopyField(p->name, sizeof p->name, v.name);
  TQOR_CopyField(p->connect, sizeof p->connect, v.connect);
  TQOR_CopyField(p->domain, sizeof p->domain, v.domain);
  p->kind = static_cast<int32_t>(v.kind);
  p->state = static_cast<int32_t>(v.state);
  // Zero is kept for upSince and downSince, where it means unknown. For lastPulse, renewed and
  // changed below, zero is replaced by the current time, so that a new record is not overdue at
  // once.
  p->upSince = static_cast<int32_t>(v.upSince);
  p->downSince = static_cast<int32_t>(v.downSince);
  p->pulseInterval = static_cast<int32_t>(v.pulseInterval < 1 ? TQOR_HB_DEFAULT_PULSE : v.pulseInterval);
  p->timeOut = static_cast<int32_t>(v.timeOut < 1 ? TQOR_HB_DEFAULT_TIMEOUT : v.timeOut);
  p->resubscribeInterval =
      static_cast<int32_t>(v.resubscribeInterval < 1 ? TQOR_HB_DEFAULT_RESUBSCRIBE : v.resubscribeInterval);
  p->lastPulse = v.lastPulse != 0 ? static_cast<int32_t>(v.lastPulse) : now;
  p->renewed = v.renewed != 0 ? static_cast<int32_t>(v.renewed) : now;
  p->changed = v.changed != 0 ? static_cast<int32_t>(v.changed) : now;
}

// Used records lie together at the front of the list, so counting stops at the first free slot.
// Adding and removing must keep it that way, or the records behind a gap would vanish from every
// search.
long TQOR_HBCountPartners(HTQOR q, long list) {
  if (q == nullptr || !ValidList(list)) return 0;
  long n = 0;
  for (const auto& p : List(q, list)) {
    if (!p.inUse) break;
    ++n;
  }
  return n;
}

// The pointer goes stale when a later add enlarges the list, and it may point to a different
// partner after a removal.
TQOR_HBPARTNER* TQOR_HBFindPartner(HTQOR q, long list, long qorId) {
  if (q == nullptr || !ValidList(list)) return nullptr;
  auto& l = List(q, list);
  const long n = TQOR_HBCountPartners(q, list);
  for (long i = 0; i < n; ++i)
    if (l[static_cast<size_t>(i)].qorId == qorId) return &l[static_cast<size_t>(i)];
  return nullptr;
}

// Adds a partner, or replaces the record with the same id in place, and returns its index or -1. A
// missing name, domain or connect string is filled in from the known QORs. The caller must set
// kind to match the list, because the monitor file stores kind and loading chooses the list by it.
int TQOR_HBAddPartner(HTQOR q, long list, long qorId, const TQOR_HBVALUES& given) {
  if (q == nullptr || !ValidList(list) || qorId < 0 || qorId > INT32_MAX) return -1;
  TQOR_HBVALUES v = given;
  v.qorId = qorId;
  // Local copies keep the strings alive and apart from the record, which TQOR_HBInitPartner clears
  // before copying.
  std::string name = v.name ? v.name : "", domain = v.domain ? v.domain : "", cs = v.connect ? v.connect : "";
  if (name.empty() || domain.empty() || cs.empty()) {
    const TQOR_QORENTRY* e = KnownQor(q, qorId);
    if (e == nullptr || e->connectString[0] == '\0') return -1;
    if (name.empty()) name = Bounded(e->qorName, sizeof e->qorName);
    if (domain.empty()) domain = Bounded(e->domainName, sizeof e->domainName);
    if (cs.empty()) cs = Bounded(e->connectString, sizeof e->connectString);
  }
  // Every record must survive a rewrite of the monitor file.
  if (!SafeText(name) || !SafeText(domain) || !SafeText(cs)) return -1;
  std::string host;
  long port = 0;
  // Host and port must be complete within the first 63 characters; an address whose port lies
  // beyond that is refused.
  if (!HostAndPort(cs.substr(0, 63), &host, &port)) return -1;
  v.name = name.c_str();
  v.domain = domain.c_str();
  v.connect = cs.c_str();
  auto& l = List(q, list);
  if (TQOR_HBPARTNER* p = TQOR_HBFindPartner(q, list, qorId)) {
    TQOR_HBInitPartner(p, v);
    return static_cast<int>(p - l.data());
  }
  const long n = TQOR_HBCountPartners(q, list);
  if (static_cast<size_t>(n) >= l.size()) {
    try {
      // Growing moves the records, which invalidates pointers from TQOR_HBFindPartner. If memory
      // runs out, the add fails and the existing partners stay.
      l.resize(l.size() + TQOR_TABLE_STEP);
    } catch (...) {
      return -1;
    }
  }
  TQOR_HBInitPartner(&l[static_cast<size_t>(n)], v);
  return static_cast<int>(n);
}

// Returns the number of partners left, so 0 is a success that emptied the list; -1 means the id
// was not found.
int TQOR_HBRemovePartner(HTQOR q, long list, long qorId) {
  if (q == nullptr || !ValidList(list)) return -1;
  auto& l = List(q, list);
  const long n = TQOR_HBCountPartners(q, list);
  long i = 0;
  while (i < n && l[static_cast<size_t>(i)].qorId != qorId) ++i;
  if (i == n) return -1;
  TQOR_HBClosePing(&l[static_cast<size_t>(i)]);
  // Closes the gap and keeps the order. With n = 4 and i = 1, record 2 moves to slot 1 and record
  // 3 to slot 2, and slot 3 is then cleared.
  for (long k = i; k + 1 < n; ++k) l[static_cast<size_t>(k)] = l[static_cast<size_t>(k + 1)];
  // The last record moved down with its socket; the freed slot must not close it again.
  l[static_cast<size_t>(n - 1)] = TQOR_HBPARTNER{};
  return static_cast<int>(n - 1);
}

// ---- switch, file ----

void TQOR_HBStart(HTQOR q) {
  if (q != nullptr) q->heartbeat = 1;
}
// The partners stay on both lists; only their pings are dropped.
void TQOR_HBStop(HTQOR q) {
  if (q == nullptr) return;
  q->heartbeat = 0;
  // No step runs while the service is off: outstanding pings are given up.
  for (auto* l : {&q->beatList, &q->monitorList}) {
    for (auto& p : *l) {
      TQOR_HBClosePing(&p);
      p.pingSent = 0;
      p.pingTries = 0;
    }
  }
}
// Returns 0 for a null handle too, so the receiving functions use it as their null check as well.
int TQOR_HBIsReady(HTQOR q) { return q != nullptr ? q->heartbeat : 0; }

// Reads the limits, then fills both lists from the monitor file. An entry that cannot be added is
// logged and skipped, and the result is still 0.
int TQOR_HBLoadPartners(HTQOR q) {
  if (q == nullptr) return -1;
  const int32_t capDefault = static_cast<int32_t>(TQOR_HB_DEFAULT_MAX_MONITOR);
  const int32_t pingDefault = static_cast<int32_t>(TQOR_HB_DEFAULT_PING_TIMEOUT_MS);
  int32_t v = capDefault;
  // A value of zero or less falls back to the default. If there is no configuration or the read
  // fails, the value already in q->hb stays in force.
  if (q->cfg != nullptr && tqor::ReadLongSetting(q->cfg, "QOR_INFO", "MaxMonitorQors", &capDefault, &v) == 0)
    q->hb.maxMonitorQors = v > 0 ? v : capDefault;
  v = pingDefault;
  if (q->cfg != nullptr && tqor::ReadLongSetting(q->cfg, "QOR_INFO", "PingTimeoutMS", &pingDefault, &v) == 0)
    q->hb.pingTimeoutMs = v > 0 ? v : pingDefault;
  TSL_LogWrite(q->log, 2, "MaxMonitorQors = %ld", q->hb.maxMonitorQors);
  TSL_LogWrite(q->log, 2, "PingTimeoutMS = %ld", q->hb.pingTimeoutMs);
  if (q->monitorData == nullptr) return -1;
  TVECTOR* entries = TQORMON_getList(q->monitorData);
  if (entries == nullptr) return -1;
  const int32_t now = Now();
  TVECTORITER* it = TVECTOR_begin(entries);
  TVECTORITER* end = TVECTOR_end(entries);
  for (; it != nullptr && end != nullptr && !it->equals(it, end); it->next(it)) {
    const auto* e = static_cast<const TQORMONENTRY*>(it->get(it));
    const long id = TQORMON_getId(e);
    // This QOR's own entry is skipped, so it does not become its own partner.
    if (e == nullptr || static_cast<uint32_t>(id) == q->qorId) continue;
    TQOR_HBVALUES rec;
    rec.name = TQORMON_getName(e);
    rec.domain = TQORMON_getDomain(e);
    rec.connect = TQORMON_getConnectString(e);
    rec.kind = TQORMON_getMode(e);
    rec.pulseInterval = TQORMON_getPulseInterval(e);
    rec.timeOut = TQORMON_getTimeOut(e);
    rec.resubscribeInterval = TQORMON_getResubscribeInterval(e);
    rec.upSince = TQORMON_getUpSince(e);
    rec.downSince = TQORMON_getDownSince(e);
    // The saved state may be out of date, so a partner starts as UNKNOWN and has to be confirmed
    // by a new subscription.
    rec.state = TQOR_HB_UNKNOWN;
    rec.changed = now;
    // A partner may watch this QOR and be watched by it at once; its two lines keep it
    // on both lists.
    if (rec.kind == TQOR_HB_MONITORLIST) {
      // An id already on the list is replaced in place and needs no room, so the limit applies
      // just to new ones. The beat list has no such limit.
      if (TQOR_HBFindPartner(q, TQOR_HB_MONITORLIST, id) == nullptr &&
          TQOR_HBCountPartners(q, TQOR_HB_MONITORLIST) >= q->hb.maxMonitorQors) {
        TSL_LogWrite(q->log, 1, "Monitor list full (%ld); QOR id %ld of the monitor file is left out.",
                     q->hb.maxMonitorQors, id);
        continue;
      }
    } else if (rec.kind != TQOR_HB_BEATLIST) {
      continue;
    }
    if (TQOR_HBAddPartner(q, rec.kind, id, rec) < 0)
      TSL_LogWrite(q->log, 1, "Heartbeat partner %ld of the monitor file could not be added.", id);
  }
  if (it != nullptr) it->destroy(it);
  if (end != nullptr) end->destroy(end);
  TVECTOR_destroy(entries);
  return 0;
}

// Writes both lists to the monitor file. With bit 2 of flags set, monitor partners whose
// subscription has run out are left out; with flags 0 they are kept.
int TQOR_HBSavePartners(HTQOR q, long flags) {
  if (q == nullptr || q->monitorData == nullptr) return -1;
  const int32_t now = Now();
  TVECTOR* entries = TVECTOR_create(
      static_cast<unsigned long>(TQOR_HBCountPartners(q, 1) + TQOR_HBCountPartners(q, 2) + 1),
      [](const void* e) -> void* { return TQORMON_dupEntry(static_cast<const TQORMONENTRY*>(e)); },
      [](void* e) { TQORMON_destroyEntry(static_cast<TQORMONENTRY*>(e)); });
  if (entries == nullptr) return -1;
  bool ok = true;
  for (long list : {TQOR_HB_MONITORLIST, TQOR_HB_BEATLIST}) {
    const long n = TQOR_HBCountPartners(q, list);
    for (long i = 0; i < n && ok; ++i) {
      const TQOR_HBPARTNER& p = List(q, list)[static_cast<size_t>(i)];
      if (list == TQOR_HB_MONITORLIST && (flags & 2) != 0 && ExpiryMargin(p, now) < 0) continue;
      TQORMONENTRY* e = TQORMON_createEntry(
          p.qorId, Bounded(p.name, sizeof p.name).c_str(), Bounded(p.domain, sizeof p.domain).c_str(),
          Bounded(p.connect, sizeof p.connect).c_str(), p.kind, p.pulseInterval, p.timeOut, p.resubscribeInterval,
          p.state, p.upSince, p.downSince);
      // One failure ends both loops and skips the rewrite, so an incomplete list does not replace
      // the existing file.
      ok = e != nullptr && TVECTOR_pushBack(entries, e) == 1;
      // The vector was created with a copy function and keeps its own duplicate, so the entry
      // built here is released in each pass.
      TQORMON_destroyEntry(e);
    }
  }
  // The file is replaced whole by a synced temporary: a crash leaves the old or the new one.
  const int rc = ok ? TQORMON_rewrite(q->monitorData, entries) : -1;
  TVECTOR_destroy(entries);
  if (rc != 0) TSL_LogWrite(q->log, 1, "Could not save the heartbeat partners to %s.", Bounded(q->qorMonitorDataPath, 128));
  return rc;
}

// ---- steps ----

int TQOR_HBMonitorStep(HTQOR q) {
  if (q == nullptr) return -1;
  return Step(q, TQOR_HB_MONITORLIST, &q->hb.monitorPos, ServeMonitor);
}

int TQOR_HBBeatStep(HTQOR q) {
  if (q == nullptr) return -1;
  return Step(q, TQOR_HB_BEATLIST, &q->hb.beatPos, ServeBeat);
}

// ---- sends ----

long TQOR_HBSendText(HTQOR q, const char* text, long bufferLength, const char* destination) {
  if (q == nullptr || text == nullptr || destination == nullptr || bufferLength <= 0) return -1;
  std::vector<char> buf(static_cast<size_t>(bufferLength), 0);
  const size_t n = strnlen(text, static_cast<size_t>(bufferLength - 1));
  std::memcpy(buf.data(), text, n);
  // Binding to the heartbeat port gives outgoing texts a fixed source port.
  const std::string own = "SOCKET,DGRAM,PEER,0," + std::to_string(q->heartbeatPort);
  HTIPC h = TIPC_Allocate(own.c_str());
  if (TIPC_IsBadPointer(h)) return -1;
  long rc = -1;
  if (TIPC_Open(h) == 0) {
    if (TIPC_Connect(h, destination, 0) == 0) rc = TIPC_Writemsg(h, buf.data(), bufferLength, 100);
    TIPC_Close(h);
  }
  TIPC_Free(h);
  return rc > 0 ? rc : -1;
}

// Returns 1 when a pulse was sent, 0 when none is due and -1 on failure. For a monitor partner
// lastPulse is the time of the last pulse sent; for a beat partner it is the last sign of life or
// subscription sent.
int TQOR_HBSendPulse(HTQOR q, TQOR_HBPARTNER* p) {
  if (q == nullptr || p == nullptr) return -1;
  const int32_t before = Now();
  if (p->state != TQOR_HB_NORMAL || before - p->lastPulse < p->pulseInterval) return 0;
  char text[64];
  // The longest text has 13 + 1 + 11 + 1 + 32 = 58 characters, so it fits the 64 bytes with its
  // terminator.
  std::snprintf(text, sizeof text, "%s %d %s", kPulse, static_cast<int>(q->qorId), Bounded(q->qorName, 32).c_str());
  if (SendTries(q, text, 64, Destination(*p), 20) > 0) {
    // The time from before the send is stored, so time spent on retries does not stretch the pulse
    // interval.
    p->lastPulse = before;
    return 1;
  }
  const int32_t now = Now();
  p->lastPulse = now;
  // This takes the partner out of ServeMonitor's care, so the failed tries are not repeated at
  // each step.
  p->state = TQOR_HB_SERVER_DOWN;
  p->changed = p->downSince = now;
  TSL_LogWrite(q->log, 1, "Heartbeat pulses to %s cannot be sent.", Bounded(p->name, sizeof p->name));
  return -1;
}

// Returns the stamp on success, -2 when an unforced renewal is not yet due and -1 on failure. Both
// this QOR and the partner must be in the table of known QORs.
int TQOR_HBSendSubscribe(HTQOR q, TQOR_HBPARTNER* p, int forced, int tries) {
  if (q == nullptr || p == nullptr) return -1;
  const TQOR_QORENTRY* self = KnownQor(q, static_cast<long>(q->qorId));
  if (self == nullptr || KnownQor(q, p->qorId) == nullptr) return -1;
  const int32_t now = Now();
  if (!forced && now - p->renewed < p->resubscribeInterval) return -2;
  const int32_t stamp = now;
  char text[256];
  // The order of the words is fixed by TQOR_HBOnSubscribe, which reads the id as word 1, the three
  // intervals as words 5 to 7 and the stamp as word 8, counting from 0.
  std::snprintf(text, sizeof text, "%s %d %s %s %s %d %d %d %d", kSubscribe, static_cast<int>(q->qorId),
                Bounded(self->qorName, 32).c_str(), Bounded(self->domainName, 32).c_str(),
                Bounded(self->connectString, 64).c_str(), static_cast<int>(p->pulseInterval),
                static_cast<int>(p->timeOut), static_cast<int>(p->resubscribeInterval), static_cast<int>(stamp));
  const long rc = SendTries(q, text, 256, Destination(*p), tries);
  if (rc > 0) {
    // The partner's READY must bring this stamp back. lastPulse is set as well, which gives the
    // partner a full interval and timeOut before its pulses count as late.
    p->stamp = stamp;
    p->changed = p->lastPulse = Now();
    return stamp;
  }
  p->state = TQOR_HB_ZELKO_DOWN;
  // With no stamp stored, no READY can match a subscription that was not sent.
  p->stamp = 0;
  p->changed = Now();
  return -1;
}

// The partner is removed whether or not the send succeeds. If the word is lost, the other side
// stops once the subscription runs out there. The return value is the result of the send.
int TQOR_HBSendUnsubscribe(HTQOR q, long qorId) {
  TQOR_HBPARTNER* p = TQOR_HBFindPartner(q, TQOR_HB_BEATLIST, qorId);
  if (p == nullptr) return -1;
  char text[256];
  std::snprintf(text, sizeof text, "%s %d %s", kUnsubscribe, static_cast<int>(q->qorId),
                Bounded(q->qorName, 32).c_str());
  const long rc = SendTries(q, text, 256, Destination(*p), 1);
  TQOR_HBRemovePartner(q, TQOR_HB_BEATLIST, qorId);
  return static_cast<int>(rc);
}

// ---- received words ----

int TQOR_HBOnSubscribe(HTQOR q, const char* text, const char* senderHost) {
  if (!TQOR_HBIsReady(q) || text == nullptr) return -1;
  const std::vector<std::string> w = Words(text, kMaxText, kBlanks);
  if (w.size() < 2 || w[1].empty()) return -1;
  // Eight words are the minimum; the stamp is an optional ninth and counts as 0 when absent.
  if (w.size() < 8) {
    TSL_LogWrite(q->log, 2, "%s with %ld words ignored.", kSubscribe, static_cast<long>(w.size()));
    return -1;
  }
  long id = 0, pulse = 0, timeOut = 0, resub = 0, stamp = 0;
  if (!ParseLong(w[1], &id) || id < 0 || !ParseLong(w[5], &pulse) || !ParseLong(w[6], &timeOut) ||
      !ParseLong(w[7], &resub) || (w.size() > 8 && !ParseLong(w[8], &stamp))) {
    TSL_LogWrite(q->log, 2, "%s with a bad number ignored.", kSubscribe);
    return -1;
  }
  // Only a known QOR may subscribe, and only from its own host; its pulses then go to the
  // address this QOR knows for it, never to one named in the datagram.
  const TQOR_QORENTRY* known = KnownQor(q, id);
  if (known == nullptr) {
    LogRefused(q, kSubscribe, id, senderHost, "not a known QOR");
    return -1;
  }
  const std::string cs = Bounded(known->connectString, sizeof known->connectString);
  std::string host;
  long port = 0;
  if (!HostAndPort(cs, &host, &port)) {
    LogRefused(q, kSubscribe, id, senderHost, "no address known for it");
    return -1;
  }
  if (!FromHost(senderHost, host)) {
    LogRefused(q, kSubscribe, id, senderHost, "sent from another host than the known QOR's");
    return -1;
  }
  if (TQOR_HBFindPartner(q, TQOR_HB_MONITORLIST, id) == nullptr &&
      TQOR_HBCountPartners(q, TQOR_HB_MONITORLIST) >= q->hb.maxMonitorQors) {
    // A partner whose subscription ran out, or that is no longer a known QOR, makes room:
    // what a full list holds never keeps out a QOR that may subscribe.
    const int32_t now = Now();
    // -1 can stand for "none found" because TQOR_HBAddPartner refuses negative ids.
    long stale = -1;
    auto& l = List(q, TQOR_HB_MONITORLIST);
    for (long i = 0; i < TQOR_HBCountPartners(q, TQOR_HB_MONITORLIST) && stale < 0; ++i) {
      const TQOR_HBPARTNER& p = l[static_cast<size_t>(i)];
      if (ExpiryMargin(p, now) < 0 || KnownQor(q, p.qorId) == nullptr) stale = p.qorId;
    }
    if (stale < 0) {
      LogRefused(q, kSubscribe, id, senderHost, "the monitor list is full");
      return -1;
    }
    TSL_LogWrite(q->log, 2, "Monitor-list partner %ld leaves the full list for the subscription of %ld", stale, id);
    TQOR_HBRemovePartner(q, TQOR_HB_MONITORLIST, stale);
  }
  char ready[256];
  std::snprintf(ready, sizeof ready, "%s %d %s %ld", kReady, static_cast<int>(q->qorId),
                Bounded(q->qorName, 32).c_str(), stamp);
  const std::string dest = "SOCKET,DGRAM,PEER," + host + "," + std::to_string(port + 1);
  // READY goes out before the lists change, so a partner that cannot be reached is not recorded as
  // a subscriber.
  if (SendTries(q, ready, 256, dest, 5) <= 0) {
    TSL_LogWrite(q->log, 1, "%s could not be sent to %s; subscription ignored.", kReady, dest);
    return -1;
  }
  // An earlier subscription of the same QOR is dropped, and the new record goes to the end of the
  // list. A result of -1 here just means there was none.
  TQOR_HBRemovePartner(q, TQOR_HB_MONITORLIST, id);
  const int32_t now = Now();
  // Name, domain and address come from the table of known QORs; the datagram supplies only the
  // intervals, and TQOR_HBInitPartner replaces those below 1 with defaults.
  const std::string name = Bounded(known->qorName, sizeof known->qorName);
  const std::string domain = Bounded(known->domainName, sizeof known->domainName);
  TQOR_HBVALUES v;
  v.name = name.c_str();
  v.domain = domain.c_str();
  v.connect = cs.c_str();
  v.kind = TQOR_HB_MONITORLIST;
  v.state = TQOR_HB_NORMAL;
  v.upSince = v.lastPulse = v.renewed = now;
  v.downSince = 0;
  v.pulseInterval = pulse;
  v.timeOut = timeOut;
  v.resubscribeInterval = resub;
  if (TQOR_HBAddPartner(q, TQOR_HB_MONITORLIST, id, v) < 0) return -1;
  // Saved at once, so the subscription survives a restart. A failed save is logged but does not
  // refuse the subscription.
  TQOR_HBSavePartners(q, 0);
  return 0;
}

int TQOR_HBOnReady(HTQOR q, const char* text, const char* senderHost) {
  if (!TQOR_HBIsReady(q) || text == nullptr) return -1;
  const std::vector<std::string> w = Words(text, kMaxText, kBlanks);
  long id = 0, stamp = 0;
  if (w.size() < 2 || !ParseLong(w[1], &id)) return -1;
  // A missing or unreadable stamp becomes 0, which cannot match, and in most states leads to a new
  // subscription.
  if (w.size() > 3 && !ParseLong(w[3], &stamp)) stamp = 0;
  TQOR_HBPARTNER* p = TQOR_HBFindPartner(q, TQOR_HB_BEATLIST, id);
  if (p == nullptr) return -1;
  std::string host;
  long port = 0;
  if (!HostAndPort(Bounded(p->connect, sizeof p->connect), &host, &port) || !FromHost(senderHost, host)) {
    LogRefused(q, kReady, id, senderHost, "not sent from the partner's host");
    return -1;
  }
  const int32_t now = Now();
  p->pendingSince = 0;
  p->lastPulse = p->renewed = now;
  p->retries = 0;
  // Tells an answer to the latest subscription from an older one: after sending stamp 1700, a
  // READY with 1684 does not match. A stored stamp of 0 means that no answer is awaited.
  const bool same = p->stamp != 0 && stamp == p->stamp;
  switch (p->state) {
    case TQOR_HB_UNKNOWN:
      if (same) {
        // The first confirmation raises no event, since no outage was reported; the return from
        // ZELKO_DOWN goes through ToNormal, which does raise one.
        p->state = TQOR_HB_NORMAL;
        p->stamp = 0;
        // Up since now unless an earlier time is known (from the monitor file).
        if (p->upSince == 0) p->upSince = now;
      } else {
        // An answer with the wrong stamp shows that the partner is alive but does not confirm the
        // current subscription, so a new one with a new stamp is sent.
        TQOR_HBSendSubscribe(q, p, 1, 20);
      }
      break;
    case TQOR_HB_NORMAL:
      if (same) {
        p->stamp = 0;
        p->renewed = now;
      } else {
        TQOR_HBSendSubscribe(q, p, 1, 20);
      }
      break;
    case TQOR_HB_SERVER_DOWN:
      // Even a matching stamp leads only to ZELKO_DOWN here; a later subscription has to bring the
      // partner back to NORMAL.
      ServerDownToZelkoDown(q, *p);
      break;
    case TQOR_HB_ZELKO_DOWN:
      if (same) {
        ToNormal(q, *p);
      } else {
        TQOR_HBSendSubscribe(q, p, 1, 20);
      }
      break;
    default:
      break;
  }
  p->changed = Now();
  return 0;
}

int TQOR_HBOnPulse(HTQOR q, const char* text, const char* senderHost) {
  if (!TQOR_HBIsReady(q) || text == nullptr) return -1;
  const std::vector<std::string> w = Words(text, kMaxText, kBlanks);
  long id = 0;
  if (w.size() < 2 || !ParseLong(w[1], &id)) return -1;
  TQOR_HBPARTNER* p = TQOR_HBFindPartner(q, TQOR_HB_BEATLIST, id);
  if (p == nullptr) return -1;
  std::string host;
  long port = 0;
  if (!HostAndPort(Bounded(p->connect, sizeof p->connect), &host, &port) || !FromHost(senderHost, host)) {
    LogRefused(q, kPulse, id, senderHost, "not sent from the partner's host");
    return -1;
  }
  // A pulse refreshes the time and nothing else. A partner that is down does not become NORMAL
  // through pulses; that takes a READY.
  p->lastPulse = Now();
  return 0;
}

int TQOR_HBOnUnsubscribe(HTQOR q, const char* text, long length, const char* senderHost) {
  if (!TQOR_HBIsReady(q) || text == nullptr) return -1;
  // A length of zero or less means unknown and falls back to the 256-byte limit; a larger length
  // is cut to it.
  const size_t limit = length > 0 ? std::min<size_t>(static_cast<size_t>(length), kMaxText) : kMaxText;
  const std::vector<std::string> w = Words(text, limit, kBlanks);
  long id = 0;
  if (w.size() < 2 || !ParseLong(w[1], &id)) return -1;
  TQOR_HBPARTNER* p = TQOR_HBFindPartner(q, TQOR_HB_MONITORLIST, id);
  if (p == nullptr) return -1;
  std::string host;
  long port = 0;
  if (!HostAndPort(Bounded(p->connect, sizeof p->connect), &host, &port) || !FromHost(senderHost, host)) {
    LogRefused(q, kUnsubscribe, id, senderHost, "not sent from the partner's host");
    return -1;
  }
  TQOR_HBRemovePartner(q, TQOR_HB_MONITORLIST, id);
  // Without this save the partner would be back on the list after the next load.
  TQOR_HBSavePartners(q, 0);
  return 0;
}

int TQOR_HBOnSubscribe(HTQOR q, const char* text) {
  // Checked before the listeners are searched, because that search uses q without a null check of
  // its own.
  if (!TQOR_HBIsReady(q)) return -1;
  return WithListenerSender(q, [&](const char* s) { return TQOR_HBOnSubscribe(q, text, s); });
}
int TQOR_HBOnReady(HTQOR q, const char* text) {
  if (!TQOR_HBIsReady(q)) return -1;
  return WithListenerSender(q, [&](const char* s) { return TQOR_HBOnReady(q, text, s); });
}
int TQOR_HBOnPulse(HTQOR q, const char* text) {
  if (!TQOR_HBIsReady(q)) return -1;
  return WithListenerSender(q, [&](const char* s) { return TQOR_HBOnPulse(q, text, s); });
}
int TQOR_HBOnUnsubscribe(HTQOR q, const char* text, long length) {
  if (!TQOR_HBIsReady(q)) return -1;
  return WithListenerSender(q, [&](const char* s) { return TQOR_HBOnUnsubscribe(q, text, length, s); });
}

// Returns constant strings that the caller must not free; a value outside the four states gives an
// empty one.
const char* TQOR_HBStateText(long state) {
  switch (state) {
    case TQOR_HB_NORMAL:
      return "NORMAL";
    case TQOR_HB_UNKNOWN:
      return " ? ";
    case TQOR_HB_ZELKO_DOWN:
      return "ZELKO DOWN";
    case TQOR_HB_SERVER_DOWN:
      return "SERVER DOWN";
    default:
      return "";
  }
}
