#include "dbfinder/names_list.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "qelif.h"

namespace dbfinder {

NameEntry SplitEntry(const std::string& entry) {
  const size_t blank = entry.rfind(' ');
  if (blank == std::string::npos || blank + 2 != entry.size()) return {entry, 0};
  return {entry.substr(0, blank), entry[blank + 1]};
}

bool NamesBlock::Append(const std::string& entry) {
  if (bytes_.size() + entry.size() + 1 > room_) return false;
  bytes_ += entry;
  bytes_ += '\0';
  ++count_;
  return true;
}

std::vector<std::string> NamesEntries(const CWizardData& data) {
  std::vector<std::string> out;
  const size_t used = static_cast<size_t>(std::clamp<int32_t>(data.namesListBytes, 0, kNamesListBytes));
  size_t at = 0;
  for (int32_t i = 0; i < data.namesCount && at < used; ++i) {
    const size_t len = strnlen(data.namesList + at, used - at);
    out.emplace_back(data.namesList + at, len);
    at += len + 1;
  }
  return out;
}

void SetNamesList(CWizardData& data, const NamesBlock& block) {
  std::memset(data.namesList, 0, sizeof data.namesList);
  std::memcpy(data.namesList, block.bytes().data(), block.bytes().size());
  data.namesListBytes = static_cast<int32_t>(block.bytes().size());
  data.namesCount = block.count();
}

int32_t DiscoverNamesByType(NamesBlock* block, const char* typeName, int32_t connection, int32_t size,
                            char* errorText) {
  if (size < 1) return -1;
  std::string work(static_cast<size_t>(size) + 1, '\0');  // one more: the last name always ends
  char* p = work.data();
  const int32_t n = TQEL_DiscoverEntitiesByType(connection, typeName, &p, size, errorText);
  if (n <= 0) return n < 0 ? -1 : 0;
  const bool oracle = std::strcmp(typeName, "ORACLE") == 0;
  const bool sybase = std::strcmp(typeName, "SYBASE") == 0;
  size_t at = 0;
  for (int32_t i = 0; i < n && at < static_cast<size_t>(size); ++i) {
    const std::string name(work.data() + at, strnlen(work.data() + at, static_cast<size_t>(size) - at));
    at += name.size() + 1;
    if (name.empty()) break;  // the names the count still expects are not there
    const std::string upper = Upper(name);
    if (oracle && (upper.rfind("EXTPROC_CONNECTION_DATA", 0) == 0 || upper.rfind("INST1_HTTP", 0) == 0)) continue;
    block->Append((sybase ? name : upper) + " B");
  }
  return block->count();
}

int PingName(const std::string& name, const char* typeName, int32_t connection, std::string* entry,
             char* errorText) {
  // The reply's whole value list comes back into the buffer: room for all of it.
  std::string buffer(kNamesListBytes + 1, '\0');
  std::memcpy(buffer.data(), name.data(), std::min<size_t>(name.size(), kNamesListBytes - 1));
  const int32_t n = TQEL_PingDBNamesByType(connection, typeName, buffer.data(), errorText);
  const std::string answer(buffer.c_str(), strnlen(buffer.c_str(), kNamesListBytes));
  const NameEntry e = SplitEntry(answer);
  if (n > 0 && !e.name.empty() && (e.letter == 'G' || e.letter == 'R')) {
    *entry = answer;
    return 0;
  }
  *entry = name + " R";
  return -1;
}

}  // namespace dbfinder
