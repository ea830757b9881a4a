// TNUV_Init: the host entity, the host probes and the collector's data.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "nuv/collector.h"
#include "nuv/colldefs.h"
#include "nuv/entities.h"
#include "nuv/os_driver.h"
#include "nuv/os_probes.h"
#include "nuv/tdbc.h"
#include "tsl/cfgschema.h"
#include "tsl/entity.h"
#include "tsl/status.h"
#include "tsl/sysinfo.h"

namespace {

long g_maxLogfileReadSize = 4000000;
TNUV_OSCONTEXT* g_osContext = nullptr;

template <size_t N>
void CopyCut(char (&out)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

bool EntityExists(HCFG cfg, const std::string& name) {
  TSL_ENTITY e{};
  const bool found = TSL_GetEntityInfo(cfg, name.c_str(), &e) == 0;
  if (!found) TSL_ResetStatus(0);  // the look-up's "Entity not found" is no failure here
  return found;
}

// The host entity: written once, when the database holds no entity of the agent's type.
int RegisterHostEntity(HCFG cfg, TSL_LOG* log, const char* typeWord) {
  long type = 0;
  if (TSL_StrToEntType(typeWord, &type) != 0) return -1;
  TSL_ENTITY_SUMMARY* list = nullptr;
  const long n = TSL_GetEntities(cfg, 0, 0, &list);
  bool have = false;
  for (long i = 0; i < n; ++i) have = have || list[i].type == type;
  std::free(list);
  if (n == -1) return -1;
  if (have) return 0;

  const bool vuv = type == TSL_ENT_VUV;
  char family[32] = {};
  if (!vuv) TNUV_OSVersionText(family, sizeof family);
  std::string name = vuv ? "VUV" : family;
  if (EntityExists(cfg, name)) {
    name += "_OS";
    // Never write over an entity someone else defined.
    if (EntityExists(cfg, name)) {
      TSL_LogWrite(log, 1, "Host entity not registered: entities %s and %s exist already", std::string(name, 0, name.size() - 3), name);
      return 0;
    }
  }
  TSL_ENTITY e{};
  CopyCut(e.name, name);
  e.type = type;
  TSL_GetSystemOSVer(e.version, sizeof e.version);
  e.stdRule = vuv ? 1 : 0;
  if (TSL_WriteEntityInfo(cfg, &e) != 0) return -1;
  TSL_LogWrite(log, 2, "Host entity %s registered (type %s, version %s)", name, std::string(typeWord),
               std::string(e.version));
  return 0;
}

// One long setting under the agent's key; false when it is there but not a long.
bool ReadLong(HCFG cfg, const char* path, const char* name, int32_t def, int32_t& out) {
  int32_t v = 0;
  if (TSL_CfgRead(cfg, path, name, T_LONG, 4, &def, &v, nullptr) != 4) return false;
  out = v;
  return true;
}

}  // namespace

const char* TNUV_AgentTypeWord(const char* agentName) {
  return agentName != nullptr && strcasecmp(agentName, "VUV") == 0 ? "VUV" : "NUV";
}

long TNUV_GetMaxLogfileReadSize() { return g_maxLogfileReadSize; }
TNUV_OSCONTEXT* TNUV_GetOSContext() { return g_osContext; }

COLLDATA* TNUV_Init(HCFG system, TSL_LOG* log, const char* agentName) {
  if (TSL_CfgBadHandle(system) || agentName == nullptr) return nullptr;
  if (RegisterHostEntity(system, log, TNUV_AgentTypeWord(agentName)) != 0) {
    TSL_PushStatus(10010005, -1, 0, "Error registering the host entity");
    return nullptr;
  }
  // The driver's probe context lives as long as the collector's data.
  TDBC_SetLog(log);
  if (g_osContext == nullptr) {
    if (TDBC_Init() != 0) return nullptr;
    g_osContext = TDBCNUV_Context();
  }

  std::unique_ptr<COLLDATA> data(new (std::nothrow) COLLDATA);
  if (data == nullptr) {
    TSL_PushStatus(10010050, -1, 0, "Could not allocate memory for COLLDATA");
    return nullptr;
  }
  const std::string path = std::string("Agents/") + agentName;
  CopyCut(data->configPath, path);
  const char* p = data->configPath;

  int32_t sizes[4] = {5, 5, 5, 5};
  struct Setting {
    const char* name;
    int32_t def;
    int32_t* out;
    long location;
    const char* text;
  };
  int32_t maxRead = 4000000;
  int32_t maxBindBuffer = TNUV_DEFAULT_MAXBINDBUFFER;
  int32_t scriptTimeoutSec = 10, scriptOutputMax = 1048576, sysmonTimeoutSec = 5;
  const Setting settings[] = {
      {"EntityArraySize", 5, &sizes[0], 10010010, "Error retreiving EntityArraySize"},
      {"UserArraySize", 5, &sizes[1], 10010020, "Error retreiving UserArraySize"},
      {"ObjectArraySize", 5, &sizes[2], 10010030, "Error retreiving ObjectArraySize"},
      {"QueueArraySize", 5, &sizes[3], 10010040, "Error retreiving QueueArraySize"},
      {"DEFAULTLOGINTIMEOUT", 30, &data->defaultLoginTimeout, 10010050, "Error retreiving Default Login Timeout"},
      {"DEFAULTQUERYTIMEOUT", 30, &data->defaultQueryTimeout, 10010050, "Error retreiving Default Login Timeout"},
      {"MAXLOGFILEREADSIZE", 4000000, &maxRead, 10010050, "Error retreiving MAXLOGFILEREADSIZE"},
      {"ExecScriptTimeoutSec", 10, &scriptTimeoutSec, 10010055, "Error retreiving ExecScriptTimeoutSec"},
      {"ExecScriptOutputMax", 1048576, &scriptOutputMax, 10010056, "Error retreiving ExecScriptOutputMax"},
      {"SysmonTimeoutSec", 5, &sysmonTimeoutSec, 10010057, "Error retreiving SysmonTimeoutSec"},
      {"MaxBindBufferBytes", TNUV_DEFAULT_MAXBINDBUFFER, &maxBindBuffer, 10010058,
       "Error retreiving MaxBindBufferBytes"},
      {"MaxAttachmentsPerSession", TNUV_DEFAULT_MAXSESSIONATTACHMENTS, &data->maxSessionAttachments, 10010059,
       "Error retreiving MaxAttachmentsPerSession"},
      {"MaxAttachments", TNUV_DEFAULT_MAXATTACHMENTS, &data->maxAttachments, 10010061,
       "Error retreiving MaxAttachments"},
  };
  for (const Setting& s : settings) {
    if (!ReadLong(system, p, s.name, s.def, *s.out)) {
      TSL_PushStatus(s.location, -1, 0, s.text);
      return nullptr;
    }
  }
  // A cap of 0 or less would refuse every attachment: the default stands instead.
  if (data->maxSessionAttachments <= 0) data->maxSessionAttachments = TNUV_DEFAULT_MAXSESSIONATTACHMENTS;
  if (data->maxAttachments <= 0) data->maxAttachments = TNUV_DEFAULT_MAXATTACHMENTS;
  g_maxLogfileReadSize = maxRead;
  TNUV_SetMaxBindBufferBytes(maxBindBuffer);
  TSL_LogWrite(log, 2, "MaxLogfileReadSize=%ld", static_cast<long>(maxRead));
  TDBCNUV_SETTINGS driver = TDBCNUV_Settings();
  driver.agentName = TNUV_AgentTypeWord(agentName);
  driver.maxLogfileReadSize = maxRead;
  driver.scriptTimeoutMs = static_cast<long>(scriptTimeoutSec) * 1000;
  driver.scriptOutputMax = scriptOutputMax;
  driver.sysmonTimeoutMs = static_cast<long>(sysmonTimeoutSec) * 1000;
  TDBCNUV_Configure(driver);

  struct Table {
    long location;
    const char* text;
  };
  const Table tables[] = {{10010060, "Could not allocate memory for Entity Array"},
                          {10010070, "Could not allocate memory for User Array"},
                          {10010080, "Could not allocate memory for Object Array"},
                          {10010090, "Could not allocate memory for Queue Array"}};
  for (int i = 0; i < 4; ++i) {
    bool ok = sizes[i] >= 0;
    try {
      if (ok) {
        const auto n = static_cast<size_t>(sizes[i]);
        if (i == 0) data->entities.resize(n);
        if (i == 1) data->users.resize(n);
        if (i == 2) data->objects.resize(n);
        if (i == 3) data->attachments.resize(n);
      }
    } catch (...) {
      ok = false;
    }
    if (!ok) {
      TSL_PushStatus(tables[i].location, -1, 0, tables[i].text);
      return nullptr;
    }
  }

  char qor[32] = {};
  TSL_CfgRead(system, "QOR_INFO", "QorName", T_STRING, sizeof qor, "", qor, nullptr);
  qor[sizeof qor - 1] = '\0';
  std::memcpy(data->qorName, qor, sizeof qor);
  data->log = log;
  data->systemConfig = system;
  return data.release();
}

void TNUV_FreeCollData(COLLDATA* data) {
  if (data != nullptr) {
    // Handles unbound from a lost connection are on no connection's list.
    for (TNUV_OBJECT& o : data->objects)
      if (o.commandHandle != nullptr) TDBC_FreeCmdHandle(o.commandHandle);
    data->objects.clear();
    TNUV_ReleaseConnections(data, nullptr, nullptr);
  }
  delete data;
  if (g_osContext != nullptr) {
    TDBCNUV_Close();
    g_osContext = nullptr;
  }
}
