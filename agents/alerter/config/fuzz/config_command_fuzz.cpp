// The configuration commands as a user with the config capability sends them. The capability
// that the message handler checks comes from the same reading of the object word as the
// command itself, so whatever runs for that user must be a change that the config capability
// allows: no action type or template changes, and every definition it wrote is that user's
// (no administrator's mark) and names the program, files, pipe and templates of its type. A
// text whose object word names nothing changes nothing. The database is the witness.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "alerter/action_authority.h"
#include "alerter/admin.h"
#include "alerter/config_store.h"
#include "tagent/sender.h"
#include "tsl/cfg.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

ALERTSTRUCT* gAlert = nullptr;
int gRuns = 0;
std::string gDir;  // the database's folder, removed at exit

void Write(const std::string& parent, const char* name, const std::string& value) {
  TSL_CfgWrite(gAlert->cfg, parent.c_str(), name, T_STRING, static_cast<long>(value.size() + 1), value.c_str());
}
void Write(const std::string& parent, const char* name, int32_t value) {
  TSL_CfgWrite(gAlert->cfg, parent.c_str(), name, T_LONG, 4, &value);
}

// The administrator's objects that the commands may refer to.
void Seed() {
  // Key names compare without regard to case: "Alerter/Templates" lies below "ALERTER".
  for (const char* k : {"ALERTER", "USERPARMS"}) TSL_CfgDelete(gAlert->cfg, "", k, 1);
  const std::string ext = "ALERTER/ACTIONTYPES/EXT";
  Write(ext, "INTERFACE", 3);
  Write(ext, "CMDLINE", "/bin/true @X@");
  Write(ext, "INPATH", "/tmp/ext.in");
  Write(ext, "IPC", 2);
  Write("ALERTER/ACTIONTYPES/PIPE", "INTERFACE", 4);
  Write("ALERTER/ACTIONTYPES/PIPE", "PIPENAME", "p1");
  Write("Alerter/Templates/output/T1", "SOURCETYPE", 3);
  Write("Alerter/Templates/output/T1", "SOURCEDATA", "SUCCESS;");
  Write("ALERTER/EVENTACTIONS/S1.DB1.EV", "PRIORITY", 5);
  Write("ALERTER/ACTIONS/ADM", "TYPE", "EXT");
  Write("ALERTER/ACTIONS/ADM", "DATA", "{CMDLINE={/bin/false}}");
  Write("ALERTER/ACTIONS/ADM", "SETBYADMIN", "QORT.ADMIN");
  Write("ALERTER/ACTIONS/OWN", "TYPE", "EXT");
  Write("ALERTER/ACTIONS/OWN", "DATA", "{CMDLINE={/bin/true @X@};X={1}}");
}

void Setup() {
  TSL_InitLocks();
  char dir[] = "/tmp/alerter_config_fuzz_XXXXXX";
  if (mkdtemp(dir) == nullptr) __builtin_trap();
  gDir = dir;
  std::atexit([] { std::filesystem::remove_all(gDir); });
  gAlert = new ALERTSTRUCT();
  std::strcpy(gAlert->agentName, "ALERTER");
  std::strcpy(gAlert->qorName, "QORT");
  gAlert->cfg = TSL_CfgOpen((std::string(dir) + "/vzkscom.cfg").c_str(), TSL_CFG_READWRITE);
  if (TSL_CfgBadHandle(gAlert->cfg)) __builtin_trap();
  Seed();
}

std::vector<std::string> Names(const std::string& parent, long type) {
  std::vector<std::string> out;
  const long need = TSL_CfgBldNameList(gAlert->cfg, parent.c_str(), type, 0, nullptr);
  if (need <= 0) return out;
  std::vector<char> names(static_cast<size_t>(need) + 2, '\0');
  if (TSL_CfgBldNameList(gAlert->cfg, parent.c_str(), type, need + 1, names.data()) < 0) return out;
  for (const char* n = names.data(); *n != '\0'; n += std::strlen(n) + 1) out.emplace_back(n);
  return out;
}

