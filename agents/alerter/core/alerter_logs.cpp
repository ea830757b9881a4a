// The incident and event log stores: their dictionaries and their opening or creation.
#include <cstring>
#include <string>

#include "alerter/alerter.h"
#include "alerter_internal.h"
#include "tsl/paths.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace {

// One column of a log row. size is the number of bytes it takes in the row, and MakeDict adds the
// sizes up to place the next column, so the order of the entries is the layout of the row.
struct Column {
  const char* name;
  const char* label;
  long type;
  long size;
  long format;
  long width;
};

// The columns start at 0, 4, 8 and 12, and a row takes 268 bytes. OpenLogStores names IncidentID
// by its index 2 as a key, so a column put before it changes the key.
constexpr Column kIncidentLog[] = {
    {"LogType", "Type", TSL_TYPE_LONG, 4, 4, 4},
    {"LogTime", "Time", TSL_TYPE_TIME_T, 4, 4, 24},
    {"IncidentID", "Inc", TSL_TYPE_LONG, 4, 4, 4},
    {"Text", "", TSL_TYPE_STRING, 256, 0, 256},
};

// Sizes add up to a row of 540 bytes, with NotifyType at 116, ObjectName at 124 and Text at 412.
// EventID is index 7, which OpenLogStores passes as the second key. Code that fills a row must
// keep to these offsets.
constexpr Column kEventLog[] = {
    {"LogTime", "Time", TSL_TYPE_TIME_T, 4, 4, 24},
    {"SourceFromObj", "Source Object", TSL_TYPE_STRING, 32, 0, 20},
    {"CmdID", "", TSL_TYPE_STRING, 16, 0, 16},
    {"ForwardedBy", "", TSL_TYPE_STRING, 64, 0, 32},
    {"NotifyType", "Type", TSL_TYPE_LONG, 4, 4, 4},
    {"NotifyTime", "Time", TSL_TYPE_TIME_T, 4, 4, 24},
    {"ObjectName", "Object", TSL_TYPE_STRING, 128, 0, 128},
    {"EventID", "", TSL_TYPE_STRING, 32, 0, 32},
    {"Keys", "", TSL_TYPE_STRING, 128, 0, 128},
    {"Text", "", TSL_TYPE_STRING, 128, 0, 128},
};

// Builds a dictionary from a column table, with N taken from the array itself. dict and size are
// written only on success, and size may be null. The dictionary then belongs to the caller;
// TALERTER_Free releases those kept in the ALERTSTRUCT with free.
template <size_t N>
int MakeDict(const Column (&columns)[N], TDICT** dict, unsigned* size) {
  TDICT* d = nullptr;
  unsigned bytes = 0;
  // Header: the creator's values 3 and 2, one data block.
  if (TSL_CreateDict(&d, &bytes, static_cast<long>(N), 3, 2) != 0) return -1;
  tsl::Store32(d, 12, 1);
  long offset = 0;
  for (size_t i = 0; i < N; ++i) {
    const Column& c = columns[i];
    // Columns are packed without padding: each offset is the sum of the sizes before it.
    TSL_SetDictCol(tsl::DictColumn(d, static_cast<long>(i)), c.type, c.format, 0, c.size, c.width, 0, 0, offset, c.name,
                   c.label, 0);
    offset += c.size;
  }
  *dict = d;
  if (size != nullptr) *size = bytes;
  return 0;
}

// Copies at most N - 1 bytes into a zeroed field, so the result is terminated and longer text is
// cut without notice. Where a cut would matter, as for the store path, the caller has to check the
// length itself.
template <size_t N>
void Fill(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, strnlen(text, N - 1));
}

// What differs between the two logs, so that OpenLog can serve both.
struct LogStore {
  const char* name;        // IncidentLog, EventLog
  long openFailure;        // location of "Cannot open ..."
  const char* openText;
  long createFailure;
  const char* createText;
  // A zero-based index into the column table of the same log; the first key field is the time.
  int32_t keyColumn;       // the second key field's column
};

