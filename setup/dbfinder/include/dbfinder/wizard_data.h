#pragma once
// The wizard state: the one record of a run that every page and dialog reads and writes,
// made from the command line when the start window initialises.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dbfinder {

enum DbType : int32_t { kTypeNone = 0, kTypeSybase = 1, kTypeOracle = 2, kTypeMssql = 3 };
enum Action : int32_t { kActionNone = 0, kActionInsert = 1, kActionAlter = 2, kActionDelete = 3 };
enum BackupKind : int32_t { kBackupNone = 0, kBackupEbu = 1, kBackupRman = 2 };

// The default port of a QOR's client listener.
inline constexpr const char* kDefaultQorPort = "12203";

// Copies text into a fixed field, cut to its width less the terminator.
template <size_t N>
void SetField(char (&field)[N], std::string_view text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

std::string Upper(std::string_view text);

// What the command line says.
struct CommandLine {
  int32_t type = kTypeNone;
  int32_t action = kActionNone;
  std::string entity;      // /ENT, upper-cased (else /DBNAME, the console's alter)
  std::string address;     // /IP as it stands
  bool hasAddress = false;
  std::string connection;  // /CONNSTR, upper-cased unless the type is SYBASE
};

// Reads the switches at every "/" of line: the word there, upper-cased, names a switch, and
// the next word is its value; words that name no switch are skipped. The search for the
// next "/" goes on from the character after the last one, so a value holding "/" is
// scanned again and its remainder skipped.
CommandLine ParseCommandLine(std::string_view line);
// The command line of a program's arguments (after the program's name), joined by blanks.
std::string JoinArguments(int argc, const char* const* argv);

struct CWizardData {
  CWizardData() = default;
  ~CWizardData();  // the typed passwords are wiped
  CWizardData(const CWizardData&) = delete;
  CWizardData& operator=(const CWizardData&) = delete;

  char qorName[32] = {};
  char qorAddress[64] = {};
  char entityName[64] = {};
  int32_t type = kTypeNone;
  char version[32] = {};
  char dbLoginId[32] = {};
  char dbPassword[32] = {};
  char connectionName[128] = {};
  int32_t local = 1;
  int32_t backupKind = kBackupNone;
  char ebuOnlineLog[256] = {};
  char ebuOfflineLog[256] = {};
  char rmanOnlineLog[256] = {};
  char rmanOfflineLog[256] = {};
  int32_t monitorInterval = 0;
  char msServerName[64] = {};
  int32_t msFlag = 0;
  char namesList[1024] = {};
  int32_t namesListBytes = 0;
  int32_t namesCount = 0;
  int32_t connection = 0;
  int32_t loginTimeout = 20;
  int32_t action = kActionNone;
  char qorUser[32] = {};
  char qorPassword[32] = {};  // never stored: empty until the login dialog gives one
  int32_t noAddress = 1;
};

// Fills a new wizard state from the command line: the switches, the default QOR user
// (a setting), and for /IP the QOR's name (qor_name.h), whose failure shows its message.
void InitWizardData(CWizardData& data, std::string_view commandLine);

// The database type's agent and entity type name: SYBASE, MSSQLSERVER, else ORACLE.
const char* TypeName(int32_t type);

// Closes the wizard state's connection, if it holds one.
void CloseConnection(CWizardData& data);

}  // namespace dbfinder
