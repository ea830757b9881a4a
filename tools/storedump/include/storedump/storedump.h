#pragma once
// The store exporter: the records of one history store for a time range as a
// comma-separated text file (RFC 4180), a header line and one line per row.
//
// The line writer and the date conversion stand alone (the benchmark's reference uses the
// same writer); the export run reads the store through the store API in time order.
#include <cstdint>
#include <cstdio>
#include <string>

struct TDICT;
struct TRESULT;
struct TSTORE_DELAYCALLBACK;

namespace storedump {

// Exit codes of the program.
inline constexpr int kExitDone = 0;
inline constexpr int kExitUsage = -1;  // wrong arguments; dialog cancelled or not created
inline constexpr int kExitLog = -2;
inline constexpr int kExitStart = -3;
inline constexpr int kExitEnd = -4;
inline constexpr int kExitRange = -5;
inline constexpr int kExitSeparator = -6;
inline constexpr int kExitConfig = -7;
inline constexpr int kExitStoreOpen = -8;
inline constexpr int kExitDictionary = -9;
inline constexpr int kExitOutputOpen = -12;
inline constexpr int kExitHeader = -13;
inline constexpr int kExitDetail = -14;
inline constexpr int kExitStoreClose = -15;

// "YY/MM/DD" (1900 + YY) or "YYYY/MM/DD" and "HH:MM:SS" as local time, in seconds since
// 1970 (UTC). 0, or -1 for a text of another form, a day or time that does not exist, or a
// time before 1970. Daylight saving time is the one in force on that day.
int ConvertDateTime(const char* date, const char* time, int64_t* seconds);

// The line ends of the separator ("CRLF" or "LF", case ignored); false for any other.
bool LineEnd(const std::string& separator, std::string* end);

// ---- The line writer ----
// Fields are separated by commas. Texts are quoted, with every quote inside doubled;
// numbers stand unquoted in the C locale whatever the process's locale. Every column of
// the header has a field in every data line (empty where a value cannot be had).

// Appends "," and the value of a column of the type at value, of which `available` bytes
// may be read; size is the column's size in bytes.
void AppendValue(std::string* line, int32_t type, const unsigned char* value, size_t available, int32_t size);
// Appends the quoted text (quotes doubled).
void AppendQuoted(std::string* line, const char* text, size_t length);
// ",YYYY,MM,DD,hh,mm,ss" of a time stamp in local time; false when it has no local time.
bool TimeFields(int64_t seconds, std::string* out);
// "Www Mmm dd hh:mm:ss yyyy" of a time in local time (English names); false when it has no
// local time.
bool TimeText(int64_t seconds, std::string* out);

// Writes the header line: "H","Year","Month","Day","Hour","Min","Sec" and every column name.
// 0, or -1 when the line was not written whole.
int WriteOutputHeader(FILE* file, const TDICT* dict, const std::string& lineEnd);
// Writes one "D" line per row of the record (none for a record without rows); line is a
// buffer the caller keeps between calls. 0, or -1 when the record's time has no local
// time or a line was not written whole.
int WriteOutputDetail(FILE* file, const TRESULT* record, const TDICT* dict, const std::string& lineEnd,
                      std::string* line);

// ---- The export run ----
struct Parameters {
  std::string serverEntity;  // "server.entity"
  std::string storeName;
  std::string startDate, startTime, endDate, endTime;
  int64_t start = 0, end = 0;  // the converted bounds (when `converted`)
  bool converted = false;      // the dialog has converted and checked the bounds and separator
  std::string configFile;
  std::string logFile;  // without ".log"
  std::string outputFile;
  std::string separator;  // "CRLF" or "LF"
  std::string storePath;  // when set, the store is opened there and no collection entry is read
};

// The folder of the running program (the installation's bin/).
std::string ProgramFolder();
// A path with its backslashes turned into "/", and a relative one taken from base (the
// working folder when base is empty).
std::string PathFrom(const std::string& path, const std::string& base);

// Runs the export: log, collection entry, store, the records from start to end, and gives
// the exit code.
int Run(const Parameters& p);

// The whole program: "-v", ten arguments, or the dialog (no argument, or the store's path);
// the exit code.
int Main(int argc, char** argv);

// The conversion report of an old-format store: prints its progress on standard output and
// logs the start, the end and failures (userData is the log). Always 0.
int ConversionProgress(TSTORE_DELAYCALLBACK* record, long code);

}  // namespace storedump
