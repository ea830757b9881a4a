// Start-up and shut-down of an agent: command line, program folder, configuration
// database, log, login, and what is closed after the loop.
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "frame_state.h"
#include "tmsg/ipc.h"
#include "tsl/clock.h"
#include "tsl/format.h"
#include "tsl/locks.h"
#include "tsl/signals.h"
#include "tsl/status.h"
#include "tsl/strings.h"

extern char** environ;

namespace tagent {

FrameState& State() {
  static FrameState state;
  return state;
}

long Loc(long function, long site) {
  const long module = State().program != nullptr ? State().program->module : 0;
  return module * 1000000 + function * 1000 + site;
}

namespace {

constexpr const char* kPasswordVariable = "VZK_AGENT_PASSWORD";

time_t FrameClock() { return static_cast<time_t>(TSL_ClockNow()); }

std::string FullVersion(const TAGENT_PROGRAM& p) {
  return std::string(p.version != nullptr ? p.version : "") + (p.buildSuffix != nullptr ? p.buildSuffix : "");
}

// The folder of the running program: of argv[0] when that is a path, else of the file the
// kernel ran.
std::string ProgramFolder(const char* argv0) {
  std::string path = argv0 != nullptr ? argv0 : "";
  if (path.find('/') == std::string::npos) {
    char exe[PATH_MAX + 1] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, PATH_MAX);
    path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The password from the environment; its text is wiped there too, so that it shows neither in
// the environment of the agent's children nor in /proc/<pid>/environ.
std::string TakePasswordFromEnvironment() {
  std::string value;
  const size_t len = std::strlen(kPasswordVariable);
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (std::strncmp(*e, kPasswordVariable, len) != 0 || (*e)[len] != '=') continue;
    char* v = *e + len + 1;
    if (value.empty()) value = v;
    explicit_bzero(v, std::strlen(v));
  }
  unsetenv(kPasswordVariable);
  return value;
}

// A start-up failure before the log: the stack to standard output.
int FailToStdout() {
  TSL_PrintStatus(stdout);
  std::fflush(stdout);
  TSL_ResetStatus(0);
  return 1;
}

// Everything opened so far is closed, in reverse order.
void CloseAll(FrameState& st) {
  if (!TIPC_IsBadPointer(st.session)) TSESS_Free(st.session);
  st.session = nullptr;
  if (st.log != nullptr && !TIPC_IsBadPointer(st.log)) TSL_LogClose(st.log);
  st.log = nullptr;
  if (!TSL_CfgBadHandle(st.cfg)) TSL_CfgClose(st.cfg);
  st.cfg = reinterpret_cast<HCFG>(-1);
  if (st.parms != nullptr) TSL_FreeProgramParms(st.parms);
  st.parms = nullptr;
}

int FailToLog(FrameState& st) {
  TSL_PrintStatusToLog(st.log, 1, 1);
  CloseAll(st);
  return 1;
}

int Run(FrameState& st, int argc, char** argv) {
  const TAGENT_PROGRAM& p = *st.program;
  const std::string version = FullVersion(p);
  char hostAddr[65] = {};

  // Relative paths of the agents (../log, ../data, files "in the current folder") land in
  // the installation tree whoever starts the agent; /CFG counts from where it was started.
  char started[PATH_MAX + 1] = {};
  const bool haveStart = ::getcwd(started, PATH_MAX) != nullptr;
  const std::string folder = ProgramFolder(argc > 0 ? argv[0] : nullptr);
  if (::chdir(folder.c_str()) != 0) {
    TSL_PushStatus(Loc(0, 5), -1, 0, "Cannot make the program folder %s the current folder", folder);
    return FailToStdout();
  }

  TSL_TrapSignals(p.appWord);
  st.parms = TSL_LoadProgramParms(argc, argv);
  if (st.parms == nullptr) {
    TSL_PushStatus(Loc(0, 8), -1, 0, "Could not copy the command line");
    return FailToStdout();
  }
  if (argc >= 2 && TSL_strcmpi(argv[1], "-v") == 0) {
    const tsl::FmtArg args[] = {tsl::MakeFmtArg(p.version != nullptr ? p.version : ""),
                                tsl::MakeFmtArg(p.buildSuffix != nullptr ? p.buildSuffix : "")};
    const std::string banner = tsl::FormatOrLiteral(p.banner != nullptr ? p.banner : "%s%s\n", args);
    std::fwrite(banner.data(), 1, banner.size(), stdout);
    std::fflush(stdout);
    CloseAll(st);
    return 0;
  }
  st.programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";

  const char* cfg = TSL_GetPgmParmValue("/CFG");
  if (cfg == nullptr) {
    TSL_PushStatus(Loc(0, 10), -1, 0, "No configuration file specified on the command line for %s (Version %s)",
                   st.programPath, version);
    CloseAll(st);
    return FailToStdout();
  }
  st.cfgFile = cfg;
  // The login record holds 31 characters of each; the name also names the log and settings.
  const char* name = TSL_GetPgmParmValue("/NAME");
  if (name == nullptr || *name == '\0') {
    TSL_PushStatus(Loc(0, 12), -1, 0, "No agent name specified on the command line for %s (Version %s)",
                   st.programPath, version);
    CloseAll(st);
    return FailToStdout();
  }
  if (std::strlen(name) >= TSESS_FIELD) {
    TSL_PushStatus(Loc(0, 14), -1, 0, "Agent name %s is longer than %d characters", std::string(name),
                   static_cast<int>(TSESS_FIELD - 1));
    CloseAll(st);
    return FailToStdout();
  }
  st.name = name;
  const char* given = TSL_GetPgmParmValue("/PASSWORD");
  std::string password = TakePasswordFromEnvironment();
  if (given != nullptr && std::strcmp(given, "-") != 0) {
    explicit_bzero(password.data(), password.size());
    password = given;
  }
  if (password.size() >= static_cast<size_t>(TSESS_FIELD)) {
    explicit_bzero(password.data(), password.size());
    TSL_PushStatus(Loc(0, 16), -1, 0, "The password of agent %s is longer than %d characters", st.name,
                   static_cast<int>(TSESS_FIELD - 1));
    CloseAll(st);
    return FailToStdout();
  }

  std::string path = cfg;
  TSL_ConvertPathSlashes(path.data(), static_cast<long>(path.size() + 1));
  path.resize(std::strlen(path.c_str()));
  if (haveStart && !path.empty() && path[0] != '/') path = std::string(started) + "/" + path;
  st.cfgPath = path;
  st.cfg = TSL_CfgOpen(path.c_str(), TSL_CFG_READWRITE);
  if (TSL_CfgBadHandle(st.cfg)) {
    explicit_bzero(password.data(), password.size());
    TSL_PushStatus(Loc(0, 20), -1, 0, "Error opening config database %s for %s (Version %s)", st.cfgFile,
                   st.programPath, version);
    CloseAll(st);
    return FailToStdout();
  }

  TSESS_LOGIN login{};
  std::memcpy(login.loginId, st.name.data(), st.name.size());
  std::memcpy(login.password, password.data(), password.size());
  explicit_bzero(password.data(), password.size());
  const char* ipc = TSL_GetPgmParmValue("/IPC");

  tsl::SetLogClock(FrameClock);
  st.log = TSL_LogOpen(st.cfg, st.name.c_str());
  if (st.log == reinterpret_cast<TSL_LOG*>(-1)) {
    st.log = nullptr;
    explicit_bzero(&login, sizeof login);
    TSL_PushStatus(Loc(0, 25), -1, 0, "Could not open log file for agent %s (Version %s)", st.name, version);
    CloseAll(st);
    return FailToStdout();
  }
  TSL_LogWrite(st.log, 2, "%s (Version %s) started", st.name, version);

  if (TSL_CfgRead(st.cfg, "/", "HostAddr", T_STRING, 64, nullptr, hostAddr, nullptr) > 0) {
    TSL_LogWrite(st.log, 2, "HostAddr parameter found as %s", std::string(hostAddr));
    TIPC_SetLocalAddress(hostAddr);
  }

  long loginTimeoutMs = 30000;
  if (p.beforeLogin != nullptr && p.beforeLogin(&loginTimeoutMs) < 0) {
    explicit_bzero(&login, sizeof login);
    CloseAll(st);
    return FailToStdout();
  }

  st.session = TSESS_Allocate();
  if (TIPC_IsBadPointer(st.session)) {
    st.session = nullptr;
    explicit_bzero(&login, sizeof login);
    TSL_PushStatus(Loc(0, 30), -1, 0, "Could not allocate HTSESS for agent %s", st.name);
    return FailToLog(st);
  }
  TSESS_SetConfig(st.session, st.cfg);
  TSESS_SetTraceLog(st.session, st.log);
  const int login_rc = TSESS_Login(st.session, ipc, &login, TSESS_LOGIN_AGENT, loginTimeoutMs);
  explicit_bzero(&login, sizeof login);
  if (login_rc < 0) {
    TSL_PushStatus(Loc(0, 40), -1, 0, "Could not log into the QOR");
    return FailToLog(st);
  }

  const int loop = RunLoop();
  if (p.stop != nullptr) p.stop(st.agent);
  TSL_LogWrite(st.log, 2, "%s shut down", st.name);
  // A stop request has ended the session already.
  const bool stopped = loop == 0 && st.stop != 0;
  CloseAll(st);
  return stopped ? 0 : 1;
}

}  // namespace
}  // namespace tagent

int TAGENT_Main(const TAGENT_PROGRAM* program, int argc, char** argv) {
  if (program == nullptr) return 1;
  TSL_InitLocks();
  tagent::FrameState& st = tagent::State();
  st = tagent::FrameState{};
  st.program = program;
  return tagent::Run(st, argc, argv);
}

HTSESS TAGENT_GetSession() { return tagent::State().session; }
HCFG TAGENT_GetConfig() { return tagent::State().cfg; }
const char* TAGENT_GetConfigPath() { return tagent::State().cfgPath.c_str(); }
TSL_LOG* TAGENT_GetLog() { return tagent::State().log; }
const char* TAGENT_GetName() { return tagent::State().name.c_str(); }
long TAGENT_GetModule() { return tagent::State().program != nullptr ? tagent::State().program->module : 0; }
long TAGENT_GetSleepInterval() { return tagent::State().sleepMs; }
void TAGENT_SetSleepInterval(long milliseconds) { tagent::State().sleepMs = milliseconds < 0 ? 0 : milliseconds; }
int TAGENT_StopRequested() { return tagent::State().stop; }
void TAGENT_SetIdleDeadline(long seconds) { tagent::State().idleDeadlineSec = seconds < 0 ? -1 : seconds; }
