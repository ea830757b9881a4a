// The server state's life: allocation, the stop request, the orderly end and freeing.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "server_sessions_internal.h"
#include "tqor/server_state.h"
#include "tsl/status.h"

namespace {
std::string& ConfigPath() {
  static std::string path = "../cfg/vzkscom.cfg";
  return path;
}

bool BadHandle(HTQOR q) {
  const auto v = reinterpret_cast<intptr_t>(q);
  return q == nullptr || (v >= -99 && v <= -1);
}
}  // namespace

void TQOR_SetConfigPath(const char* path) {
  std::string p = path ? path : "";
  if (p.size() > 511) p.resize(511);
  ConfigPath() = p;
}

const char* TQOR_GetConfigPath() { return ConfigPath().c_str(); }

HTQOR TQOR_Alloc() {
  HCFG cfg = TSL_CfgOpen(ConfigPath().c_str(), TSL_CFG_READWRITE);
  if (TSL_CfgBadHandle(cfg)) {
    std::printf("TQOR_Alloc: Error opening %s\n", ConfigPath().c_str());
    std::fflush(stdout);
    return nullptr;
  }
  TSL_LOG* log = TSL_LogOpen(cfg, "QOR");
  if (reinterpret_cast<intptr_t>(log) == -1) {
    std::printf("TQOR_Alloc: Error opening logfile\n");
    std::fflush(stdout);
    TSL_CfgClose(cfg);
    return nullptr;
  }
  std::unique_ptr<TQOR> q(new (std::nothrow) TQOR);
  if (!q) {
    TSL_PushStatus(15045010, -1, 0, "Error allocating HTQOR!");
    TSL_LogClose(log);
    TSL_CfgClose(cfg);
    return nullptr;
  }
  struct Table {
    long location;
    const char* text;
  };
  static const Table kTables[] = {
      {15045020, "Error allocating agentlist buffer!"},   {15045030, "Error allocating session array!"},
      {15045040, "Error allocating Listener array!"},     {15045060, "Error allocating QorList array!"},
      {15045070, "Error allocating VLoginList array!"},   {15045080, "Error allocating StoredMsgList array!"},
      {15045080, "Error allocating BeatQorList array!"},  {15045080, "Error allocating MonitorQorList array!"},
  };
  size_t step = 0;
  try {
    q->agents.resize(TQOR_AGENT_SLOTS);
    ++step;
    q->sessions.resize(TQOR_TABLE_STEP);
    ++step;
    q->listeners.resize(TQOR_MAX_LISTENERS);
    ++step;
    q->qors.resize(TQOR_TABLE_STEP);
    ++step;
    q->vlogins.resize(TQOR_TABLE_STEP);
    ++step;
    q->storedMsgs.resize(TQOR_TABLE_STEP);
    ++step;
    q->beatList.resize(TQOR_TABLE_STEP);
    ++step;
    q->monitorList.resize(TQOR_TABLE_STEP);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(kTables[step].location, -1, 0, "%s", kTables[step].text);
    TSL_LogClose(log);
    TSL_CfgClose(cfg);
    return nullptr;
  }
  TQOR_HBStop(q.get());
  q->cfg = cfg;
  q->log = log;
  TSL_ComboInit(&q->recorder);
  return q.release();
}

int TQOR_RequestStop(HTQOR q) {
  if (BadHandle(q)) return -1;
  q->stop = 1;
  tqor::WakeLoop(q);
  return 0;
}

TSL_LOG* TQOR_GetLog(HTQOR q) {
  if (BadHandle(q)) return nullptr;
  return q->log;
}

int TQOR_End(HTQOR q) {
  if (BadHandle(q)) return -1;
  for (long i = 0; i < TQOR_MAX_LISTENERS; ++i) {
    TQOR_LISTENER& l = q->listeners[static_cast<size_t>(i)];
    if (!l.inUse) continue;
    const std::string name(l.name, strnlen(l.name, sizeof l.name));
    bool failed = false;
    if (l.ipc != nullptr && TIPC_Close(l.ipc) != 0) {
      TSL_PushStatus(15205010, -1, 0, "Error closing IPC for Listener %s!", name);
      failed = true;
    }
    if (l.ipc != nullptr && TIPC_Free(l.ipc) != 0) {
      TSL_PushStatus(15205020, -1, 0, "Error freeing IPC for Listener %s!", name);
      failed = true;
    }
    l = TQOR_LISTENER{};
    if (failed) {
      TSL_PushStatus(15125010, -1, 0, "Error Removing Listener at Pos# %d!", static_cast<int>(i));
      return -1;
    }
  }
  if (EndAgents(q) != 0) TSL_LogWrite(q->log, 1, "Error on EndAgents!");
  if (TQOR_RemoveAllSessions(q) != 0) return -1;
  if (q->security != nullptr && TSEC_End(q->security) == 0) q->security = nullptr;
  TQOR_HBStop(q);
  TQOR_HBSavePartners(q, 2);
  return 0;
}

int TQOR_Free(HTQOR q) {
  if (BadHandle(q)) return 0;
  TSL_ComboClose(&q->recorder);
  if (q->qorData != nullptr) TQORDATA_destroy(q->qorData);
  if (q->monitorData != nullptr) TQORMON_destroy(q->monitorData);
  // A server freed without its orderly end still lets go of its sockets and store.
  for (auto& l : q->listeners) {
    if (l.inUse && l.ipc != nullptr) {
      TIPC_Close(l.ipc);
      TIPC_Free(l.ipc);
    }
  }
  if (q->security != nullptr) TSEC_End(q->security);
  TSL_LogClose(q->log);
  TSL_CfgClose(q->cfg);
  delete q;
  return 0;
}
