// The polling loop: one message per pass without waiting, idle work and the idle sleep in
// passes without one, and the status stack looked at after every pass.
#include <strings.h>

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
  const auto idle = [&]() {
    const int r = p.idle != nullptr ? p.idle(st.agent) : 0;
    if (r < 0) {
      TSL_PushStatus(Loc(0, 110), -1, 0, "%s", p.idleError != nullptr ? p.idleError : "Error in idle work");
      TSL_PrintStatusToLog(st.log, 1, 1);
    }
    lastIdle = TSL_ClockNow();
    return r;
  };
  while (st.stop == 0) {
    TIPC_MSG* m = TSESS_GetMessage(st.session, TMSGQ_OLDEST, nullptr, 1, 1, 0);
    if (m == reinterpret_cast<TIPC_MSG*>(-1)) {
      TSL_PushStatus(Loc(0, 20), -1, 0, p.queueError != nullptr ? p.queueError : "Error getting TMSG in %s", st.name);
      TSL_PrintStatusToLog(st.log, 1, 1);
      return -1;
    }
    if (!TIPC_IsBadPointer(m)) {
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
      if (idle() <= 0) TSL_SleepMS(st.sleepMs);
    }
    EndOfPass(st);
  }
  return 0;
}

}  // namespace tagent
