#pragma once
// The crash report: the frames a crash dump holds, resolved to functions, modules, source
// files and lines, the report file and the texts of the stack list.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

inline constexpr int kMaxCrashFrames = 100;

// One frame, each field formatted as it is shown.
struct StackFrameRecord {
  std::string function;  // "%-30s"; "-no symbol" when unknown
  std::string offset;    // " %-14d", the displacement from the symbol's start
  std::string module;    // full path of the module, empty when unknown
  std::string parameter[4];
  std::string sourceFile;  // "NOT found" when unknown
  std::string line;        // "%d", 0 when unknown
};
using CrashFrameList = std::vector<std::unique_ptr<StackFrameRecord>>;

// The process-wide frame list (filled by the reporter, emptied by RemoveCrashFilter).
CrashFrameList& CrashFrames();

// A record from what a lookup found: an empty function or source file is "not found".
StackFrameRecord MakeFrameRecord(const std::string& function, long offset, const std::string& module,
                                 const int64_t parameters[4], const std::string& sourceFile, long line);

// What the signal handler wrote.
struct CrashDump {
  int signal = 0;
  std::vector<uintptr_t> frames;
  std::vector<std::string> symbols;  // backtrace_symbols lines, one a frame
  std::string maps;                  // the process's /proc/self/maps
};
bool ReadCrashDump(const std::string& path, CrashDump* dump);

// Resolves each frame through the module mapped at its address and addr2line.
CrashFrameList ResolveCrashFrames(const CrashDump& dump);

// "zelko_Y_M_D_h_m.txt" of that UTC time, without leading zeros.
std::string CrashReportName(std::time_t when);
// The report's bytes as they reach the disk (text mode: each line feed stored as CR LF).
std::string CrashReportBytes(const CrashFrameList& frames);
// Writes the report into folder; its path, or empty when it could not be created.
std::string WriteCrashReport(const std::string& folder, std::time_t when, const CrashFrameList& frames);

// The stack list's texts: header, separator, one line a record (Function, Offset, Module).
std::string StackListHeader();
std::string StackListSeparator();
std::string StackListLine(const StackFrameRecord& r);
// Export's bytes (text mode) and the clipboard's text.
std::string StackListExportBytes(const CrashFrameList& frames);
std::string StackListClipboardText(const CrashFrameList& frames);

// Every line feed of text stored as carriage return and line feed.
std::string TextModeBytes(const std::string& text);
