// The agent database that CFGFILE names.
#include <cstring>
#include <string>

#include "nuv/collector.h"
#include "tsl/status.h"

namespace {
HCFG g_agentConfig = reinterpret_cast<HCFG>(-1);
HCFG g_systemConfig = reinterpret_cast<HCFG>(-1);
const char* g_agentType = "NUV";
}  // namespace

HCFG TNUV_GetSystemConfig() { return g_systemConfig; }
const char* TNUV_GetAgentType() { return g_agentType; }

HCFG TNUV_GetAgentConfig() { return g_agentConfig; }

void TNUV_CloseAgentConfig() {
  if (!TSL_CfgBadHandle(g_agentConfig)) TSL_CfgClose(g_agentConfig);
  g_agentConfig = reinterpret_cast<HCFG>(-1);
}

int TNUV_OpenAgentConfig(HCFG system, const char* agentName, HCFG* agentConfig, long* loginTimeoutSec) {
  if (TSL_CfgBadHandle(system) || agentName == nullptr || agentConfig == nullptr || loginTimeoutSec == nullptr)
    return -1;
  g_systemConfig = system;
  g_agentType = TNUV_AgentTypeWord(agentName);
  const std::string path = std::string("AGENTS/") + agentName;
  char file[128] = {};
  if (TSL_CfgRead(system, path.c_str(), "CFGFILE", T_STRING, sizeof file, nullptr, file, nullptr) <= 0) {
    TSL_PushStatus(10000027, -1, 0, "Error getting agent config file %s/CFGFILE", path);
    return -1;
  }
  file[sizeof file - 1] = '\0';
  std::string name = file;
  if (!name.empty() && name[0] == '"') {
    name.erase(0, 1);
    if (const size_t q = name.find('"'); q != std::string::npos) name.resize(q);
  }
  int32_t timeout = 30;
  const int32_t def = 30;
  if (TSL_CfgRead(system, path.c_str(), "DefaultLoginTimeout", T_LONG, 4, &def, &timeout, nullptr) != 4) {
    TSL_PushStatus(10000028, -1, 0, "Error getting %s/DefaultLoginTimeout", path);
    return -1;
  }
  const HCFG h = name.empty() ? reinterpret_cast<HCFG>(-1) : TSL_CfgOpen(name.c_str(), TSL_CFG_READWRITE);
  if (TSL_CfgBadHandle(h)) {
    TSL_PushStatus(10000028, -1, 0, "Error opening agent config database");
    return -1;
  }
  g_agentConfig = h;
  *agentConfig = h;
  *loginTimeoutSec = timeout;
  return 0;
}
