// The query agent: the shared agent frame with the query agent's words, its own agent
// database, and the statement language over the data stores.
#include <cstring>
#include <string>

#include "query/tquery.h"
#include "tagent/frame.h"
#include "tsl/log.h"
#include "tsl/status.h"

namespace {

HCFG g_agentConfig = reinterpret_cast<HCFG>(-1);

// The agent's own database: CFGFILE of "AGENTS/<name>", or of the name cut at its last "_".
int BeforeLogin(long*) {
  std::string name = TAGENT_GetName();
  char file[129] = {};
  for (;;) {
    const std::string key = "AGENTS/" + name;
    if (TSL_CfgRead(TAGENT_GetConfig(), key.c_str(), "CFGFILE", T_STRING, 128, nullptr, file, nullptr) > 0) break;
    const size_t cut = name.rfind('_');
    if (cut == std::string::npos || cut == 0) {
      file[0] = '\0';
      break;
    }
    name.resize(cut);
  }
  std::string path = file;
  if (!path.empty() && path[0] == '"') {
    path.erase(0, 1);
    if (const size_t q = path.find('"'); q != std::string::npos) path.resize(q);
  }
  if (path.empty()) {
    TSL_PushStatus(27, -1, 0, "Error opening agent config database");
  } else {
    g_agentConfig = TSL_CfgOpen(path.c_str(), TSL_CFG_READWRITE);
    if (!TSL_CfgBadHandle(g_agentConfig)) return 0;
    TSL_PushStatus(28, -1, 0, "Error opening agent config database");
  }
  TSL_PrintStatusToLog(TAGENT_GetLog(), 1, 0);
  return -1;
}

int Start(void** agent) {
  TQRY_PLACES places{"../data", "../tmp"};
  places.commonAnswer = TAGENT_HandleCommonMessage;
  places.stopRequested = TAGENT_StopRequested;
  places.log = TAGENT_GetLog();
  VZKQRYSTRUCT* st = TQRY_Init(TAGENT_GetName(), TAGENT_GetConfig(), places);
  if (st == nullptr) {
    TSL_PushStatus(22000010, -1, 0, "Error initializing query agent");
    TSL_PrintStatusToLog(TAGENT_GetLog(), 1, 0);
    return -1;
  }
  *agent = st;
  return 0;
}

int Handle(void* agent, TIPC_MSG* msg) {
  const int r = TQRY_HandleMessage(static_cast<VZKQRYSTRUCT*>(agent), TAGENT_GetSession(), msg);
  if (r != 0) TSESS_FreeMessage(msg);
  return r;
}

void Stop(void* agent) {
  TQRY_Free(static_cast<VZKQRYSTRUCT*>(agent));
  if (!TSL_CfgBadHandle(g_agentConfig)) TSL_CfgClose(g_agentConfig);
  g_agentConfig = reinterpret_cast<HCFG>(-1);
}

}  // namespace

int main(int argc, char** argv) {
  TAGENT_PROGRAM program = {
      "Query", "\nThe version of Query Agent: %s%s\n", "02.00.08", ":21", 0, Start, Handle, nullptr, "", Stop,
  };
  program.beforeLogin = BeforeLogin;
  program.queueError = "Error getting TMSG in collector";
  program.messageError = "Error processing command";
  program.reportUnhandledReplies = 1;
  return TAGENT_Main(&program, argc, argv);
}
