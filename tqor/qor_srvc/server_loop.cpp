// The service loop: one pass per call. A pass serves the sessions, the listeners, the
// keep-alives and the heartbeats, and then waits for activity on any connection or
// listener, for at most IdleMS milliseconds; or, when nothing that the passes look at can
// fall due sooner (no heartbeat partner, no held session, no reliable-UDP transfer, every
// listener in the set), until the clock turns to the next second, where the once-a-second
// work (session visits, keep-alives, expiries, the stop timer) is due. A stop request
// from another thread ends the wait through an eventfd in the set.
//
// The wait is one epoll set kept in step with the session table: a session's connection
// is added when the session is and taken out before it closes, so a quiet pass costs one
// epoll_wait whatever the number of sessions, and only the sessions that have input (or
// work queued) are served between the once-a-second visits of every session.
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "server_sessions_internal.h"
#include "tqor/server_guard.h"
#include "tqor/server_hb.h"
#include "tqor/server_state.h"
#include "tsl/status.h"

namespace {

// Descriptors the server may need: every session slot, the listeners and a margin for
// agents, logs and files.
constexpr rlim_t kWantedDescriptors = TQOR_MAX_SESSIONS + TQOR_MAX_LISTENERS + 256;
// Events taken by one wait; more stay reported (level-triggered) for the next one.
constexpr int kMaxEvents = 256;
// The high word of a listener's key (a session's is its slot, below TQOR_MAX_SESSIONS).
constexpr uint64_t kListenerKey = 0xFFFFFFFFull << 32;
// The wake eventfd's key (above every listener slot).
constexpr uint64_t kWakeKey = kListenerKey | 0xFFFFFFFFull;

void RaiseDescriptorLimit() {
  static bool done = false;
  if (done) return;
  done = true;
  rlimit rl{};
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur >= kWantedDescriptors) return;
  rl.rlim_cur = rl.rlim_max == RLIM_INFINITY ? kWantedDescriptors : std::min(rl.rlim_max, kWantedDescriptors);
  setrlimit(RLIMIT_NOFILE, &rl);
}

uint64_t SessionKey(long slot, const TQOR_SESSION* s) {
  return (static_cast<uint64_t>(slot) << 32) | static_cast<uint32_t>(s->sessionId);
}

bool Add(HTQOR q, int fd, uint64_t key) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = key;
  if (::epoll_ctl(q->wait.fd, EPOLL_CTL_ADD, fd, &ev) == 0) return true;
  return errno == EEXIST && ::epoll_ctl(q->wait.fd, EPOLL_CTL_MOD, fd, &ev) == 0;
}

bool EnsureWaitSet(HTQOR q) {
  if (q->wait.fd < 0) q->wait.fd = ::epoll_create1(EPOLL_CLOEXEC);
  if (q->wait.fd < 0) return false;
  if (q->wait.wakeFd.load() < 0) {
    // Without it the waits stay at IdleMS, as a stop is then only seen between them.
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd >= 0 && !Add(q, fd, kWakeKey)) ::close(fd);
    else if (fd >= 0) q->wait.wakeFd.store(fd);
  }
  return true;
}

// Whether nothing that a pass looks at can fall due before the next second but what a
// descriptor in the set reports: heartbeat partners are served one a pass, and held
// sessions, drop lines and reliable-UDP transfers have their own times.
bool Quiet(HTQOR q) {
  if (q->whirlygig != 0 || q->wait.wakeFd.load() < 0) return false;
  if (q->heartbeat != 0 &&
      (TQOR_HBCountPartners(q, TQOR_HB_MONITORLIST) > 0 || TQOR_HBCountPartners(q, TQOR_HB_BEATLIST) > 0))
    return false;
  if (!TQOR_GuardQuiet(q)) return false;
  // A connect under way is looked at every pass; answers and verdicts wake the wait.
  if (TQOR_QorLoginsPending(q)) return false;
  // A console asked for credentials is parked: its answer is looked for every pass.
  if (!q->q2q.autoWaits.empty()) return false;
  for (long i = 0; i < TQOR_MAX_LISTENERS && static_cast<size_t>(i) < q->listeners.size(); ++i) {
    const auto& l = q->listeners[static_cast<size_t>(i)];
    if (l.inUse && l.ipc != nullptr && q->wait.listenerFd[i] < 0) return false;
  }
  return true;
}

