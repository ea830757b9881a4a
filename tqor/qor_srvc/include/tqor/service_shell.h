#pragma once
// The server program's service shell: its command line, the service procedure and
// control handler, status reports, the event log and the start-up message.

inline constexpr const char* TQOR_MODULE_TITLE = "Zelko Varnosk Module";
inline constexpr const char* TQOR_SERVICE_VERSION = "2.00.08";
inline constexpr const char* TQOR_PROGRAM_NAME = "VZKQORNT";

// "Zelko Varnosk Module 2.00.08": the service name, display name and event source.
const char* TQOR_ServiceName();

// The entry point: acts on the command line; returns the exit code.
int TQOR_ShellMain(int argc, char** argv);

void TQOR_ServiceMain(int argc, char** argv);
void TQOR_ServiceCtrl(long control);
void TQOR_ServiceStart();
int TQOR_ServiceStop();
int TQOR_ReportStatus(long currentState, long win32ExitCode, long waitHint);
void TQOR_AddToMessageLog(const char* text);
// Shows the text (on this platform on standard error); a first character "0" or "1"
// is the icon selector and is dropped.
long TQOR_ShowMessageBox(void* text);
char* TQOR_GetLastErrorText(char* buffer, long size);

// The configuration path and working directory for a registered image path (either
// separator): "/base/bin/vzkqornt" gives "/base/bin" and "/base/cfg/vzkscom.cfg".
// false when the path has no folder part.
#include <string>
bool TQOR_PathsFromImage(const std::string& image, std::string* workDir, std::string* cfgPath);

// The lock of one server per installation: an exclusive lock on QOR.lock in the folder the
// server's log goes to (the configuration's folder when the log is off or on standard
// output), held until it is released or the process ends; the file holds the holder's pid.
// 0 taken (or nothing to take: the configuration cannot be opened, so the start fails on its
// own); -1 another process holds it, -2 the file cannot be opened; *text says why.
int TQOR_TakeStartLock(const char* cfgPath, std::string* text);
void TQOR_ReleaseStartLock();