// Opens the store that the settings below settingsPath name, or creates it. NULL (with the
// stack written to the log) when it can do neither.
TSTORE* OpenLog(ALERTSTRUCT* a, const std::string& settingsPath, const LogStore& which, const TDICT* dict) {
  // The variables start at the same values that are passed as defaults. The text buffers are
  // zeroed and one byte longer than the length given to the read, which leaves room for the
  // terminator.
  int32_t storeType = TSTORE_TYPE_STANDARD, partitions = 2;
  const int32_t defType = TSTORE_TYPE_STANDARD, defPartitions = 2;
  char path[129] = {}, partitionSize[17] = {};
  TSL_CfgRead(a->cfg, settingsPath.c_str(), "StoreType", T_LONG, 4, &defType, &storeType, nullptr);
  TSL_CfgRead(a->cfg, settingsPath.c_str(), "Path", T_STRING, 128, "", path, nullptr);
  TSL_CfgRead(a->cfg, settingsPath.c_str(), "PartitionSize", T_STRING, 16, "1 day", partitionSize, nullptr);
  TSL_CfgRead(a->cfg, settingsPath.c_str(), "Partitions", T_LONG, 4, &defPartitions, &partitions, nullptr);
  std::string where = path;
  // Without a Path setting, a qorName of QORT gives ..\data\QORT.alerter\IncidentLog for the
  // incident log, relative to the working directory.
  if (where.empty()) where = std::string("..\\data\\") + a->qorName + ".alerter\\" + which.name;
  where.push_back('\0');
  // The length passed counts the terminator appended above. The resize that follows removes it
  // again, so where.size() is the length of the path in the checks below.
  TSL_ConvertPathSlashes(where.data(), static_cast<long>(where.size()));
  where.resize(std::strlen(where.c_str()));

  TSTORE* store = nullptr;
  // An existing store is opened as it is: the store type, the partition settings and the
  // dictionary are used only when a store is created.
  if (TSTORE_Exists(where.c_str())) {
    store = TSTORE_Open(where.c_str(), 3, nullptr);
    if (store == nullptr) TSL_PushStatus(which.openFailure, -1, 0, "%s", std::string(which.openText));
  } else {
    TKEYFIELD keys[2] = {{TKEYFIELD_TIME, 0, 1, 1}, {TKEYFIELD_COLUMN, which.keyColumn, 1, 1}};
    TSTOREDEF def{};
    Fill(def.sourceName, a->agentName);
    Fill(def.storeName, which.name);
    Fill(def.collectionName, (std::string(a->agentName) + "." + which.name).c_str());
    def.keepOpen = 1;
    def.storeType = storeType;
    Fill(def.path, where.c_str());
    Fill(def.partitionInterval, partitionSize);
    def.partitionsToRetain = partitions;
    def.enabled = 1;
    // def points at the local array, which therefore has to live until TSTORE_Create returns.
    def.keyFields = keys;
    def.keyFieldCount = 2;
    // Fill has already cut a path that does not fit, so creating the store would put it somewhere
    // other than configured. A path as long as the field is refused too, because the terminator
    // needs a byte.
    store = where.size() < sizeof def.path ? TSTORE_Create(&def, dict) : nullptr;
    if (store == nullptr) {
      if (where.size() >= sizeof def.path)
        TSL_PushStatus(which.createFailure, -1, 0, "Path %s is longer than %ld characters", where,
                       static_cast<long>(sizeof def.path - 1));
      TSL_PushStatus(which.createFailure, -1, 0, "%s", std::string(which.createText));
    }
  }
  if (store == nullptr) {
    // The stack is written out here because the caller gets only a null and the start goes on.
    TSL_PrintStatusToLog(a->log, 1, 1);
  } else {
    TSL_LogWrite(a->log, 4, "%s at %s", std::string(which.name), where);
  }
  return store;
}

}  // namespace

// Returns 0, or -1 with a message pushed; a null dict takes the same path as failed memory. size
// may be null.
int TALERTER_MakeIncidentLogDict(TDICT** dict, unsigned* size) {
  if (dict == nullptr || MakeDict(kIncidentLog, dict, size) != 0) {
    TSL_PushStatus(talerter::Loc(10, 140), -1, 0, "Cannot allocate memory for Incident Log dictionary");
    return -1;
  }
  return 0;
}

// Works like TALERTER_MakeIncidentLogDict, but also writes row id entries into the header, which
// can be done only once the dictionary exists.
int TALERTER_MakeEventLogDict(TDICT** dict, unsigned* size) {
  if (dict == nullptr || MakeDict(kEventLog, dict, size) != 0) {
    TSL_PushStatus(talerter::Loc(10, 160), -1, 0, "Cannot allocate memory for Event Log dictionary");
    return -1;
  }
  // Row ids: the time and the notify type.
  tsl::Store32(*dict, 16, 2);
  tsl::Store32(*dict, 20, 0);
  tsl::Store32(*dict, 24, 2);
  return 0;
}

namespace talerter {

// Handles each log on its own, so a failure with the incident log does not keep the event log from
// being opened.
void OpenLogStores(ALERTSTRUCT* a) {
  // The folder that both default paths lie in; a store makes only its own folder.
  TSL_MakeDirectory("../data");
  const std::string incidentSettings = std::string("Agents/") + a->agentName + "/IncidentLog";
  if (TALERTER_MakeIncidentLogDict(&a->incidentLogDict, &a->incidentLogDictSize) == 0) {
    a->incidentLog = OpenLog(a, incidentSettings,
                             {"IncidentLog", Loc(10, 150), "Cannot open data store for incident log", Loc(10, 155),
                              "Cannot create data store for incident log", 2},
                             a->incidentLogDict);
  } else {
    TSL_PrintStatusToLog(a->log, 1, 1);
  }
  if (TALERTER_MakeEventLogDict(&a->eventLogDict, &a->eventLogDictSize) != 0) {
    TSL_PrintStatusToLog(a->log, 1, 1);
    // Without its dictionary the event log gets neither a record nor a store, while an incident
    // log opened above stays in use.
    return;
  }
  a->eventLogRecord = TRESULT_createWithBlocks(1, TALERTER_EVENTLOG_ROW, 0);
  // A missing record does not stop the store from being opened below, so eventLog can be set while
  // eventLogRecord is null, and each needs its own test.
  if (a->eventLogRecord == nullptr) {
    TSL_PushStatus(Loc(10, 170), -1, 0, "Cannot allocate memory for Event Log output record");
    TSL_PrintStatusToLog(a->log, 1, 1);
  } else {
    tsl::SetBlockHeader(TRESULT_getBlockBySlot(a->eventLogRecord, 0), 0, 1, TALERTER_EVENTLOG_ROW, 0, 0);
    a->eventLogRecordSize = TRESULT_getSize(a->eventLogRecord);
  }
  // Its settings lie beneath the incident log's key, not beside it.
  a->eventLog = OpenLog(a, incidentSettings + "/EventLog",
                        {"EventLog", Loc(10, 180), "Cannot open data store for event log", Loc(10, 185),
                         "Cannot create data store for event log", 7},
                        a->eventLogDict);
}

}  // namespace talerter