int WaitTimeout(HTQOR q) {
  if (!q->wait.ready.empty() || q->idleMs <= 0) return 0;
  const int idle = static_cast<int>(q->idleMs);
  if (!Quiet(q)) return idle;
  // time() reads the coarse clock: the wait ends when that one shows the next second (a
  // millisecond late rather than early, or the pass would not see the second change).
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return idle;
  const int toNextSecond = 1000 - static_cast<int>(now.tv_nsec / 1000000) + 1;
  return std::max(idle, toNextSecond);
}

// The listeners' descriptors in the set (they only change when a listener is opened).
void SyncListeners(HTQOR q) {
  for (long i = 0; i < TQOR_MAX_LISTENERS; ++i) {
    q->listenerReady[i] = 0;
    int fd = -1;
    if (static_cast<size_t>(i) < q->listeners.size()) {
      const auto& l = q->listeners[static_cast<size_t>(i)];
      if (l.inUse && l.ipc != nullptr) fd = TIPC_GetDescriptor(l.ipc);
    }
    if (fd == q->wait.listenerFd[i]) continue;
    // A closed descriptor has left the set by itself; its number may already be a
    // session's, so it is never taken out by number here.
    q->wait.listenerFd[i] = -1;
    if (fd >= 0 && Add(q, fd, kListenerKey | static_cast<uint64_t>(i))) q->wait.listenerFd[i] = fd;
  }
}

// Looks at every session once: work that no descriptor reports (queued messages, bytes
// already in a connection's buffer, a bad mark) and connections whose descriptor changed.
void Rescan(HTQOR q) {
  q->wait.rescan = false;
  for (long i = 0; i < TQOR_SessionSlots(q); ++i) {
    TQOR_SESSION* s = tqor::LiveSession(q, i);
    if (s == nullptr || s->ipc == nullptr) continue;
    // A session whose parked message waits stays out of the set until it is resumed.
    if (s->waiting) {
      if (s->bad) tqor::MarkReady(q, s);
      continue;
    }
    const int fd = TIPC_GetDescriptor(s->ipc);
    if (fd != s->watchedFd) {
      s->watchedFd = -1;
      if (fd < 0) {
        // A connection without a socket can only fail: its next service removes it.
        s->readable = 1;
      } else if (Add(q, fd, SessionKey(i, s))) {
        s->watchedFd = fd;
        s->readable = 1;
      }
    }
    if (s->watchedFd < 0) s->readable = 1;
    if (tqor::HasWork(s)) tqor::MarkReady(q, s);
  }
}

// Waits until a connection or listener has input, or IdleMS passes; puts the sessions
// with input on the ready list and marks the ready listeners. 0, or -1 when the wait
// itself failed.
int WaitForActivity(HTQOR q) {
  if (!EnsureWaitSet(q)) {
    TSL_PushStatus(15235060, -1, errno, -1);
    return -1;
  }
  SyncListeners(q);
  if (q->wait.rescan) Rescan(q);
  // A stop asked after the loop's last look is seen here, or its wake ends the wait.
  const int timeout = q->stop.load() != 0 ? 0 : WaitTimeout(q);
  epoll_event events[kMaxEvents];
  const int n = ::epoll_wait(q->wait.fd, events, kMaxEvents, timeout);
  if (n < 0) return errno == EINTR ? 0 : -1;
  for (int i = 0; i < n; ++i) {
    const uint64_t key = events[i].data.u64;
    if (key == kWakeKey) {
      uint64_t count = 0;
      if (::read(q->wait.wakeFd.load(), &count, sizeof count) < 0) count = 0;
      continue;
    }
    if ((key & kListenerKey) == kListenerKey) {
      const uint64_t slot = key & 0xFFFFFFFFull;
      if (slot < static_cast<uint64_t>(TQOR_MAX_LISTENERS)) q->listenerReady[slot] = 1;
      continue;
    }
    TQOR_SESSION* s = tqor::LiveSession(q, static_cast<long>(key >> 32));
    if (s == nullptr || static_cast<uint32_t>(s->sessionId) != static_cast<uint32_t>(key)) continue;
    s->readable = 1;
    tqor::MarkReady(q, s);
  }
  return 0;
}

}  // namespace

