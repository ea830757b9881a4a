#pragma once
// Fatal-signal reports and framed error reports on standard output.
//
// The signal path (handler, TSL_signal_error and the TSL_signal_* string helpers) uses only
// fixed buffers and write(2), so it is safe inside a signal handler.
#include <span>

#include "tsl/format.h"
#include "tsl/status.h"

inline constexpr int TSL_PROGRAM_NAME_MAX = 31;

// Stores the program name (when not NULL) for reports, installs the report handler for
// SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV and SIGTERM, and ignores SIGPIPE so that a write
// to a closed pipe or socket fails with EPIPE instead of ending the process.
void TSL_TrapSignals(const char* programName);

// Nothing to do: child ends are collected by the process layer.
void TSL_TrapChildSignal();

// Writes the report of signalNo; ends the process with exit code 1 for the fatal signals.
void TSL_signal_handler(int signalNo);

// Name and description of a signal number of this platform; "<unknown>" for both otherwise.
void TSL_getSignalDescription(int signalNo, const char** name, const char** description);

// Writes the signal-report frame around at most size characters of text to descriptor 1.
void TSL_signal_error(const char* text, unsigned size);

// Signal-safe text helpers. size is the destination's size in bytes; nothing is written
// beyond it and the text is always terminated (when size is at least 1).
long TSL_signal_strlen(const char* s, long size);
char* TSL_signal_strcpy(char* dst, const char* src, long size);
char* TSL_signal_strcat(char* dst, const char* src, long size);
// 0, or -1 for a base outside 2-16, a size below 2 or too little room (out is then empty).
int TSL_signal_itoa(long value, char* out, int base, long size);
int TSL_signal_fromhexdigit(char c);
// These three return 0, or -1 when the text does not fit (dst is left as it was).
int TSL_signal_strcatlong(char* dst, long value, long size);
int TSL_signal_strcatptr(char* dst, long value, long size);
// hh:mm:ss A.M./P.M. GMT of a count of seconds since 1970, hh running 00 to 11.
int TSL_signal_strcattime(char* dst, long seconds, long size);

namespace tsl {
int ErrorArgs(long errorNo, std::span<const FmtArg> args);
int StrErrorArgs(TSL_STATUS* entry, long errorNo, std::span<const FmtArg> args);
void DebugPrintArgs(const char* format, std::span<const FmtArg> args);
}  // namespace tsl

// Prints a framed report to standard output and flushes all streams; returns the flush
// result. errorNo not 0: the errors.txt message for it, formatted with the arguments.
// errorNo 0: the first argument is a printf format (or -1 for no text) for the rest.
template <class... A>
int TSL_Error(long errorNo, const A&... a) {
  const tsl::FmtArg args[sizeof...(A) + 1] = {tsl::MakeFmtArg(a)...};
  return tsl::ErrorArgs(errorNo, std::span(args, sizeof...(A)));
}

// Fills entry's text like TSL_FillStatus without pushing; errorNo goes into entry->rc and
// the other fields stay as they were. -1 for a NULL entry, else 0.
template <class... A>
int TSL_StrError(TSL_STATUS* entry, long errorNo, const A&... a) {
  const tsl::FmtArg args[sizeof...(A) + 1] = {tsl::MakeFmtArg(a)...};
  return tsl::StrErrorArgs(entry, errorNo, std::span(args, sizeof...(A)));
}

// Formats at most 32,678 characters and writes them to standard error.
template <class... A>
void DebugPrint(const char* format, const A&... a) {
  const tsl::FmtArg args[sizeof...(A) + 1] = {tsl::MakeFmtArg(a)...};
  tsl::DebugPrintArgs(format, std::span(args, sizeof...(A)));
}