// Every entry below key as "path=type:bytes" lines.
void Dump(const std::string& key, std::string* out) {
  for (const std::string& n : Names(key, T_ANY)) {
    std::vector<unsigned char> v(TSL_CFG_MAXVALUE + 1);
    long type = 0;
    const long got = TSL_CfgRead(gAlert->cfg, key.c_str(), n.c_str(), T_ANY, static_cast<long>(v.size()), nullptr,
                                 v.data(), &type);
    *out += key + "/" + n + "=" + std::to_string(type) + ":";
    if (got > 0) out->append(reinterpret_cast<const char*>(v.data()), static_cast<size_t>(got));
    *out += "\n";
    if (type == T_KEY) Dump(key + "/" + n, out);
  }
}
std::string Dump(const std::string& key) {
  std::string out;
  Dump(key, &out);
  return out;
}

// The definitions that hold their own data: action definitions and the event actions that
// use no template, each with what is stored of it.
std::map<std::string, std::string> Definitions() {
  std::map<std::string, std::string> out;
  for (const std::string& n : Names("ALERTER/ACTIONS", T_KEY)) out["ALERTER/ACTIONS/" + n] = Dump("ALERTER/ACTIONS/" + n);
  for (const std::string& h : Names("ALERTER/EVENTACTIONS", T_KEY)) {
    const std::string parent = "ALERTER/EVENTACTIONS/" + h + "/ACTIONS";
    for (const std::string& s : Names(parent, T_KEY)) out[parent + "/" + s] = Dump(parent + "/" + s);
  }
  return out;
}

// The definition at path as the alerter reads it; false when it reads none of its own.
bool Read(const std::string& path, TALERTER_ACTIONDEF* def) {
  const std::string actions = "ALERTER/ACTIONS/";
  if (path.rfind(actions, 0) == 0) return TALERTER_GetActionDef(gAlert, path.substr(actions.size()).c_str(), def) == 0;
  const std::string prefix = "ALERTER/EVENTACTIONS/";
  const size_t mid = path.rfind("/ACTIONS/");
  const std::string handler = path.substr(prefix.size(), mid - prefix.size());
  const std::string sequence = path.substr(mid + 9);
  const size_t dot = handler.rfind('.');
  if (dot == std::string::npos) return false;
  TALERTER_EVENTACTION a{};
  if (TALERTER_GetEventAction(gAlert, handler.substr(0, dot).c_str(), handler.substr(dot + 1).c_str(), sequence.c_str(),
                              &a) != 0 ||
      a.useTemplate != 0)
    return false;
  *def = a.def;
  return true;
}

constexpr long kCommands[] = {TALERTER_CMD_CREATE, TALERTER_CMD_ALTER, TALERTER_CMD_DELETE};

}  // namespace

// The first byte chooses CREATE, ALTER or DELETE; the rest is the text after the command word.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gAlert == nullptr) Setup();
  if (size == 0 || size > 20000) return 0;
  if (++gRuns % 512 == 0) Seed();
  const long command = kCommands[data[0] % 3];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const int capability = TALERTER_ConfigCapability(text.c_str());
  const std::string everything = Dump("ALERTER") + Dump("USERPARMS");
  const std::string adminOnly = Dump("ALERTER/ACTIONTYPES") + Dump("Alerter/Templates");
  const std::map<std::string, std::string> before = Definitions();
  if (capability == TAGENT_CAP_ADMIN) {
    // The handler asks for the admin capability; an administrator's command only has to
    // leave the database readable.
    TALERTER_ConfigCommand(gAlert, command, text.c_str(), "QORT.ADMIN", true);
  } else {
    const int rc = TALERTER_ConfigCommand(gAlert, command, text.c_str(), "QORT.cfg1", false);
    if (capability < 0) {
      if (rc == 0 || Dump("ALERTER") + Dump("USERPARMS") != everything) __builtin_trap();
    } else {
      if (capability != TAGENT_CAP_CONFIG) __builtin_trap();
      if (Dump("ALERTER/ACTIONTYPES") + Dump("Alerter/Templates") != adminOnly) __builtin_trap();
      for (const auto& [path, stored] : Definitions()) {
        const auto was = before.find(path);
        if (was != before.end() && was->second == stored) continue;
        TALERTER_ACTIONDEF def{};
        if (!Read(path, &def)) continue;
        std::string key, type;
        if (def.setByAdmin[0] != '\0' || TALERTER_ProgramKeysDiffer(gAlert, &def, &key, &type) != 0) __builtin_trap();
      }
    }
  }
  TSL_ResetStatus(1);
  return 0;
}
