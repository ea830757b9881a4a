#pragma once
// Services on this platform. The service table is kept in the system hive of the registry
// layer under "SYSTEM\CurrentControlSet\Services\<name>" (values ImagePath, DisplayName,
// Start, Type). Creating a service also writes a systemd unit file into the unit folder
// ($VZK_SYSTEMD_UNIT_DIR, else ~/.config/systemd/user). A started service is a detached
// daemon whose pid and state are kept in a pid file beside the system hive; SIGTERM and
// SIGINT are its stop control.
#include <sys/types.h>

#include <string>
#include <vector>

// States (the service manager's numbering).
inline constexpr long VZKSVC_STOPPED = 1;
inline constexpr long VZKSVC_START_PENDING = 2;
inline constexpr long VZKSVC_STOP_PENDING = 3;
inline constexpr long VZKSVC_RUNNING = 4;

inline constexpr long VZKSVC_ACCEPT_STOP = 1;      // controls accepted
inline constexpr long VZKSVC_CONTROL_STOP = 1;     // controls
inline constexpr long VZKSVC_CONTROL_INTERROGATE = 4;

inline constexpr long VZKSVC_AUTO_START = 2;
inline constexpr long VZKSVC_DEMAND_START = 3;

inline constexpr long VZKSVC_CTRL_C_EVENT = 0;     // console control events
inline constexpr long VZKSVC_CTRL_BREAK_EVENT = 1;

// Results.
inline constexpr int VZKSVC_OK = 0;
inline constexpr int VZKSVC_ERROR = -1;
inline constexpr int VZKSVC_EXISTS = -2;           // create: the service is already recorded
inline constexpr int VZKSVC_NO_SERVICE = -3;       // the service is not recorded
inline constexpr int VZKSVC_ALREADY_RUNNING = -4;  // start: it runs already
inline constexpr int VZKSVC_NOT_ACTIVE = -5;       // control: it does not run
inline constexpr int VZKSVC_NOT_DISPATCHED = -6;   // dispatcher: not started as a service

struct VZKSVC_STATUS {
  long state = VZKSVC_STOPPED;
  long controlsAccepted = 0;
  long win32ExitCode = 0;
  long serviceExitCode = 0;
  long checkPoint = 0;
  long waitHint = 0;
  pid_t pid = 0;
};

// The registry key of a service, its unit file name and path, and its pid file.
std::string VZKSVC_ServiceKey(const char* name);
std::string VZKSVC_UnitName(const char* name);
std::string VZKSVC_UnitPath(const char* name);
// The link that enables the unit (default.target.wants/ beside it), made by creating a
// service with automatic start.
std::string VZKSVC_UnitLinkPath(const char* name);
std::string VZKSVC_PidFilePath(const char* name);

// The system form of a unit, for a service that a package installs: the account it runs
// as, the target that wants it, its environment (NAME=value) and the only folders it may
// write, the rest of the file system being read-only to it.
struct VZKSVC_SYSTEM_UNIT {
  std::string user;
  std::string wantedBy;
  std::vector<std::string> environment;
  std::vector<std::string> readWritePaths;
};
// The text of a service's unit file; with sys, the hardened system form. Empty when an
// argument cannot stand in a unit (a line end, a relative image path).
std::string VZKSVC_UnitText(const char* name, const char* displayName, const char* imagePath, long startType,
                            const VZKSVC_SYSTEM_UNIT* sys);
// Records the service in the service table only, replacing an earlier record; for a
// service whose unit file comes with its package. 0 or -1.
int VZKSVC_RecordService(const char* name, const char* displayName, const char* imagePath, long startType);

// Manager side.
int VZKSVC_CreateService(const char* name, const char* displayName, const char* imagePath, long startType);
int VZKSVC_DeleteService(const char* name);
// Fills *status: state STOPPED when no daemon of the service is alive. 0 or -3.
int VZKSVC_QueryServiceStatus(const char* name, VZKSVC_STATUS* status);
// The recorded start type (AUTO_START or DEMAND_START) into *startType. 0, -3 when the
// service is not recorded, -1 when the service table cannot be read.
int VZKSVC_QueryServiceConfig(const char* name, long* startType);
// Runs the image detached (in its own folder, output to /dev/null). 0, -3, -4 or -1.
int VZKSVC_StartService(const char* name);
// STOP signals the daemon (SIGTERM); INTERROGATE only reads. 0, -3, -5 or -1.
int VZKSVC_ControlService(const char* name, long control, VZKSVC_STATUS* status);

// Daemon side.
using VZKSVC_MAIN = void (*)(int argc, char** argv);
using VZKSVC_HANDLER = void (*)(long control);
// Runs main on this thread when the process was started by VZKSVC_StartService or a unit
// file of this service, and returns 0 when it returns; -6 otherwise.
int VZKSVC_StartServiceCtrlDispatcher(const char* name, VZKSVC_MAIN main, int argc, char** argv);
// Blocks SIGTERM and SIGINT for this thread and those it starts later, and hands them to
// handler as STOP on a control thread of their own. A stop arriving while the reported
// controls do not accept it is held until they do. 0 or -1.
int VZKSVC_RegisterServiceCtrlHandler(const char* name, VZKSVC_HANDLER handler);
// Records the daemon's state in its pid file (removed when the state is STOPPED). 0 or -1.
int VZKSVC_SetServiceStatus(const VZKSVC_STATUS* status);
// The console form: SIGINT arrives as CTRL_C, SIGTERM as CTRL_BREAK; handler returns
// non-zero when it handled the event. 0 or -1.
int VZKSVC_SetConsoleCtrlHandler(int (*handler)(long event));
// Ends the control thread started by either registration.
void VZKSVC_EndCtrlThread();
