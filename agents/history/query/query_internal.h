#pragma once
// What the query agent's files share: the query objects, their result files and the store
// list.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "query/tqry_statement.h"
#include "query/tquery.h"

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

 private:
  int fd_ = -1;
};

struct QueryObject {
  bool inUse = false;
  int32_t id = 0;
  StatementPtr statement;
  std::vector<unsigned char> dictionary;
  int32_t rowLength = 0;
  std::unique_ptr<ResultFile> result;
  int32_t rowCount = 0;
  bool executed = false;
  bool busy = false;
  bool closeRequested = false;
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

}  // namespace tquery