TQOR_WAITSET::~TQOR_WAITSET() {
  if (fd >= 0) ::close(fd);
  if (wakeFd.load() >= 0) ::close(wakeFd.load());
}

namespace tqor {

void WakeLoop(HTQOR q) {
  const int fd = q->wait.wakeFd.load();
  if (fd < 0) return;
  const uint64_t one = 1;
  if (::write(fd, &one, sizeof one) < 0) return;  // full (EAGAIN): a wake is pending anyway
}

void WatchSession(HTQOR q, long slot, TQOR_SESSION* s) {
  s->watchedFd = -1;
  const int fd = s->ipc != nullptr ? TIPC_GetDescriptor(s->ipc) : -1;
  // Without a set or a descriptor the session stays marked readable, and the next wait's
  // look at every session tries again.
  if (fd >= 0 && EnsureWaitSet(q) && Add(q, fd, SessionKey(slot, s))) s->watchedFd = fd;
  s->readable = 1;
  MarkReady(q, s);
  q->wait.rescan = true;
}

void UnwatchSession(HTQOR q, TQOR_SESSION* s) {
  // Only a descriptor that is still this connection's is taken out: a socket that the
  // connection layer closed by itself has left the set, and its number may be another's.
  if (s->watchedFd >= 0 && q->wait.fd >= 0 && s->ipc != nullptr && TIPC_GetDescriptor(s->ipc) == s->watchedFd)
    ::epoll_ctl(q->wait.fd, EPOLL_CTL_DEL, s->watchedFd, nullptr);
  s->watchedFd = -1;
}

void MarkReady(HTQOR q, TQOR_SESSION* s) {
  if (s->inReady) return;
  s->inReady = 1;
  q->wait.ready.push_back(s);
}

}  // namespace tqor

int TQOR_CheckStopTimer(HTQOR q) {
  if (q->timeout <= 0) return q->stop.load();
  const time_t now = std::time(nullptr);
  if (q->timerStart == 0) q->timerStart = now;
  const long passed = static_cast<long>(now - q->timerStart);
  if (passed >= q->timeout) {
    TSL_LogWrite(q->log, 2, "Timer setting shutdown after %ld secs!", passed);
    q->stop = 1;
    return 1;
  }
  return q->stop.load();
}

int TQOR_ServiceLoop(HTQOR q) {
  if (q == nullptr) return -1;
  RaiseDescriptorLimit();
  if (q->whirlygig != 0) {
    static const char kSpin[] = "-\\|/";
    static unsigned long counter = 0;
    std::printf(" %c \r", kSpin[counter++ % 4]);
  }
  if (TQOR_CheckStopTimer(q) == 1) {
    TSL_PushStatus(15235010, 1, 0, "Shutdown flag set on! Shutting down Qor.");
    return 1;
  }
  if (TQOR_ServiceSessions(q) != 0) {
    TSL_PushStatus(15235020, -1, 0, "Critical Error Servicing Sessions! Shutting Down QOR.");
    return -1;
  }
  if (TQOR_ServiceListeners(q) != 0) {
    TSL_PushStatus(15235030, -1, 0, "Critical Error Servicing Listeners! Shutting Down QOR.");
    return -1;
  }
  const time_t keepAlive = q->nextKeepAlive;
  if (TQOR_ServiceKeepAlives(q) != 0) {
    TSL_PushStatus(15235040, -1, 0, "Critical Error Servicing KeepAlives! Shutting Down QOR.");
    return -1;
  }
  // Keep-alives and heartbeats talk to sessions and agents: their effects are looked for.
  if (q->nextKeepAlive != keepAlive) q->wait.rescan = true;
  if (TSL_GetStatusCount() > 0) TSL_PrintStatusToLog(q->log, 1, 1);
  if (TQOR_HBIsReady(q)) {
    TQOR_HBMonitorStep(q);
    TQOR_HBBeatStep(q);
  }
  // No handler runs now: the records of the sessions removed during the pass can go.
  TQOR_ReleaseRemovedSessions(q);
  if (q->stop.load() != 0) return 0;
  if (WaitForActivity(q) != 0) {
    TSL_PushStatus(15235050, -1, errno, -1);
    TSL_PushStatus(15235050, -1, 0, "Waiting for activity failed! Shutting Down QOR.");
    return -1;
  }
  return 0;
}
