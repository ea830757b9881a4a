#pragma once
// What the query agent's files share: the query objects, their result files and the store
// list.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "query/tqry_statement.h"
#include "query/tquery.h"
#include "select_internal.h"

namespace tquery {

struct StatementFree {
  void operator()(TQRY_STATEMENT* s) const { TQRY_FreeStatement(s); }
};
using StatementPtr = std::unique_ptr<TQRY_STATEMENT, StatementFree>;

// A temporary result file: no name in the file system (or unlinked at once), closed with
// the object.
class ResultFile {
 public:
  ResultFile() = default;
  ~ResultFile() { Close(); }
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;
  // A new empty file in folder; false with errno set.
  bool Open(const std::string& folder);
  void Close();
  bool Write(const void* data, size_t n);
  bool Rewind();
  // Up to n bytes from the current position: the count, or -1 with errno set.
  long Read(void* data, size_t n);
  bool open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

struct QueryObject {
  bool inUse = false;
  int32_t id = 0;
  TMSG_TRIPLE owner{};  // the session that made it: its end closes the object
  StatementPtr statement;
  std::vector<unsigned char> dictionary;
  int32_t rowLength = 0;
  std::unique_ptr<ResultFile> result;
  int32_t rowCount = 0;
  bool executed = false;
  bool busy = false;
  bool closeRequested = false;
  std::unique_ptr<Select> select;  // a SELECT's tables, columns and programs
};

struct StoreClose {
  void operator()(TSTORE* s) const;
};
using StorePtr = std::shared_ptr<TSTORE>;

// The stores that statements opened, kept open for the statements after them, so that
// these find the catalog, the partitions and their key indexes open and their caches
// warm. A kept store is taken again only while its path still names it; the least
// recently used goes when more are kept than the limit, and Expire lets go of those no
// statement used for a while and of those removed meanwhile, whose files they hold.
class KeptStores {
 public:
  static constexpr size_t kLimit = 4;  // each holds up to 32 partitions' descriptors
  static constexpr int64_t kIdleSeconds = 60;
  // The store at path, opened for reading: a kept one, or opened now and kept. NULL after
  // a push.
  StorePtr Open(const std::string& path, int64_t now);
  // Lets go of the stores unused since kIdleSeconds before now and of those whose path no
  // longer names them; at most once a second.
  void Expire(int64_t now);
  size_t size() const { return kept_.size(); }

 private:
  struct Entry {
    std::string path;
    StorePtr store;
    int64_t used = 0;
  };
  std::vector<Entry> kept_;  // the most recently used last
  int64_t swept_ = -1;
};

// One store of the data folder: its table name and where its files are.
struct StoreEntry {
  std::string table;      // "<folder>.<collection>"
  std::string storePath;  // "<data folder>/<folder>/<collection>"
};

// The stores whose table names match pattern (LIKE, without regard to case), in name order.
std::vector<StoreEntry> ListStoreFiles(const std::string& dataFolder, const std::string& pattern);

// Output dictionaries of the two listings and their rows.
std::vector<unsigned char> ListTablesDictionary();
std::vector<unsigned char> ListColumnsDictionary();
inline constexpr int32_t kTableRowLength = 128, kColumnRowLength = 272;
// The column rows of one store (pseudo-columns first), those whose names match pattern;
// false after pushing the failure.
bool ListColumnRows(const StoreEntry& store, const std::string& pattern, std::vector<unsigned char>& rows);

// Where a running SELECT answers from and to: the request that started it.
struct RequestContext {
  HTSESS session = nullptr;
  TIPC_MSG* message = nullptr;
  TMSG_TRIPLE from{};  // the agent's address with the object id
};

// A prepared SELECT: a new object's id, or -1 after a push (no object is left).
int32_t TQRY_PrepareSelect(VZKQRYSTRUCT* st, StatementPtr statement);
// Runs the object's SELECT into its result file: the row count, -1 after a push, or -2
// when a CLOSE of the object or a stop request ended it (nothing pushed).
long TQRY_ExecuteSelect(VZKQRYSTRUCT* st, QueryObject* o, const RequestContext& request);
// One waiting message handled from inside a running SELECT: 1 handled, 0 none waiting,
// -1 the queue failed, -2 the message failed.
int TQRY_PumpMessages(VZKQRYSTRUCT* st, HTSESS session);

QueryObject* NewObject(VZKQRYSTRUCT* st);
void DestroyObject(QueryObject* o);
QueryObject* FindObject(VZKQRYSTRUCT* st, int32_t id);
void EnsureOutputDictionary(QueryObject* o);
void AppendOutputRecord(QueryObject* o, const unsigned char* record);

}  // namespace tquery

struct VZKQRYSTRUCT {
  std::string settingsPath;
  std::string qorName;
  int32_t idsGiven = 0;
  TMSG_TRIPLE attached{};
  // A deque keeps the running object in place while a message handled inside its
  // execution adds objects.
  std::deque<tquery::QueryObject> objects;
  int32_t reportInterval = 0;
  bool busy = false;
  std::string dataFolder;
  std::string privateFolder;
  TQRY_PLACES places;
  tquery::KeptStores stores;  // open between statements
  // The write buffers of the first and third passes, kept from one execution to the next.
  std::vector<unsigned char> workBuffer, outBuffer;
  long storeReads = 0;  // stored results read by SELECTs, for the tests
  long whereEvaluations = 0;        // WHERE programs run by SELECTs, for the tests
  bool whereOncePerResult = true;  // off only in tests, to compare with a run per row
};
