#pragma once
// The discovered database connection names: entries "NAME L" (L the status letter: B not
// pinged, G the database answered, R it did not), each zero-terminated, one after the other
// within the 1,024 bytes of the wizard state; and the two library requests that make them.
#include <cstdint>
#include <string>
#include <vector>

#include "dbfinder/wizard_data.h"

namespace dbfinder {

inline constexpr int32_t kNamesListBytes = 1024;

struct NameEntry {
  std::string name;
  char letter = 0;  // 0 when the entry has no " L" ending
};

// Splits "NAME L" at its last blank.
NameEntry SplitEntry(const std::string& entry);

// A block of entries that stays within its room: an entry that would not fit is left out.
class NamesBlock {
 public:
  explicit NamesBlock(size_t room = kNamesListBytes) : room_(room) {}
  // False when the entry (with its terminator) does not fit.
  bool Append(const std::string& entry);
  const std::string& bytes() const { return bytes_; }
  int32_t count() const { return count_; }

 private:
  size_t room_;
  std::string bytes_;
  int32_t count_ = 0;
};

// The entries of the wizard state's names list, as its count and byte count say.
std::vector<std::string> NamesEntries(const CWizardData& data);
// Makes the block the wizard state's names list.
void SetNamesList(CWizardData& data, const NamesBlock& block);

// Asks the type's agent for the names it can see (at most size bytes): each kept name
// (upper-cased except for SYBASE; ORACLE's EXTPROC_CONNECTION_DATA and INST1_HTTP dropped)
// gets " B" and goes into *block while it fits. The number kept, or -1 with the library's
// text in errorText.
int32_t DiscoverNamesByType(NamesBlock* block, const char* typeName, int32_t connection, int32_t size,
                            char* errorText);

// Pings one name through the type's agent: the entry "NAME G" or "NAME R" that the agent
// answered, and 0; on a failure, or an answer that is no such entry, name + " R" and -1.
int PingName(const std::string& name, const char* typeName, int32_t connection, std::string* entry,
             char* errorText);

}  // namespace dbfinder
