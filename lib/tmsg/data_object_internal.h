#pragma once
// The records of the data-object layer, shared by its source files.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session_internal.h"
#include "tmsg/data_object.h"

namespace tdata {

inline constexpr long Loc(long f, long site) { return 8000000 + 1000 * f + site; }

// A received message (or a buffer built from one) kept while an instance or a dictionary
// refers to it; the last holder frees it.
using Held = std::shared_ptr<const void>;
Held Hold(TIPC_MSG* msg);

struct Instance {
  int32_t id[2] = {0, 0};
  int32_t rows = 0;
  std::vector<const unsigned char*> cells;  // rows * columns, row by row
  std::array<Held, TDATA_MAX_BLOCKS> msgs;
  std::array<const unsigned char*, TDATA_MAX_BLOCKS> blocks{};  // block headers
  std::array<int32_t, TDATA_MAX_BLOCKS> blockRows{};
  std::array<int32_t, TDATA_MAX_BLOCKS> blockRowLength{};
  std::vector<Held> borrowed;  // messages of sources that a derived instance points into
  uint64_t serial = 0;         // tells a view which instance it was built over
};

struct CollParm {
  std::string name;  // at most 31 characters
  int32_t kind = 5;  // 5 in-list, 0 plain
  int32_t mode = 3;  // 3 SHARED, 4 other
  std::string value;
};

struct View {
  int32_t id[2] = {0, 0};
  int32_t filtered = 0;
  int32_t sortGen = -1;
  int32_t filterGen = -1;
  std::vector<int32_t> rows;
  int32_t cursor = 0;
  uint64_t serial = 0;  // the instance serial the rows were built over
};

// A derived column: which source and which of its columns.
struct DerivedColumn {
  int source = 0;
  long column = 0;
};

struct Object {
  std::string key;
  int32_t number = 0;
  std::string path;
  std::string parms;
  int32_t dataMode = 0;  // 0 standard, 1 log
  int32_t users = 0;
  bool derived = false;
  HTSESS session = nullptr;
  int32_t refresh = -1;
  int32_t synchTime = 0;
  int32_t capacity = 2;
  std::vector<Instance> instances;  // in use, newest first
  int32_t logLimit = 100;
  const TDICT* dict = nullptr;
  long dictLength = 0;
  Held dictMsg;
  std::vector<unsigned char> builtDict;  // derived objects
  TMSG_CMDID attachId{};
  TMSG_TRIPLE agent{};
  bool attached = false;
  bool released = false;
  std::string name;
  std::string prefix;
  int32_t kind = 2;
  std::vector<HTDATA> sources;
  std::array<bool, TDATA_MAX_SOURCES> sourceReady{};
  std::array<int32_t, TDATA_MAX_SOURCES> sourceSynch{};
  std::string sourcesText;
  std::string columnsText;
  bool byRow = false;
  std::vector<DerivedColumn> derivedColumns;
  std::string taggedPath;  // the path with its name tag
  bool pending = false;    // a new instance waits for the agent's end of synch

  long Columns() const { return dict == nullptr ? 0 : tsl::DictColumnCount(dict); }
};

}  // namespace tdata

struct TDATA_OBJECT : tdata::Object {};

struct TDATA_HANDLE {
  std::shared_ptr<TDATA_OBJECT> object;
  TDATA_TARGET target{};
  long mode = 0;
  int32_t sortGen = 0;
  std::vector<int32_t> sortKeys;  // {count, column, direction, ...}; empty for none
  int32_t filterGen = 0;
  std::optional<std::string> required;
  std::optional<std::string> optional;
  std::vector<tdata::CollParm> parms;
  int32_t viewCapacity = 2;
  std::vector<tdata::View> views;  // in use, newest first
  int slot = -1;                   // entry in the session's data-object table
  TMSG_CMDID entryCmdId{};
};

namespace tdata {

inline bool BadHandle(HTDATA h) { return TIPC_IsBadPointer(h) || h->object == nullptr; }
inline bool BadObject(const TDATA_OBJECT* o) { return TIPC_IsBadPointer(o); }

// The session's tables.
HTDATA& Entry(HTSESS s, int slot);
bool HasTable(HTSESS s);
std::vector<HTDATA> Handles(HTSESS s);  // every handle in the table, in table order

// Agent table entries (96 bytes each in the session record).
struct Agent {
  int32_t inUse = 0;
  int32_t address[2] = {0, 0};
  int32_t inSynch = 0;
  int32_t synchValue = 0;
  int32_t users = 0;
  int32_t attached = 0;
  std::string name;
};
Agent LoadAgent(HTSESS s, int i);
void StoreAgent(HTSESS s, int i, const Agent& a);
int FindAgentByName(HTSESS s, const std::string& name);
int FindAgentByAddress(HTSESS s, const int32_t address[2]);

// Sends a 501 with text to `to`, from the session's two words and `third`.
long SendCommand(HTSESS s, const std::string& text, const TMSG_TRIPLE& to, int32_t third, TMSG_CMDID* id);

// Results.
void ShiftInstances(TDATA_OBJECT& o);
int BuildRowPointers(TDATA_OBJECT& o, Instance& inst);
void NewInstance(HTSESS s, TDATA_OBJECT& o);
void NewView(HTDATA h, const int32_t id[2]);
void NotifyAll(TDATA_OBJECT& o, long event);
int BuildDerivedDictionary(TDATA_OBJECT& o);
int DeriveInstance(TDATA_OBJECT& o);
int DeriveFirstInstances(HTDATA h, TDATA_OBJECT& o);
void SourceNotify(HTDATA source, long event);
void ReleaseInstances(TDATA_OBJECT& o);

// Views.
void BringUpToDate(HTDATA h, long view);
bool CountsAsFilter(const char* text);
const TDICTCOL* Column(const TDATA_OBJECT& o, long index);
long FindColumn(const TDATA_OBJECT& o, const char* name);

}  // namespace tdata
