// The polling loop: one message per pass without waiting, idle work and the idle wait in
// passes without one, and the status stack looked at after every pass.
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "frame_state.h"
#include "tsl/clock.h"
#include "tsl/progparms.h"
#include "tsl/status.h"

namespace tagent {
namespace {

constexpr int32_t kDefaultSleepMs = 250;

// A lone "OK" is a command's good answer: nothing to keep. Anything else goes to the log.
void EndOfPass(FrameState& st) {
  const long count = TSL_GetStatusCount();
  if (count == 0) return;
  TSL_STATUS last{};
  TSL_GetLastStatus(&last);
  if (count == 1 && strncasecmp(last.text, "OK", 2) == 0) {
    TSL_ResetStatus(0);
    return;
  }
  TSL_PushStatus(Loc(0, 999), 0, 0, "Agent_Main dumping Status Array prior to continuing");
  TSL_PrintStatusToLog(st.log, 2, 1);
}

using Steady = std::chrono::steady_clock;

long MsSince(Steady::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - t).count());
}

// The idle wait: up to waitMs, ended by the first message, which the next pass takes. A
// blind sleep would leave a message that comes meanwhile waiting for the rest of it.
TIPC_MSG* WaitForMessage(HTSESS session, long waitMs) {
  const auto start = Steady::now();
  for (;;) {
    TIPC_MSG* m = TSESS_GetMessage(session, TMSGQ_OLDEST, nullptr, 1, 1, 0);
    if (m != nullptr && m != reinterpret_cast<TIPC_MSG*>(-2)) return m;
    const long left = waitMs - MsSince(start);
    if (left <= 0) return nullptr;
    if (TSESS_WaitForInput(session, left) < 0) TSL_SleepMS(std::min(left, 10L));
  }
}

const char* MessageError(const TAGENT_PROGRAM& p) {
  return p.messageError != nullptr ? p.messageError : "Error processing message";
}

}  // namespace

int RunLoop() {
  FrameState& st = State();
  const TAGENT_PROGRAM& p = *st.program;
  int32_t sleepMs = kDefaultSleepMs;
  const std::string settings = "Agents/" + st.name;
  TSL_CfgRead(st.cfg, settings.c_str(), "SleepIntervalMS", T_LONG, 4, &kDefaultSleepMs, &sleepMs, nullptr);
  st.sleepMs = sleepMs;
  if (p.start != nullptr && p.start(&st.agent) < 0) {
    TSL_PrintStatusToLog(st.log, 1, 1);
    return -1;
  }
  int64_t lastIdle = TSL_ClockNow();
  // Idle work runs in a pass without a message once a sleep interval has passed since it
  // last ran, or at once when it did work then; messages do not wait for the interval.
  Steady::time_point lastIdleMs{};
  bool idleBusy = false;
  TIPC_MSG* waiting = nullptr;
  const auto idle = [&]() {
    const int r = p.idle != nullptr ? p.idle(st.agent) : 0;
    if (r < 0) {
      TSL_PushStatus(Loc(0, 110), -1, 0, "%s", p.idleError != nullptr ? p.idleError : "Error in idle work");
      TSL_PrintStatusToLog(st.log, 1, 1);
    }
    lastIdle = TSL_ClockNow();
    lastIdleMs = Steady::now();
    idleBusy = r > 0;
    return r;
  };
  while (st.stop == 0) {
    TIPC_MSG* m = waiting != nullptr ? waiting : TSESS_GetMessage(st.session, TMSGQ_OLDEST, nullptr, 1, 1, 0);
    waiting = nullptr;
    if (m == reinterpret_cast<TIPC_MSG*>(-1)) {
      TSL_PushStatus(Loc(0, 20), -1, 0, p.queueError != nullptr ? p.queueError : "Error getting TMSG in %s", st.name);
      TSL_PrintStatusToLog(st.log, 1, 1);
      return -1;
    }
    if (!TIPC_IsBadPointer(m) && AnswerServerVersions(st, m) != 0) {
      // answered
    } else if (!TIPC_IsBadPointer(m)) {
      const int r = p.handle != nullptr ? p.handle(st.agent, m) : 0;
      if (r < 0) {
        TSL_PushStatus(Loc(0, 30), -1, 0, "%s", std::string(MessageError(p)));
        TSL_PrintStatusToLog(st.log, 1, 1);
      } else if (r == 0 && TAGENT_HandleCommonMessage(m) < 0) {
        TSL_PushStatus(Loc(0, 40), -1, 0, "%s", std::string(MessageError(p)));
        TSL_PrintStatusToLog(st.log, 1, 1);
      }
      // The pass that stopped the agent ends without idle work.
      if (st.stop == 0 && st.idleDeadlineSec >= 0 && TSL_ClockNow() - lastIdle >= st.idleDeadlineSec) idle();
    } else {
      // Work done: more may be due at once. Nothing (or a failure): wait a while.
      if (idleBusy || MsSince(lastIdleMs) >= st.sleepMs) idle();
      if (!idleBusy) waiting = WaitForMessage(st.session, st.sleepMs - MsSince(lastIdleMs));
    }
    EndOfPass(st);
  }
  if (!TIPC_IsBadPointer(waiting)) TSESS_FreeMessage(waiting);
  return 0;
}

}  // namespace tagent
