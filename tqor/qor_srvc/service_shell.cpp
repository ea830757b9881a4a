// The service shell: command line, service procedure, control handler and reports.
#include "tqor/service_shell.h"

#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "tqor/server.h"
#include "tqor/server_agents.h"
#include "tsl/locks.h"
#include "tsl/log.h"
#include "tsl/status.h"
#include "tsl/threads.h"
#include "vzk/eventlog/eventlog.h"
#include "vzk/registry/registry.h"
#include "vzk/service/service.h"

namespace {

struct Shell {
  std::atomic<HTQOR> server{nullptr};
  std::atomic<bool> stopRequested{false};
  bool debug = false;
  int lastError = 0;
  long state = VZKSVC_STOPPED;
  long checkPoint = 1;
  std::mutex reportMu;
  bool startFailed = false;
};

Shell& S() {
  static Shell s;
  return s;
}

void SleepMs(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// "-word" or "/word", compared without case.
bool IsOption(const char* arg, const char* word) {
  return arg != nullptr && (arg[0] == '-' || arg[0] == '/') && strcasecmp(arg + 1, word) == 0;
}

std::string LastErrorText() {
  char buf[256];
  return TQOR_GetLastErrorText(buf, sizeof buf);
}

void PrintUsage() {
  const char* p = TQOR_PROGRAM_NAME;
  std::printf("%s -install [-auto] to install the service. -auto for auto startup\n", p);
  std::printf("%s -remove          to remove the service\n", p);
  std::printf("%s -start           to manually start the installed service\n", p);
  std::printf("%s -stop            to manually stop the installed service\n", p);
  std::printf("%s -debug <params>  to run as a console app for debugging\n", p);
  std::printf("%s -v               to print the version\n", p);
}

// Turns a service-layer result into the errno that the last-error text shows.
void SetErrno(int rc) {
  switch (rc) {
    case VZKSVC_EXISTS: errno = EEXIST; break;
    case VZKSVC_NO_SERVICE: errno = ENOENT; break;
    case VZKSVC_ALREADY_RUNNING: errno = EALREADY; break;
    case VZKSVC_NOT_ACTIVE: errno = ESRCH; break;
    default: if (errno == 0) errno = EIO; break;
  }
}

bool CmdInstall(bool automatic) {
  const char* name = TQOR_ServiceName();
  char path[513] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof path - 1)) {
    if (n > 0) errno = ENAMETOOLONG;
    std::printf("Unable to install %s - %s\n", name, LastErrorText().c_str());
    return false;
  }
  errno = 0;
  const int rc = VZKSVC_CreateService(name, name, path, automatic ? VZKSVC_AUTO_START : VZKSVC_DEMAND_START);
  if (rc != VZKSVC_OK) {
    SetErrno(rc);
    std::printf("CreateService failed - %s\n", LastErrorText().c_str());
    return false;
  }
  std::printf("%s installed.\n", name);
  std::printf("Service entry written to %s\n", VZKREG_HivePath(VZKREG_HKEY_LOCAL_MACHINE).c_str());
  std::printf("Unit file written to %s\n", VZKSVC_UnitPath(name).c_str());
  if (automatic) std::printf("Unit enabled by %s\n", VZKSVC_UnitLinkPath(name).c_str());
  return true;
}

// The stop half of -remove and -stop. false when the service is not installed; *running
// tells whether it was running.
bool StopAndWait(bool* stopped, bool* running) {
  const char* name = TQOR_ServiceName();
  VZKSVC_STATUS st;
  *stopped = true;
  *running = false;
  errno = 0;
  const int rc = VZKSVC_ControlService(name, VZKSVC_CONTROL_STOP, &st);
  if (rc == VZKSVC_NO_SERVICE || rc == VZKSVC_ERROR) {
    SetErrno(rc);
    std::printf("OpenService failed - %s\n", LastErrorText().c_str());
    return false;
  }
  if (rc != VZKSVC_OK) return true;  // not running: nothing to stop
  *running = true;
  std::printf("Stopping %s.", name);
  std::fflush(stdout);
  SleepMs(1000);
  // A signalled daemon says STOP_PENDING once its control thread has the signal; until
  // it is gone it counts as stopping. Bounded, so a hung daemon does not hang us.
  for (int i = 0; i < 120; ++i) {
    if (VZKSVC_QueryServiceStatus(name, &st) != 0 || st.state == VZKSVC_STOPPED) break;
    std::printf(".");
    std::fflush(stdout);
    SleepMs(1000);
  }
  *stopped = VZKSVC_QueryServiceStatus(name, &st) == 0 && st.state == VZKSVC_STOPPED;
  std::printf(*stopped ? "\n%s stopped.\n" : "\n%s failed to stop.\n", name);
  return true;
}

