// The NUV collection agent's program: the shared agent frame with the collector's own steps.
#include <string.h>
#include <strings.h>

#include "nuv/agent_program.h"
#include "nuv/collector.h"
#include "nuv/messages.h"
#include "tagent/frame.h"
#include "tsl/status.h"

namespace {

// The agent database and the login time-out come before the session.
int BeforeLogin(long* loginTimeoutMs) {
  HCFG agentConfig = nullptr;
  long seconds = 30;
  if (TNUV_OpenAgentConfig(TAGENT_GetConfig(), TAGENT_GetName(), &agentConfig, &seconds) != 0) {
    TSL_STATUS last{};
    // A database that does not open is reported in the log too.
    if (TSL_GetLastStatus(&last) == 0 && last.location == 10000028 &&
        strcmp(last.text, "Error opening agent config database") == 0)
      TSL_PrintStatusToLog(TAGENT_GetLog(), 1, 0);
    return -1;
  }
  *loginTimeoutMs = seconds * 1000;
  return 0;
}

int Start(void** agent) {
  COLLDATA* data = nullptr;
  if (TNUV_CollectorStart(TAGENT_GetConfig(), TAGENT_GetLog(), TAGENT_GetSession(), TAGENT_GetName(), &data) != 0)
    return -1;
  TAGENT_SetSleepInterval(data->sleepIntervalMs);
  *agent = data;
  return 0;
}

// The collector frees every message it handled; the rest go on to the common answer.
int Handle(void* agent, TIPC_MSG* msg) {
  const int rc = TNUV_HandleMessage(TAGENT_GetSession(), msg, static_cast<COLLDATA*>(agent));
  if (rc != 0) TSESS_FreeMessage(msg);
  return rc;
}

int Idle(void* agent) { return TNUV_CollectorIdle(static_cast<COLLDATA*>(agent)); }

void Stop(void* agent) {
  TNUV_FreeCollData(static_cast<COLLDATA*>(agent));
  TNUV_CloseAgentConfig();
}

}  // namespace

int TNUV_AgentMain(int argc, char** argv) {
  // The type word names the fatal-signal reports: VUV when /NAME says so.
  const char* name = nullptr;
  for (int i = 1; i + 1 < argc; ++i) {
    if (strcasecmp(argv[i], "/NAME") == 0) {
      name = argv[i + 1];
      break;
    }
  }
  TAGENT_PROGRAM program = {TNUV_AgentTypeWord(name), TNUV_BANNER, TNUV_VERSION, TNUV_BUILD, 10, Start, Handle,
                            Idle, nullptr, Stop};
  program.beforeLogin = BeforeLogin;
  program.queueError = "Error getting TMSG in collector";
  program.messageError = "Error processing command";
  program.reportUnhandledReplies = 1;
  return TAGENT_Main(&program, argc, argv);
}
