// Generation log files.
#include "tsl/log.h"

#include <fcntl.h>
#include <stdio.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "tsl/status.h"
#include "tsl/strings.h"

// A null file means that the log is open as a handle but writes nothing. The struct has no
// destructor that closes the file, so whoever drops a handle must call CloseFile or pass the file
// on first.
struct TSL_LOG {
  HCFG cfg = nullptr;
  FILE* file = nullptr;
  bool isStdout = false;
  std::string name;      // at most TSL_LOG_NAME_MAX characters: the settings key and line heads
  std::string fileName;  // the name as given, which names the file (a path may be longer)
  long keepGenerations = 0;
  // Zero flushes after each line.
  long bufferWrites = 0;
  long trace = 0;
  // Zero means no size limit.
  long genFileSize = 0;
  long maxGenerations = 0;
  long append = 0;
  long addSuffix = 0;
};

namespace {

time_t (*g_clock)() = nullptr;

time_t Now() { return g_clock ? g_clock() : time(nullptr); }

// Open returns null when logging is switched off and -1 when it fails. The public functions test
// with this, so a caller can pass on whatever it got from an open.
bool Bad(const TSL_LOG* log) {
  auto v = reinterpret_cast<intptr_t>(log);
  return log == nullptr || (v >= -99 && v <= -1);
}

TSL_LOG* Failed() { return reinterpret_cast<TSL_LOG*>(-1); }

// The setting from the log's own key, else from LOGFILE/DEFAULT, else dflt. An entry of
// another type leaves the starting value.
long ReadLong(HCFG cfg, const std::string& key, const char* entry, long dflt, long start) {
  for (const std::string& k : {key, std::string("LOGFILE/DEFAULT")}) {
    int32_t v = 0;
    long rc = TSL_CfgRead(cfg, k.c_str(), entry, T_LONG, 4, nullptr, &v, nullptr);
    // A long that was read reports its 4 bytes. Only -3 moves on to the next key: KEEPGENERATIONS,
    // with dflt 1 and start 0, gives 1 when both keys lack it but 0 when the entry has another
    // type.
    if (rc == 4) return v;
    if (rc != -3) return start;
  }
  return dflt;
}

std::string ReadPath(HCFG cfg, const std::string& key) {
  for (const std::string& k : {key, std::string("LOGFILE/DEFAULT")}) {
    // One byte more than is asked for, so a path of the full 128 characters still has a zero
    // behind it.
    char buf[129] = {};
    long rc = TSL_CfgRead(cfg, k.c_str(), "PATH", T_STRING, 128, nullptr, buf, nullptr);
    if (rc >= 0) return std::string(buf, strnlen(buf, 128));
    if (rc != -3) return "";
  }
  return "";
}

std::string Generation(const std::string& base, long n) {
  char ext[16];
  // Pads to three digits: 7 gives ".007".
  std::snprintf(ext, sizeof ext, ".%03ld", n);
  return base + ext;
}

// A rename never replaces a generation that is still there.
void RenameKeep(const std::string& from, const std::string& to) {
  renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

// Opens the file of the log into log (its settings already read). false when the file
// could not be opened (status pushed).
bool OpenFile(TSL_LOG& log, const std::string& path, bool oldScheme, long lastGen) {
  // Either the name or the configured path can select standard output, in any letter case; no
  // generations are moved then.
  if (TSL_strcmpi(log.fileName.c_str(), "stdout") == 0 || TSL_strcmpi(path.c_str(), "stdout") == 0) {
    log.file = stdout;
    log.isStdout = true;
    return true;
  }
  std::string base = path;
  if (!base.empty() && base.back() != '/') base += '/';
  base += log.fileName;
  std::string file;
  long removeAfter = 0;
  if (log.keepGenerations != 0 && oldScheme) {
    long m = log.maxGenerations;
    // With lastGen 5 and m 3 the new file is .006 and .003 goes, leaving .004 to .006. Numbers
    // wrap after 999: with lastGen 1 the result is -1, which becomes 998, leaving .999, .001 and
    // .002.
    removeAfter = lastGen - m + 1;
    if (removeAfter <= 0) removeAfter += 999;
    long next = lastGen + 1 > 999 ? 1 : lastGen + 1;
    int32_t v = static_cast<int32_t>(next);
    if (log.cfg) TSL_CfgWrite(log.cfg, ("LOGFILE/" + log.name).c_str(), "LASTGENFILE", T_LONG, 4, &v);
    file = Generation(base, next);
  } else if (log.keepGenerations != 0) {
    long m = log.maxGenerations;
    // With m 4, .003 is deleted, .002 becomes .003, .001 becomes .002 and the last .log becomes
    // .001. The order runs from the oldest down, because RenameKeep needs each target name to be
    // free.
    std::remove(Generation(base, m - 1).c_str());
    for (long i = m - 1; i >= 2; --i) RenameKeep(Generation(base, i - 1), Generation(base, i));
    RenameKeep(base + ".log", Generation(base, 1));
    file = base + ".log";
  } else {
    file = log.addSuffix ? base + ".log" : base;
  }
  log.file = std::fopen(file.c_str(), log.append ? "a" : "w");
  if (!log.file) {
    TSL_PushStatus(1230020, -1, 0, log.append ? "Error opening log file %s" : "Error creating log file %s", file);
    return false;
  }
  // The oldest generation goes only once the new file is open, so a failed open costs no old log.
  if (oldScheme && log.keepGenerations != 0) std::remove(Generation(base, removeAfter).c_str());
  return true;
}

// Returns null when LOGGING is 0, the -1 handle when memory or the file fails, and otherwise a
// handle the caller owns. Without a usable configuration the path is empty and no generations are
// kept.
TSL_LOG* Open(HCFG cfg, const char* nameIn, long append, long addSuffix, bool oldScheme) {
  const std::string fileName = (nameIn && *nameIn) ? nameIn : "stdout";
  std::string name = fileName;
  // Only the settings key and the line heads use the cut name; the file is opened under the full
  // one.
  if (name.size() > TSL_LOG_NAME_MAX) name.resize(TSL_LOG_NAME_MAX);
  std::string key = "LOGFILE/" + name;
  bool withCfg = !TSL_CfgBadHandle(cfg);
  if (withCfg && ReadLong(cfg, key, "LOGGING", 1, 1) == 0) return nullptr;
  std::unique_ptr<TSL_LOG> log;
  try {
    log = std::make_unique<TSL_LOG>();
  } catch (...) {
    TSL_PushStatus(1230010, -1, 0, "Unable to allocate memory for log file");
    return Failed();
  }
  log->name = name;
  log->fileName = fileName;
  // The flags are kept in every case, so that a reopen opens the same file again.
  log->append = append;
  log->addSuffix = addSuffix;
  std::string path;
  long lastGen = 0;
  if (withCfg) {
    log->cfg = cfg;
    path = ReadPath(cfg, key);
    // On this platform "/" is the separator; a PATH written with "\" means the same.
    for (auto& c : path) {
      if (c == '\\') c = '/';
    }
    log->keepGenerations = ReadLong(cfg, key, "KEEPGENERATIONS", 1, 0);
    log->genFileSize = ReadLong(cfg, key, "GENFILESIZE", 0, 0);
    // Read after KEEPGENERATIONS because its default depends on it: a value of 5 there keeps 5
    // generations, while 0 or 1 gives 1.
    log->maxGenerations = ReadLong(cfg, key, "MAXGENERATIONS", log->keepGenerations > 1 ? log->keepGenerations : 1, 0);
    log->bufferWrites = ReadLong(cfg, key, "BUFFERWRITES", 0, 0);
    if (oldScheme) {
      int32_t v = 0;
      // When no number is stored, lastGen stays 0 and the first file is .001.
      if (TSL_CfgRead(cfg, key.c_str(), "LASTGENFILE", T_LONG, 4, nullptr, &v, nullptr) == 4) lastGen = v;
    }
  }
  if (!OpenFile(*log, path, oldScheme, lastGen)) return Failed();
  log->trace = 0;
  return log.release();
}

void CloseFile(TSL_LOG* log) {
  // Standard output belongs to the process, so it is flushed but not closed.
  if (log->file && !log->isStdout) std::fclose(log->file);
  if (log->isStdout) std::fflush(stdout);
  log->file = nullptr;
  log->isStdout = false;
}

// Opens the log again by its name into the same handle, so that a caller's pointer
// stays valid; when the new file cannot be opened, the log writes nothing afterwards.
void ReopenInPlace(TSL_LOG* log) {
  // Closed first, so that the generation renames in OpenFile act on a finished file.
  CloseFile(log);
  TSL_LOG* fresh = Open(log->cfg, log->fileName.c_str(), log->append, log->addSuffix, false);
  if (fresh == nullptr || Bad(fresh)) return;
  // Open sets trace to 0, so the caller's setting is carried over.
  long trace = log->trace;
  *log = std::move(*fresh);
  log->trace = trace;
  // Frees only the emptied struct; its open file now belongs to log.
  delete fresh;
}

}  // namespace

TSL_LOG* TSL_LogOpenEx(HCFG cfg, const char* name, long append, long addSuffix) {
  return Open(cfg, name, append, addSuffix, false);
}

// Starts the file anew instead of appending, and adds ".log" to the name.
TSL_LOG* TSL_LogOpen(HCFG cfg, const char* name) { return TSL_LogOpenEx(cfg, name, 0, 1); }

TSL_LOG* TSL_LogOpenExOld(HCFG cfg, const char* name, long append, long addSuffix) {
  return Open(cfg, name, append, addSuffix, true);
}

int TSL_LogClose(TSL_LOG* log) {
  if (Bad(log)) return 0;
  CloseFile(log);
  delete log;
  return 0;
}

// Unlike ReopenInPlace this gives the caller a new handle, so other copies of the old pointer
// become invalid. The new value can be null or -1, as from any open.
int TSL_LogReopen(TSL_LOG** log) {
  if (log == nullptr || Bad(*log)) return 0;
  TSL_LOG* old = *log;
  HCFG cfg = old->cfg;
  // Copied out because TSL_LogClose deletes the struct holding them.
  std::string name = old->fileName;
  long append = old->append, suffix = old->addSuffix;
  TSL_LogClose(old);
  *log = TSL_LogOpenEx(cfg, name.c_str(), append, suffix);
  return 0;
}

int TSL_LogSetTrace(TSL_LOG* log, long level, long on) {
  if (Bad(log)) return 0;
  // Trace is the only level that can be switched; others return -1 and change nothing.
  if (level != TSL_LOG_TRACE) return -1;
  log->trace = on;
  return 0;
}

const char* TSL_GetLogName(TSL_LOG* log) { return Bad(log) ? nullptr : log->name.c_str(); }

int TSL_PrintStatusToLog(TSL_LOG* log, long level, long reset) {
  int rc = 0;
  if (!Bad(log)) {
    if (log->file == nullptr) return -1;
    auto entries = tsl::StatusEntries();
    TSL_LogWrite(log, level, "StatusCnt = %ld", static_cast<long>(entries.size()));
    for (auto& e : entries) {
      // The length is bounded by the array, so a text that fills it without a zero is still read
      // correctly.
      std::string text(e.text, strnlen(e.text, sizeof e.text));
      TSL_LogWrite(log, level, "Loc=%ld,Rc=%ld,No=%ld,%s", static_cast<long>(e.location),
                   static_cast<long>(e.rc), static_cast<long>(e.errorNo), text);
    }
  }
  if (reset) TSL_ResetStatus(0);
  return rc;
}

namespace tsl {

int LogWriteArgs(TSL_LOG* log, long level, const char* format, std::span<const FmtArg> args) {
  if (Bad(log) || log->file == nullptr) return 0;
  // Trace lines are dropped until TSL_LogSetTrace turns them on.
  if (level == TSL_LOG_TRACE && log->trace == 0) return 0;
  time_t t = Now();
  struct tm lt {};
  localtime_r(&t, &lt);
  std::fprintf(log->file, "%04d/%02d/%02d %02d:%02d:%02d,%s,%ld,", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday,
               lt.tm_hour, lt.tm_min, lt.tm_sec, log->name.c_str(), level);
  // A null or -1 format leaves a line with only its head: time, name and level.
  if (format != nullptr && format != reinterpret_cast<const char*>(-1)) {
    std::string text = FormatOrLiteral(format, args, 1 << 20);
    std::fwrite(text.data(), 1, text.size(), log->file);
  }
  std::fputc('\n', log->file);
  if (log->bufferWrites == 0) std::fflush(log->file);
  // Tested after the write, so a file can pass the limit by its last line. The reopen keeps the
  // same handle because the caller's pointer cannot be changed from here.
  if (log->genFileSize != 0 && !log->isStdout && std::ftell(log->file) > log->genFileSize) ReopenInPlace(log);
  return 0;
}

// Passing null brings back the system time.
void SetLogClock(time_t (*clock)()) { g_clock = clock; }

}  // namespace tsl
