// The alerter's steps on the agent frame: before the first pass, each pass's work, the end.
#include "alerter/main_loop.h"

#include <string>

#include "alerter/alert_popup.h"
#include "alerter/events.h"
#include "alerter/cleanup_file.h"
#include "alerter/external_actions.h"
#include "alerter/system_log.h"
#include "alerter/tmapi.h"
#include "alerter_internal.h"
#include "tagent/frame.h"
#include "tsl/status.h"
#include "tsl/tstring.h"
#include "twin/twin.h"

using talerter::Loc;

namespace {

struct RunState {
  bool mailStarted = false;
  bool cleanupDone = false;
  tsl::TStringPtr systemLog;
  ALERTSTRUCT* alert = nullptr;
};

RunState g_run;

}  // namespace

int TALERTER_Start(void** agent) {
  g_run = RunState{};
  *agent = &g_run;
  if (TMAPI_init() != 0) {
    TSL_PushStatus(Loc(0, 5), -1, 0, "Error initializing the TMAPI API.");
    return -1;
  }
  g_run.mailStarted = true;
  g_run.systemLog.reset(TString_create());
  if (!g_run.systemLog || (TWIN_isPlatformWindowsNT() && TALERTER_PrepareSystemLog(g_run.systemLog.get()) != 0)) {
    TSL_PushStatus(Loc(0, 8), -1, 0, "Error preparing System Log.");
    return -1;
  }
  // Files a previous run left behind.
  if (TALERTER_PurgeCleanupList() != 0) TSL_PrintStatusToLog(TAGENT_GetLog(), 1, 1);
  g_run.cleanupDone = true;
  g_run.alert = TALERTER_Init(TAGENT_GetName(), TAGENT_GetConfig(), TAGENT_GetConfigPath(), TAGENT_GetLog(),
                              TAGENT_GetSession());
  if (g_run.alert == nullptr) {
    TSL_PushStatus(Loc(0, 10), -1, 0, "Error initializing Alerter");
    return -1;
  }
  if (g_run.systemLog->data != nullptr) g_run.alert->systemLogFile = g_run.systemLog->data;
  const std::string path = std::string("Agents/") + TAGENT_GetName();
  int32_t maxWait = 20;
  const int32_t defWait = 20;
  TSL_CfgRead(TAGENT_GetConfig(), path.c_str(), "MaxWaitNoDispatchCheck", T_LONG, 4, &defWait, &maxWait, nullptr);
  TAGENT_SetIdleDeadline(maxWait < 0 ? 0 : maxWait);
  return 0;
}

int TALERTER_FrameHandle(void* agent, TIPC_MSG* msg) {
  auto* run = static_cast<RunState*>(agent);
  const int r = TALERTER_HandleMessage(TAGENT_GetSession(), msg, run != nullptr ? run->alert : nullptr);
  if (r != 0) TSESS_FreeMessage(msg);
  return r;
}

int TALERTER_Idle(void* agent) {
  auto* run = static_cast<RunState*>(agent);
  const int r = TALERTER_DispatchActions(run != nullptr ? run->alert : nullptr, 10);
  if (r < 0) {
    TSL_PrintStatusToLog(TAGENT_GetLog(), 1, 1);
    return 0;
  }
  return r;
}

void TALERTER_Stop(void* agent) {
  auto* run = static_cast<RunState*>(agent);
  if (run == nullptr) return;
  TALERTER_FlushEventLog(run->alert);
  TALERTDG_Shutdown();
  // The session has ended by now.
  if (run->alert != nullptr) run->alert->session = nullptr;
  run->systemLog.reset();
  if (run->mailStarted) TMAPI_shutDown();
  run->mailStarted = false;
  // Programs still running for actions end with the alerter, and so do their files.
  TALERTER_KillExternalProcesses(run->alert);
  TALERTER_FreeExternalProcesses(run->alert);
  if (run->cleanupDone) TALERTER_PurgeCleanupList();
  if (TSL_GetStatusCount() > 0) TSL_PrintStatusToLog(TAGENT_GetLog(), 1, 1);
  TALERTER_Free(run->alert);
  run->alert = nullptr;
}

ALERTSTRUCT* TALERTER_GetState() { return g_run.alert; }