bool CmdRemove() {
  bool stopped = true, running = false;
  if (!StopAndWait(&stopped, &running)) return false;
  const int rc = VZKSVC_DeleteService(TQOR_ServiceName());
  if (rc != VZKSVC_OK) {
    SetErrno(rc);
    std::printf("DeleteService failed - %s\n", LastErrorText().c_str());
    return false;
  }
  std::printf("%s removed.\n", TQOR_ServiceName());
  return stopped;
}

bool CmdStop() {
  bool stopped = true, running = false;
  if (!StopAndWait(&stopped, &running)) return false;
  // Nothing stopped is a failure of the stop, not a success.
  if (!running) std::printf("\n%s is not running!\n", TQOR_ServiceName());
  return running && stopped;
}

bool CmdStart() {
  const char* name = TQOR_ServiceName();
  errno = 0;
  const int rc = VZKSVC_StartService(name);
  if (rc == VZKSVC_NO_SERVICE) {
    SetErrno(rc);
    std::printf("OpenService failed - %s\n", LastErrorText().c_str());
    return false;
  }
  if (rc == VZKSVC_ALREADY_RUNNING) {
    std::printf("\n%s is already running!\n", name);
    return true;
  }
  if (rc != VZKSVC_OK) return false;
  std::printf("Starting %s.", name);
  std::fflush(stdout);
  SleepMs(1000);
  VZKSVC_STATUS st;
  int stoppedSeen = 0;
  for (int i = 0; i < 120; ++i) {
    if (VZKSVC_QueryServiceStatus(name, &st) != 0) break;
    if (st.state == VZKSVC_RUNNING) {
      std::printf("\n%s started.\n", name);
      std::fflush(stdout);
      SleepMs(2000);
      return true;
    }
    std::printf(".");
    std::fflush(stdout);
    if (st.state == VZKSVC_STOPPED && ++stoppedSeen >= 3) break;
    SleepMs(1000);
  }
  const bool running = VZKSVC_QueryServiceStatus(name, &st) == 0 && st.state == VZKSVC_RUNNING;
  std::printf(running ? "\n%s started.\n" : "\n%s failed to start. Check the QOR.log!\n", name);
  std::fflush(stdout);
  SleepMs(2000);
  return running;
}

int ConsoleHandler(long event) {
  if (event != VZKSVC_CTRL_C_EVENT && event != VZKSVC_CTRL_BREAK_EVENT) return 0;
  std::printf("Stopping %s.\n", TQOR_ServiceName());
  std::fflush(stdout);
  TQOR_ServiceStop();
  return 1;
}

bool RunDebug() {
  S().debug = true;
  std::printf("Debugging %s.\n", TQOR_ServiceName());
  std::fflush(stdout);
  VZKSVC_SetConsoleCtrlHandler(ConsoleHandler);
  TQOR_ServiceStart();
  VZKSVC_EndCtrlThread();
  return !S().startFailed;
}

}  // namespace

const char* TQOR_ServiceName() {
  static const std::string name = std::string(TQOR_MODULE_TITLE) + " " + TQOR_SERVICE_VERSION;
  return name.c_str();
}

char* TQOR_GetLastErrorText(char* buffer, long size) {
  if (buffer == nullptr || size <= 0) return buffer;
  const int err = errno;
  buffer[0] = '\0';
  if (err == 0) return buffer;
  std::string msg = std::strerror(err);
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r')) msg.pop_back();
  if (msg.empty() || static_cast<long>(msg.size()) > size - 14) return buffer;
  std::snprintf(buffer, static_cast<size_t>(size), "%s (0x%x)", msg.c_str(), static_cast<unsigned>(err));
  return buffer;
}

void TQOR_AddToMessageLog(const char* text) {
  if (S().debug) return;
  S().lastError = errno;
  VZKEVT_SOURCE* src = VZKEVT_RegisterEventSource(TQOR_ServiceName());
  if (src == nullptr) return;
  char head[256];
  std::snprintf(head, sizeof head, "%s error: %d", TQOR_ServiceName(), S().lastError);
  const char* strings[2] = {head, text ? text : ""};
  VZKEVT_ReportEvent(src, VZKEVT_ERROR_TYPE, 0, 0, 2, strings);
  VZKEVT_DeregisterEventSource(src);
}

