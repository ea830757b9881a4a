// Command texts of two sessions (ATTACH and RESOLVE with their options, DETACH, RELEASE, SET,
// NOW, SUSPEND, RESUME, ALTER COLLECTION, LIST ... and any other word) through the agent's
// message handler, over the real host driver. After every message the tables agree: each
// attachment's object is in use, an object's reference count is the number of its
// attachments, a user's count is the number of its active ones, and neither attachment cap
// is passed. Releasing both sessions at the end leaves no attachment and no object.
//
// The sessions are plain users: the handler's capability checks find no server to ask and
// refuse the commands that need one, so nothing here runs a program or writes a database.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nuv/attachments.h"
#include "nuv/collector.h"
#include "nuv/messages.h"
#include "testkit/fuzz_commands.h"
#include "tmsg/message.h"
#include "tmsg/session.h"
#include "tsl/cfgtext.h"
#include "tsl/entity.h"
#include "tsl/locks.h"
#include "tsl/status.h"
#include "tsl/sysinfo.h"

namespace {

constexpr int32_t kPerSession = 6, kAll = 10;
constexpr int32_t kQor = 7;

// Collections of the agent database: plain, merged, with bind variables, joined.
const char* const kDefs =
    ",Collections,KEY,\n"
    "Collections/NUV/PROCS/Versions/0.0,Command,STRING,@PROCESSES\n"
    "Collections/NUV/PROCS/Versions/0.0,ROWID,STRING,Pid\n"
    "Collections/NUV/PROCS/Versions/0.0/MERGE,KEYS,STRING,Pid\n"
    "Collections/NUV/STATS/Versions/0.0,Command,STRING,@GLOBALSTATS\n"
    "Collections/NUV/STATS/Versions/0.0,InvertScalarsToRows,LONG,0\n"
    "Collections/NUV/BOUND/Versions/0.0,Command,STRING,@PROCESSES @PID@ @NAME@\n"
    "Collections/NUV/BOUND/Versions/0.0/PARMS/PID,BINDMETHOD,LONG,1\n"
    "Collections/NUV/BOUND/Versions/0.0/PARMS/PID,VARTYPE,LONG,2\n"
    "Collections/NUV/BOUND/Versions/0.0/PARMS/PID,DATATYPE,LONG,3\n"
    "Collections/NUV/BOUND/Versions/0.0/PARMS/PID,MAXARRAY,LONG,4\n"
    "Collections/NUV/BOUND/Versions/0.0/PARMS/NAME,BINDMETHOD,LONG,2\n"
    "Collections/NUV/BOUND/Versions/0.0/PARMS/NAME,VARTYPE,LONG,2\n"
    "Collections/NUV/BOUND/Versions/0.0/PARMS/NAME,DATATYPE,LONG,11\n"
    "Collections/NUV/BOUND/Versions/0.0/PARMS/NAME,SIZE,LONG,16\n"
    "Collections/NUV/BOUND/Versions/0.0/PARMS/NAME,MAXARRAY,LONG,3\n"
    "Collections/NUV/TREE/Versions/0.0,Command,STRING,@PROCESSES\n"
    "Collections/NUV/TREE/Versions/0.0/JOINS/PROCS,JOINBY,STRING,Pid=PPid\n"
    "Collections/NUV/TREE/Versions/0.0/JOINS/PROCS,OUTPUT,STRING,ParentCommand=Command\n"
    "Collections/NUV/TREE/Versions/0.0/JOINS/PROCS,REFRESHOPTION,STRING,ONEACHINTERVAL\n"
    "Collections/NUV/PRIV/Versions/0.0,Command,STRING,@FILESYSTEM\n"
    "Collections/NUV/PRIV/Versions/0.0,Exclusivity,LONG,2\n";

// The agent and its folder, which goes when the process ends.
struct Agent {
  std::string dir;
  HCFG sys = nullptr;
  COLLDATA* data = nullptr;
  HTSESS session = nullptr;
  ~Agent() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

void Put(HCFG h, const char* parent, const char* name, const std::string& v) {
  TSL_CfgWrite(h, parent, name, T_STRING, static_cast<long>(v.size() + 1), v.c_str());
}

Agent& TheAgent() {
  static Agent x;
  static const bool made = [] {
    TSL_InitLocks();
    char tmpl[] = "/tmp/nuv_command_fuzz_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) __builtin_trap();
    x.dir = tmpl;
    const std::string agentFile = x.dir + "/agent.cfg", text = x.dir + "/agent.txt";
    std::ofstream(text) << kDefs;
    HCFG h = TSL_CfgOpen(agentFile.c_str(), TSL_CFG_READWRITE);
    if (TSL_CfgBadHandle(h) || TSL_CfgLoadNoPrintfs(h, text.c_str()) != 0) __builtin_trap();
    TSL_CfgClose(h);
    x.sys = TSL_CfgOpen((x.dir + "/vzkscom.cfg").c_str(), TSL_CFG_READWRITE);
    if (TSL_CfgBadHandle(x.sys)) __builtin_trap();
    Put(x.sys, "QOR_INFO", "QorName", "QORT");
    Put(x.sys, "AGENTS/NUV", "CFGFILE", agentFile);
    Put(x.sys, "LOGFILE/DEFAULT", "PATH", x.dir);
    const int32_t caps[2] = {kPerSession, kAll};
    TSL_CfgWrite(x.sys, "Agents/NUV", "MaxAttachmentsPerSession", T_LONG, 4, &caps[0]);
    TSL_CfgWrite(x.sys, "Agents/NUV", "MaxAttachments", T_LONG, 4, &caps[1]);
    TSL_ENTITY e{};
    std::snprintf(e.name, sizeof e.name, "QORT.HOST");
    e.type = TSL_ENT_NUV;
    std::snprintf(e.connectString, sizeof e.connectString, "host");
    TSL_GetSystemOSVer(e.version, sizeof e.version);
    if (TSL_WriteEntityInfo(x.sys, &e) != 0) __builtin_trap();
    HCFG agentDb = nullptr;
    long timeout = 0;
    if (TNUV_OpenAgentConfig(x.sys, "NUV", &agentDb, &timeout) != 0) __builtin_trap();
    // No log: every refused command would write its reasons there.
    x.data = TNUV_Init(x.sys, nullptr, "NUV");
    x.session = TSESS_Allocate();
    if (x.data == nullptr || TIPC_IsBadPointer(x.session)) __builtin_trap();
    TSL_ResetStatus(0);
    return true;
  }();
  (void)made;
  return x;
}

bool Zero(const int32_t t[3]) { return t[0] == 0 && t[1] == 0 && t[2] == 0; }

void Check(const COLLDATA* d) {
  long all = 0;
  std::vector<long> perSession(2, 0);
  std::vector<int32_t> refs(d->objects.size(), 0);
  std::vector<int32_t> active(d->users.size(), 0);
  for (const TNUV_ATTACHMENT& at : d->attachments) {
    if (Zero(at.address)) continue;
    if (at.objectIndex < 0 || static_cast<size_t>(at.objectIndex) >= d->objects.size()) __builtin_trap();
    if (d->objects[static_cast<size_t>(at.objectIndex)].objectId == 0) __builtin_trap();
    ++refs[static_cast<size_t>(at.objectIndex)];
    if (at.address[0] == 0 && at.address[1] == 0) continue;  // a join's attachment
    ++all;
    if (at.address[1] == 10 || at.address[1] == 11) ++perSession[static_cast<size_t>(at.address[1] - 10)];
    if (at.userIndex >= 0 && static_cast<size_t>(at.userIndex) < d->users.size() && at.active != 0)
      ++active[static_cast<size_t>(at.userIndex)];
  }
  if (all > kAll || perSession[0] > kPerSession || perSession[1] > kPerSession) __builtin_trap();
  for (size_t o = 0; o < d->objects.size(); ++o)
    if (d->objects[o].objectId != 0 && d->objects[o].referenceCount != refs[o]) __builtin_trap();
  for (size_t u = 0; u < d->users.size(); ++u)
    if (!Zero(d->users[u].address) && d->users[u].attachmentCount != active[u]) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  Agent& a = TheAgent();
  static const long kTypes[4] = {TMSG_TYPE_COMMAND, TMSG_TYPE_ATTACH, TMSG_TYPE_DETACH, TMSG_TYPE_RESOLVE};
  int32_t n = 0;
  for (const testkit::FuzzCommand& c : testkit::FuzzCommands(bytes, size, 24)) {
    ++n;
    const unsigned char b = c.control;
    const TMSG_TRIPLE from{{kQor, 10 + (b >> 2 & 1), b >> 3 & 3}};
    // Addressed to the agent, or to one of the objects there are.
    TMSG_TRIPLE to{};
    const size_t pick = b >> 5 & 3;
    size_t seen = 0;
    for (const TNUV_OBJECT& o : a.data->objects) {
      if (o.objectId == 0 || pick == 0) continue;
      if (++seen == pick) to.w[2] = o.objectId;
    }
    TIPC_MSG* msg = testkit::FuzzMessage(kTypes[b & 3], from, to, TMSG_CMDID{from.w[1], n}, c.text);
    if (msg == nullptr) continue;
    TNUV_HandleMessage(a.session, msg, a.data);
    TMSG_FreeMessage(msg);
    TSL_ResetStatus(0);
    Check(a.data);
  }
  for (int32_t s : {10, 11}) {
    const int32_t user[3] = {kQor, s, 0};
    TNUV_Detach(a.data, user, nullptr, 1);
  }
  TSL_ResetStatus(0);
  for (const TNUV_ATTACHMENT& x : a.data->attachments)
    if (!Zero(x.address)) __builtin_trap();
  for (const TNUV_OBJECT& o : a.data->objects)
    if (o.objectId != 0) __builtin_trap();
  return 0;
}
