// The QOR list of the dialogs.
#include "qor_list.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "qorfiles/qordata.h"
#include "tmsg/enum.h"
#include "tsl/result.h"
#include "vzk/registry/registry.h"

namespace tarnodbc {
namespace {

// Builds the list from what is recorded under the home directory, then lets replies from the
// network update or extend it. LoadQorList finds the home in the registry, reads qordata.txt or
// else the older binary file of fixed-size records, and calls Search when given a positive
// timeout. Entries from files start with local 0, and only Search sets it otherwise.
// LoadQorListForDialog copies the result into a plain C array, which goes back through
// FreeQorListForDialog.
constexpr size_t kOldRecord = 144;

// Reads a fixed-width field, which may fill its width with no terminator.
std::string Bounded(const unsigned char* p, size_t n) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
}

// What follows the third comma of a connect string: the host and port.
std::string AddressOf(const std::string& connect) {
  // In "A,B,C,h,1" the commas are at 1, 3 and 5, so p ends at 6 and the result is "h,1". Fewer
  // than three commas give an empty address.
  size_t p = 0;
  for (int i = 0; i < 3; ++i) {
    p = connect.find(',', p);
    if (p == std::string::npos) return std::string();
    ++p;
  }
  return connect.substr(p, 71);
}

// 1 with the root, 0 when none is recorded, -1 for a value of another type.
int Home(std::string& home) {
  char value[512] = {};
  long type = 0, length = 0;
  // One byte less than the buffer is offered, so the zeroed last byte still ends the value.
  if (VZKREG_QueryValue(VZKREG_HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvalen", "KESTRAVON_HOME", &type, value,
                        sizeof value - 1, &length) != VZKREG_OK)
    return 0;
  if (type != VZKREG_SZ && type != VZKREG_EXPAND_SZ) {
    std::printf("Invalid Value Type for Path %ld\n", type);
    return -1;
  }
  home.assign(value, strnlen(value, static_cast<size_t>(length > 0 ? length : 0)));
  return home.empty() ? 0 : 1;
}

void ReadQorData(const std::string& path, std::vector<QorEntry>& list) {
  std::unique_ptr<TQORDATA, void (*)(TQORDATA*)> data(TQORDATA_create(path.c_str()), TQORDATA_destroy);
  if (!data) return;
  TVECTOR* v = TQORDATA_getQorInfoList(data.get());
  if (v == nullptr) return;
  TVECTORITER* it = TVECTOR_begin(v);
  TVECTORITER* end = TVECTOR_end(v);
  // The iterators and the vector are released by hand after the loop, so an entry must be skipped
  // with continue and not with a return.
  for (; it != nullptr && end != nullptr && !it->equals(it, end); it->next(it)) {
    const auto* info = static_cast<const TQORINFO*>(it->get(it));
    const char* name = TQORINFO_getName(info);
    const char* cs = TQORINFO_getConnectString(info);
    if (name == nullptr || cs == nullptr) continue;
    list.push_back(QorEntry{std::string(name).substr(0, 63), AddressOf(cs), 0});
  }
  if (it != nullptr) it->destroy(it);
  if (end != nullptr) end->destroy(end);
  TVECTOR_destroy(v);
}

void ReadOldQorData(const std::string& path, std::vector<QorEntry>& list) {
  std::ifstream in(path, std::ios::binary);
  unsigned char rec[kOldRecord];
  // A trailing piece shorter than a record fails the read and is dropped.
  while (in.read(reinterpret_cast<char*>(rec), kOldRecord)) {
    int32_t word = 0;
    std::memcpy(&word, rec, 4);
    if (word < 0) continue;
    list.push_back(QorEntry{Bounded(rec + 4, 32), AddressOf(Bounded(rec + 68, 64)), 0});
  }
}

void Search(std::vector<QorEntry>& list, long timeoutMs, const char* host) {
  HTSESS s = TSESS_Allocate();
  if (TIPC_IsBadPointer(s)) return;
  TRESULT* result = nullptr;
  TDICT* dict = nullptr;
  long count = 0;
  if (TSESS_SendQorRequest(s, 1, host) == 0) count = TSESS_EnumQors(s, &result, &dict, timeoutMs);
  TSESS_Free(s);
  if (count > 0 && result != nullptr) {
    const TDATABLOCK* block = CONST_TRESULT_getBlockBySlot(result, 0);
    // The field offsets below hold only for this row length, so a block with any other is ignored.
    if (block != nullptr && tsl::BlockRowLength(block) == TSESS_QORINFO_ROW) {
      const unsigned char* rows = tsl::BlockRows(block);
      for (int32_t i = 0; i < tsl::BlockRowCount(block); ++i) {
        const unsigned char* row = rows + static_cast<size_t>(i) * TSESS_QORINFO_ROW;
        int32_t local = 0;
        std::memcpy(&local, row + TSESS_QORINFO_LOCAL, 4);
        const std::string name = Bounded(row + TSESS_QORINFO_NAME, 32);
        const std::string address = AddressOf(Bounded(row + TSESS_QORINFO_CONNECT, 64));
        bool found = false;
        for (QorEntry& e : list) {
          // Names match without regard to case. If a file gave "Main" and the reply says "MAIN",
          // the one entry keeps the name "Main" and takes the reply's address and local value.
          if (strcasecmp(e.name.c_str(), name.c_str()) == 0) {
            e.address = address;
            e.local = local;
            found = true;
          }
        }
        if (!found) list.push_back(QorEntry{name, address, local});
      }
    }
  }
  if (result != nullptr) TRESULT_destroy(result);
  std::free(dict);
}

}  // namespace

bool LoadQorList(std::vector<QorEntry>& list, long timeoutMs, const char* host) {
  list.clear();
  std::string home;
  const int h = Home(home);
  // A home of the wrong type fails the whole load, while a missing one only skips the files and
  // still allows the search.
  if (h < 0) return false;
  if (h > 0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string text = home + "/cfg/qordata.txt";
    // With the error code overload, a path that cannot be examined counts as absent instead of
    // throwing.
    if (fs::exists(text, ec)) ReadQorData(text, list);
    else ReadOldQorData(home + "/QV/bin/QorData", list);
  }
  if (timeoutMs > 0) Search(list, timeoutMs, host);
  return true;
}

long LoadQorListForDialog(long timeoutMs, TARNODBCUI_QOR** out) {
  *out = nullptr;
  std::vector<QorEntry> list;
  if (!LoadQorList(list, timeoutMs, nullptr)) return -1;
  // An empty list returns 0 with *out null, which tells it apart from the -1 of a failure.
  if (list.empty()) return 0;
  auto* rows = static_cast<TARNODBCUI_QOR*>(std::calloc(list.size(), sizeof(TARNODBCUI_QOR)));
  if (rows == nullptr) return -1;
  for (size_t i = 0; i < list.size(); ++i) {
    // snprintf cuts a long name to the field and always terminates it.
    std::snprintf(rows[i].name, sizeof rows[i].name, "%s", list[i].name.c_str());
    std::snprintf(rows[i].address, sizeof rows[i].address, "%s", list[i].address.c_str());
    rows[i].local = list[i].local;
  }
  *out = rows;
  return static_cast<long>(list.size());
}

// The rows come from calloc above, so they must be released here and not with delete; null is
// accepted.
void FreeQorListForDialog(TARNODBCUI_QOR* list) { std::free(list); }

}  // namespace tarnodbc