long TQOR_ShowMessageBox(void* arg) {
  std::string text = arg ? static_cast<const char*>(arg) : "";
  bool error = false;
  if (!text.empty() && (text[0] == '0' || text[0] == '1')) {
    error = text[0] == '0';
    text.erase(0, 1);
  }
  std::fprintf(stderr, "%s: %s%s\n", TQOR_PROGRAM_NAME, error ? "" : "warning: ", text.c_str());
  std::fflush(stderr);
  return 0;
}

int TQOR_ReportStatus(long currentState, long win32ExitCode, long waitHint) {
  if (S().debug) return 1;
  std::lock_guard<std::mutex> lock(S().reportMu);
  S().state = currentState;
  VZKSVC_STATUS st;
  st.state = currentState;
  st.controlsAccepted = currentState == VZKSVC_START_PENDING ? 0 : VZKSVC_ACCEPT_STOP;
  st.checkPoint = (currentState == VZKSVC_RUNNING || currentState == VZKSVC_STOPPED) ? 0 : S().checkPoint++;
  st.win32ExitCode = win32ExitCode;
  st.waitHint = waitHint;
  if (VZKSVC_SetServiceStatus(&st) != VZKSVC_OK) {
    TQOR_AddToMessageLog("SetServiceStatus");
    return 0;
  }
  return 1;
}

int TQOR_ServiceStop() {
  // Runs on the control thread: it only sets the flag, and the service thread writes the
  // log line, so the log is only ever written by one thread.
  S().stopRequested = true;
  HTQOR q = S().server.load();
  return q != nullptr ? TQOR_RequestStop(q) : 0;
}

void TQOR_ServiceCtrl(long control) {
  long state;
  {
    std::lock_guard<std::mutex> lock(S().reportMu);
    state = S().state;
  }
  if (control == VZKSVC_CONTROL_STOP) {
    state = VZKSVC_STOP_PENDING;
    TQOR_ServiceStop();
  }
  TQOR_ReportStatus(state, 0, 0);
}

bool TQOR_PathsFromImage(const std::string& image, std::string* workDir, std::string* cfgPath) {
  const size_t p = image.find_last_of("/\\");
  if (p == std::string::npos) return false;
  *workDir = p == 0 ? image.substr(0, 1) : image.substr(0, p);
  const size_t b = workDir->find_last_of("/\\");
  const std::string base = b == std::string::npos ? std::string(".") : workDir->substr(0, b);
  *cfgPath = base + "/cfg/vzkscom.cfg";
  return true;
}

