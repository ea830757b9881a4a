// The collector's start and the idle work of its loop.
#include <cstdio>
#include <string>

#include "nuv/collector.h"
#include "nuv/entities.h"
#include "nuv/os_driver.h"
#include "tsl/status.h"

namespace {

// A loop setting that is not a long counts as 0.
int32_t LoopSetting(HCFG cfg, const char* path, const char* name, int32_t def) {
  int32_t v = 0;
  return TSL_CfgRead(cfg, path, name, T_LONG, 4, &def, &v, nullptr) == 4 ? v : 0;
}

void SetTrace(HCFG cfg, TSL_LOG* log, const std::string& path) {
  int32_t trace = 0;
  const int32_t off = 0;
  if (TSL_CfgRead(cfg, path.c_str(), "TDBCTRACE", T_LONG, 4, &off, &trace, nullptr) != 4) {
    TSL_ResetStatus(0);
    TSL_PushStatus(10000005, -1, 0, "Error getting %s/TDBCTRACE Flag...continuing.", path);
    TSL_PrintStatus(stdout);
    std::fflush(stdout);
    TSL_PrintStatusToLog(log, 1, 1);
    trace = 0;
  }
  if (trace == 0) {
    TSL_LogWrite(log, 2, "TDBC Tracing NOT Enabled!");
  } else if (TSL_LogSetTrace(log, TSL_LOG_TRACE, 1) == 0) {
    TSL_LogWrite(log, 2, "TDBC Tracing Enabled!");
  } else {
    TSL_LogWrite(log, 1, "Unable to set TDBC Tracing ON!");
  }
}

}  // namespace

int TNUV_CollectorStart(HCFG system, TSL_LOG* log, HTSESS session, const char* agentName, COLLDATA** out) {
  if (out == nullptr || agentName == nullptr) return -1;
  *out = nullptr;
  const std::string path = std::string("Agents/") + agentName;
  const int32_t sleepMs = LoopSetting(system, path.c_str(), "SleepIntervalMS", 250);
  const int32_t budget = LoopSetting(system, path.c_str(), "ProcessQueueTimeoutSec", 1);
  SetTrace(system, log, path);

  COLLDATA* data = TNUV_Init(system, log, agentName);
  if (data == nullptr) {
    TSL_PushStatus(10000010, -1, 0, "Error initializing collector");
    TSL_PrintStatusToLog(log, 1, 1);
    // No desktop to show a box on: the words go where whoever started the agent reads.
    std::fprintf(stderr,
                 "Agent %s could not be initialized properly and is shutting down.\n"
                 "Check the server log for more information.\n",
                 agentName);
    std::fflush(stderr);
    return -1;
  }
  data->processQueueTimeoutSec = budget;
  data->sleepIntervalMs = sleepMs;
  data->session = session;
  TDBCNUV_SETTINGS driver = TDBCNUV_Settings();
  driver.session = session;
  TDBCNUV_Configure(driver);
  if (TNUV_StartEntityMonitors(data) != 0) {
    TSL_PushStatus(10000015, -1, 0, "Error starting entity monitors");
    TSL_PrintStatusToLog(log, 1, 1);
  } else if (TSL_GetStatusCount() > 0) {
    TSL_PrintStatusToLog(log, 2, 1);  // notices such as a changed entity version
  }
  *out = data;
  return 0;
}

int TNUV_CollectorIdle(COLLDATA* data) {
  if (data == nullptr) return 0;
  if (TNUV_KeepAliveStep(data, data->session, data->processQueueTimeoutSec) < 0) {
    TSL_PushStatus(10000045, -1, 0, "Error processing keepalive queue");
    TSL_PrintStatusToLog(data->log, 1, 1);
    return 1;
  }
  const int done = TNUV_DispatchStep(data, data->session, data->processQueueTimeoutSec);
  if (done < 0) {
    TSL_PushStatus(10000050, -1, 0, "Error processing dispatch queue");
    TSL_PrintStatusToLog(data->log, 1, 1);
  }
  return done == 0 ? 0 : 1;
}
