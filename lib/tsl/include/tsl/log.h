#pragma once
// Generation log files configured under LOGFILE/<name> of a configuration database.
//
// Every function accepts a NULL log (logging off) and the value -1 (a failed open).
#include <ctime>
#include <span>

#include "tsl/cfg.h"
#include "tsl/format.h"

struct TSL_LOG;

inline constexpr long TSL_LOG_TRACE = 100;
inline constexpr size_t TSL_LOG_NAME_MAX = 35;

// NULL when LOGGING is 0, the value -1 on failure, else the open log.
TSL_LOG* TSL_LogOpenEx(HCFG cfg, const char* name, long append, long addSuffix);
TSL_LOG* TSL_LogOpen(HCFG cfg, const char* name);
TSL_LOG* TSL_LogOpenExOld(HCFG cfg, const char* name, long append, long addSuffix);
int TSL_LogClose(TSL_LOG* log);
int TSL_LogReopen(TSL_LOG** log);
int TSL_LogSetTrace(TSL_LOG* log, long level, long on);
const char* TSL_GetLogName(TSL_LOG* log);
int TSL_PrintStatusToLog(TSL_LOG* log, long level, long reset);

namespace tsl {
// format NULL or (const char*)-1 writes the line head alone.
int LogWriteArgs(TSL_LOG* log, long level, const char* format, std::span<const FmtArg> args);
// The clock of the line heads (tests inject one); NULL restores time(2).
void SetLogClock(time_t (*clock)());
}  // namespace tsl

// printf-like; a conversion that does not fit its argument writes the format as text.
template <class... A>
int TSL_LogWrite(TSL_LOG* log, long level, const char* format, const A&... a) {
  const tsl::FmtArg args[sizeof...(A) + 1] = {tsl::MakeFmtArg(a)...};
  return tsl::LogWriteArgs(log, level, format, std::span(args, sizeof...(A)));
}