void TQOR_ServiceStart() {
  Shell& s = S();
  s.startFailed = true;
  if (!TQOR_ReportStatus(VZKSVC_START_PENDING, 0, 3000)) return;
  const char* name = TQOR_ServiceName();
  const std::string key = VZKSVC_ServiceKey(name);
  std::string cfgPath = "../cfg/vzkscom.cfg";
  char image[513] = {};
  long type = 0, len = 0;
  const int rc = VZKREG_QueryValue(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "ImagePath", &type, image,
                                   sizeof image - 1, &len);
  char msg[300];
  if (rc == VZKREG_NO_KEY) {
    std::snprintf(msg, sizeof msg, "No Key Value in registry for %s!", name);
    TQOR_AddToMessageLog(msg);
  } else if (rc != VZKREG_OK) {
    std::snprintf(msg, sizeof msg, "No ImagePath Value in registry for %s!", name);
    TQOR_AddToMessageLog(msg);
  } else if (type != VZKREG_SZ && type != VZKREG_EXPAND_SZ) {
    std::snprintf(msg, sizeof msg, "Invalid Value Type for ImagePath %ld", type);
    TQOR_AddToMessageLog(msg);
    return;
  } else {
    std::string workDir, path;
    if (TQOR_PathsFromImage(std::string(image, strnlen(image, sizeof image)), &workDir, &path) &&
        ::chdir(workDir.c_str()) == 0)
      cfgPath = path;
  }
  TQOR_SetConfigPath(cfgPath.c_str());

  // Before anything touches the log or a port: another server on this installation keeps
  // both, and this start fails.
  std::string lockText;
  if (TQOR_TakeStartLock(cfgPath.c_str(), &lockText) != 0) {
    std::printf("%s\n", lockText.c_str());
    std::fflush(stdout);
    TQOR_AddToMessageLog(lockText.c_str());
    return;
  }
  struct LockRelease {
    ~LockRelease() { TQOR_ReleaseStartLock(); }
  } lockRelease;

  HTQOR q = TQOR_Alloc();
  if (q == nullptr) return;
  s.server = q;
  if (s.stopRequested) TQOR_RequestStop(q);
  bool ok = TQOR_ReportStatus(VZKSVC_START_PENDING, 0, 5000) != 0;
  if (ok && TQOR_Begin(q) != 0) {
    static const char kText[] =
        " Zelko Varnosk Server Error:\n\nAn error occurred in server initialization. See log file 'QOR.log'!";
    TQOR_AddToMessageLog(kText);
    std::string box = kText;
    box[0] = '0';
    std::thread t(TQOR_ShowMessageBox, static_cast<void*>(box.data()));
    t.join();
    ok = false;
  } else if (ok && TQOR_ReportStatus(VZKSVC_RUNNING, 0, 5000)) {
    TSL_LOG* log = TQOR_GetLog(q);
    TSL_LogWrite(log, 2, "Zelko Varnosk Qor Service started successfully!");
    // Start-up (the auto-start agents among it) is over: from here on logins are served. A
    // console that logged in earlier waited; this line tells when it need not.
    TSL_LogWrite(log, 2, "Zelko Varnosk Qor Service ready: %ld agents started", TQOR_CountRunningAgents(q));
    int r = 0;
    bool stopLogged = false;
    while ((r = TQOR_ServiceLoop(q)) == 0) {
      if (s.stopRequested && !stopLogged) {
        TSL_LogWrite(log, 2, "VZK Qor Service Stop Requested!");
        stopLogged = true;
      }
    }
    if (s.stopRequested && !stopLogged) TSL_LogWrite(log, 2, "VZK Qor Service Stop Requested!");
    if (r == -1) {
      TSL_LogWrite(log, 1, "An Error occurred in the QOR processing!");
      TSL_PrintStatusToLog(log, 1, 1);
    } else {
      s.startFailed = false;
    }
    TQOR_End(q);
    TSL_LogWrite(log, 2, "Zelko Varnosk Qor Service stopped.");
  }
  TSL_PrintStatusToLog(TQOR_GetLog(q), 1, 1);
  s.server = nullptr;
  TQOR_Free(q);
  TSL_ResetStatus(0);
}

void TQOR_ServiceMain(int, char**) {
  if (VZKSVC_RegisterServiceCtrlHandler(TQOR_ServiceName(), TQOR_ServiceCtrl) != VZKSVC_OK) return;
  if (TQOR_ReportStatus(VZKSVC_START_PENDING, 0, 3000)) TQOR_ServiceStart();
  TQOR_ReportStatus(VZKSVC_STOPPED, S().lastError, 0);
}

int TQOR_ShellMain(int argc, char** argv) {
  TSL_InitLocks();
  TSL_InitThreads();
  const char* a1 = argc > 1 ? argv[1] : nullptr;
  bool ok = true;
  if (IsOption(a1, "v")) {
    std::printf("\nThe version of Varnosk Server: %s%s\n", TQOR_VERSION, TQOR_BUILD_SUFFIX);
  } else if (IsOption(a1, "install")) {
    ok = CmdInstall(argc > 2 && IsOption(argv[2], "auto"));
  } else if (IsOption(a1, "remove")) {
    ok = CmdRemove();
  } else if (IsOption(a1, "start")) {
    ok = CmdStart();
  } else if (IsOption(a1, "stop")) {
    ok = CmdStop();
  } else if (IsOption(a1, "debug")) {
    ok = RunDebug();
  } else if (IsOption(a1, "?") || IsOption(a1, "h")) {
    PrintUsage();
  } else {
    PrintUsage();
    std::printf("\nStartServiceCtrlDispatcher being called.\n");
    std::printf("This may take several seconds.  Please wait.\n");
    std::fflush(stdout);
    if (VZKSVC_StartServiceCtrlDispatcher(TQOR_ServiceName(), TQOR_ServiceMain, argc, argv) != VZKSVC_OK) {
      TQOR_AddToMessageLog("StartServiceCtrlDispatcher failed.");
      ok = false;
    }
  }
  std::fflush(stdout);
  TSL_TermThreads();
  return ok ? 0 : 1;
}
