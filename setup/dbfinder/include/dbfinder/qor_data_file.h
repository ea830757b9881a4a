#pragma once
// The QOR data file of the installation the program belongs to (cfg/qordata.txt beside its
// bin folder), read and written only through the file's own locking calls, as the server
// does.
#include <string>
#include <vector>

namespace dbfinder {

// <program folder>/../cfg/qordata.txt.
std::string DefaultQorDataPath();

struct QorRecord {
  long id = 0;
  std::string name, domain, connectString;
};

// The permanent records of the file; false when it could not be opened.
bool ReadQorRecords(const std::string& path, std::vector<QorRecord>* records);

// Adds the record when the file has none of that name (an existing record is never
// changed). False when the file could not be opened or written.
bool AddQorRecordIfAbsent(const std::string& path, const QorRecord& record);

}  // namespace dbfinder
