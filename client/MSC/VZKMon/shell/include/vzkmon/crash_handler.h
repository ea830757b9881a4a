#pragma once
// What the console does when it faults. The signal handler itself only does what is safe in
// a signal handler: on its own stack it takes the return addresses (backtrace, primed when
// installed), writes them, their dynamic symbols and the loaded modules to a dump file,
// starts this program again as the reporter (fork and execve of an argument vector made at
// install) and waits for it; then the process ends by its signal. The reporter resolves the
// frames, writes the report file in the crashed console's current folder and shows
// "Unrecoverable Error !" with the stack list.
#include <csignal>
#include <string>

// The option that makes the program the reporter: "<program> --crash-report <dump file>".
inline constexpr const char* kCrashReportOption = "--crash-report";

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT, keeping the handlers
// it replaces. False when the program's own path or the alternate stack cannot be had.
bool InstallCrashFilter();
// Puts the replaced handlers back and empties the frame list.
void RemoveCrashFilter();
// The handler.
void CrashFilter(int sig, siginfo_t* info, void* context);

// The dump file the handler writes (fixed at install).
std::string CrashDumpPath();
