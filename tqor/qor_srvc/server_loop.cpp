// The service loop, one pass per call.
//
// FOR THE SESSIONS AND ROUTING WORK: this pass only ends the loop on a stop request or
// the Timeout setting, writes the status stack to the log and idles IdleMS milliseconds.
// Sessions, listeners (accept, datagrams, broadcasts), keep-alives and heartbeat steps
// go in here.
#include <poll.h>

#include <ctime>

#include "tqor/server_state.h"
#include "tsl/status.h"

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
  if (q->whirlygig != 0) {
    static const char kSpin[] = "-\\|/";
    static unsigned long counter = 0;
    std::printf(" %c \r", kSpin[counter++ % 4]);
  }
  if (TQOR_CheckStopTimer(q) == 1) {
    TSL_PushStatus(15235010, 1, 0, "Shutdown flag set on! Shutting down Qor.");
    return 1;
  }
  if (TSL_GetStatusCount() > 0) TSL_PrintStatusToLog(q->log, 1, 1);
  ::poll(nullptr, 0, q->idleMs > 0 ? q->idleMs : 0);
  return 0;
}
