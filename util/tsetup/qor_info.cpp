// The server identity in the server's configuration database: its name, serial number
// (the QOR id) and domain, and the two listeners the server opens at start-up.
#include <cstdio>
#include <cstring>
#include <string>

#include "bounded_text.h"
#include "module_state.h"
#include "tsetup.h"
#include "tsl/cfg.h"

namespace {

constexpr const char* kQorInfo = "QOR_INFO";
constexpr const char* kClientListener = "LISTENERS/CONN01";
constexpr const char* kEnumListener = "LISTENERS/ENUM01";
constexpr const char* kConnectString = "CONNECTSTRING";
constexpr int32_t kDefaultPort = 12203;

long WriteText(HCFG h, const char* parent, const char* name, const std::string& text) {
  return TSL_CfgWrite(h, parent, name, T_STRING, static_cast<long>(text.size() + 1), text.c_str());
}

}  // namespace

extern "C" {

int32_t T_CfgGetQorInfo(const char* cfg, char* name, char* serial, char* domain, char* port) {
  if (name == nullptr || serial == nullptr || domain == nullptr || port == nullptr) return -1;
  for (char* out : {name, serial, domain, port}) out[0] = '\0';
  if (cfg == nullptr || *cfg == '\0') return -1;
  HCFG h = TSL_CfgOpen(cfg, TSL_CFG_READWRITE);
  if (TSL_CfgBadHandle(h)) return -1;
  TSL_CfgRead(h, kQorInfo, "QORNAME", T_STRING, TSETUP_QORINFO_SIZE, "", name, nullptr);
  int32_t id = 0;
  const int32_t none = 0;
  TSL_CfgRead(h, kQorInfo, "QORID", T_LONG, 4, &none, &id, nullptr);
  if (id > 0) std::snprintf(serial, TSETUP_QORINFO_SIZE, "%ld", static_cast<long>(id));
  TSL_CfgRead(h, kQorInfo, "DOMAINNAME", T_STRING, TSETUP_QORINFO_SIZE, "", domain, nullptr);
  char connect[512] = {};
  TSL_CfgRead(h, kClientListener, kConnectString, T_STRING, sizeof connect, "", connect, nullptr);
  TSL_CfgClose(h);
  const char* comma = std::strrchr(connect, ',');
  const int32_t p = tsetup::DecimalValue(comma != nullptr ? comma + 1 : connect);
  std::snprintf(port, TSETUP_QORINFO_SIZE, "%ld", static_cast<long>(p != 0 ? p : kDefaultPort));
  return 0;
}

int32_t T_SetQorInfo(const char* cfg, const char* name, const char* serial, const char* domain, const char* port) {
  if (cfg == nullptr || *cfg == '\0' || name == nullptr || serial == nullptr || domain == nullptr || port == nullptr)
    return -1;
  tsetup::RememberPath(cfg);
  HCFG h = TSL_CfgOpen(cfg, TSL_CFG_READWRITE);
  if (TSL_CfgBadHandle(h)) return -1;
  WriteText(h, kQorInfo, "QORNAME", name);
  const int32_t id = tsetup::DecimalValue(serial);
  TSL_CfgWrite(h, kQorInfo, "QORID", T_LONG, 4, &id);
  WriteText(h, kQorInfo, "DOMAINNAME", domain);
  tsetup::ModuleState& s = tsetup::State();
  if (s.qorDomain[0] == '\0') tsetup::CopyBounded(s.qorDomain, sizeof s.qorDomain, "WORLD");
  int64_t p = tsetup::DecimalValue(port);
  if (p == 0) p = kDefaultPort;
  // The client listener on every address of the host; the enumeration listener beside it
  // names the client listener it answers for.
  WriteText(h, kClientListener, kConnectString, "SOCKET,STREAM,SERVER,0," + std::to_string(p));
  WriteText(h, kEnumListener, kConnectString, "SOCKET,DGRAM,ENUM,0," + std::to_string(p + 1) + ",CONN01");
  TSL_CfgClose(h);
  return 0;
}

}  // extern "C"
