// The service loop: one pass per call. A pass serves the sessions, the listeners, the
// keep-alives and the heartbeats, and then waits for activity on any connection or
// listener with one poll, for at most IdleMS milliseconds.
#include <poll.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "tqor/server_state.h"
#include "tsl/status.h"

namespace {

// Descriptors the server may need: every session slot, the listeners and a margin for
// agents, logs and files.
constexpr rlim_t kWantedDescriptors = TQOR_MAX_SESSIONS + TQOR_MAX_LISTENERS + 256;

void RaiseDescriptorLimit() {
  static bool done = false;
  if (done) return;
  done = true;
  rlimit rl{};
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur >= kWantedDescriptors) return;
  rl.rlim_cur = rl.rlim_max == RLIM_INFINITY ? kWantedDescriptors : std::min(rl.rlim_max, kWantedDescriptors);
  setrlimit(RLIMIT_NOFILE, &rl);
}

// Waits until a connection or listener has input, or IdleMS passes; marks the sessions
// with input. 0, or -1 when the wait itself failed.
int WaitForActivity(HTQOR q) {
  static thread_local std::vector<pollfd> fds;
  static thread_local std::vector<TQOR_SESSION*> owners;
  static thread_local std::vector<long> listenerOf;
  fds.clear();
  owners.clear();
  listenerOf.clear();
  bool pending = false;
  for (long i = 0; i < TQOR_MAX_LISTENERS && static_cast<size_t>(i) < q->listeners.size(); ++i) {
    const auto& l = q->listeners[static_cast<size_t>(i)];
    q->listenerReady[i] = 0;
    if (!l.inUse || l.ipc == nullptr) continue;
    const int fd = TIPC_GetDescriptor(l.ipc);
    if (fd < 0) continue;
    fds.push_back(pollfd{fd, POLLIN, 0});
    owners.push_back(nullptr);
    listenerOf.push_back(i);
  }
  for (long i = 0; i < TQOR_SessionSlots(q); ++i) {
    TQOR_SESSION* s = TQOR_SessionAt(q, i);
    if (s == nullptr || !s->inUse || s->ipc == nullptr) continue;
    if (s->queued > 0 || s->readable || s->bad || TIPC_HasBufferedInput(s->ipc)) pending = true;
    const int fd = TIPC_GetDescriptor(s->ipc);
    if (fd < 0) {
      // A connection without a socket can only fail: its next service removes it.
      s->readable = 1;
      pending = true;
      continue;
    }
    fds.push_back(pollfd{fd, POLLIN, 0});
    owners.push_back(s);
  }
  const int timeout = pending ? 0 : (q->idleMs > 0 ? q->idleMs : 0);
  const int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout);
  if (n < 0) return errno == EINTR ? 0 : -1;
  if (n == 0) return 0;
  for (size_t i = 0; i < fds.size(); ++i) {
    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
    if (owners[i] != nullptr) owners[i]->readable = 1;
    else if (i < listenerOf.size()) q->listenerReady[listenerOf[i]] = 1;
  }
  return 0;
}

}  // namespace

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
  if (TQOR_ServiceKeepAlives(q) != 0) {
    TSL_PushStatus(15235040, -1, 0, "Critical Error Servicing KeepAlives! Shutting Down QOR.");
    return -1;
  }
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
