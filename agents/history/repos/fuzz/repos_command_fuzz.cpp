// The repository's command texts and store options. Lines of the input are commands: a
// CREATE, ALTER or DELETE of a store or entity as it runs once the sender's check passed
// (its names and options parsed, the collection written), or any text as a session sends it
// (LIST, QUERY, RESOLVE, the words that need a check, unknown words). Every collection of
// the table then keeps a path inside the data folder, plain names and intervals that read
// as times, each within its field; every key written under HISTORY/COLLECTIONS is a plain
// name. The collections made are deleted again after each input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "repos_internal.h"
#include "testkit/fuzz_commands.h"
#include "tmsg/message.h"
#include "tsl/cfg.h"
#include "tsl/locks.h"
#include "tsl/status.h"
#include "tsl/times.h"

namespace {

// The repository and its folder, which goes when the process ends.
struct Repository {
  std::string dir;
  HCFG cfg = nullptr;
  HTSESS session = nullptr;
  TREPOS_STATE* st = nullptr;
  ~Repository() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

Repository& TheRepository() {
  static Repository x;
  static const bool made = [] {
    TSL_InitLocks();
    char tmpl[] = "/tmp/repos_command_fuzz_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) __builtin_trap();
    x.dir = tmpl;
    // The data folder is "../data" of the current folder, as beside the program's.
    const std::string bin = std::string(tmpl) + "/bin";
    std::filesystem::create_directories(bin);
    if (chdir(bin.c_str()) != 0) __builtin_trap();
    x.cfg = TSL_CfgOpen((std::string(tmpl) + "/cfg.cfg").c_str(), TSL_CFG_READWRITE);
    if (TSL_CfgBadHandle(x.cfg)) __builtin_trap();
    TSL_CfgWrite(x.cfg, "QOR_INFO", "QorName", T_STRING, 5, "QORT");
    // A collection to find, list and resolve.
    const char* key = "HISTORY/COLLECTIONS/QORT.HOST/PROCESSES";
    TSL_CfgWrite(x.cfg, key, "COLLECTION", T_STRING, 10, "PROCESSES");
    TSL_CfgWrite(x.cfg, key, "PATH", T_STRING, 26, "../data/QORT.HOST/PROCESS");
    TSL_CfgWrite(x.cfg, key, "REFRESHINT", T_STRING, 11, "60 seconds");
    x.session = TSESS_Allocate();
    x.st = TREPOS_Init("REPOS", x.cfg, nullptr, x.session);
    if (x.st == nullptr || TIPC_IsBadPointer(x.session)) __builtin_trap();
    TSL_ResetStatus(0);
    return true;
  }();
  (void)made;
  return x;
}

bool Ends(const char* f, size_t size) { return strnlen(f, size) < size; }

void Check(TREPOS_STATE* st) {
  for (const TREPOS_COLLECTION& c : st->table) {
    if (c.id == 0) continue;
    const TSTOREDEF& d = c.def;
    if (!Ends(d.sourceName, sizeof d.sourceName) || !Ends(d.storeName, sizeof d.storeName) ||
        !Ends(d.collectionName, sizeof d.collectionName) || !Ends(d.path, sizeof d.path) ||
        !Ends(d.refreshInterval, sizeof d.refreshInterval) || !Ends(d.partitionInterval, sizeof d.partitionInterval) ||
        !Ends(d.overdueTimeout, sizeof d.overdueTimeout))
      __builtin_trap();
    if (TREPOS_PathInsideData(trepos::Path(c)) != 1) __builtin_trap();
    if (TREPOS_PlainName(trepos::Entity(c)) != 1 || TREPOS_PlainName(trepos::Name(c)) != 1) __builtin_trap();
    for (const char* t : {d.refreshInterval, d.partitionInterval, d.overdueTimeout})
      if (TSL_ConvertTimeToSeconds(t, nullptr) < 0) __builtin_trap();
  }
  for (const std::string& entity : trepos::NameList(st->cfg, trepos::kCollections)) {
    if (TREPOS_PlainName(entity) != 1) __builtin_trap();
    for (const std::string& name : trepos::NameList(st->cfg, std::string(trepos::kCollections) + "/" + entity))
      if (TREPOS_PlainName(name) != 1) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Repository& r = TheRepository();
  int32_t n = 0;
  for (const testkit::FuzzCommand& c : testkit::FuzzCommands(data, size, 16)) {
    ++n;
    // An object id of the table now and then: the commands addressed to a collection.
    int32_t object = 0;
    if ((c.control & 0x10) != 0)
      for (const TREPOS_COLLECTION& col : r.st->table)
        if (col.id != 0) object = col.id;
    if ((c.control & 3) != 3) {
      static const long kCommands[3] = {70, 80, 90};
      trepos::MaintainObject(r.st, object, kCommands[c.control & 3], c.text);
    } else if (TIPC_MSG* msg = testkit::FuzzMessage(TMSG_TYPE_COMMAND, TMSG_TRIPLE{{7, 12, 0}},
                                                    TMSG_TRIPLE{{0, 0, object}}, TMSG_CMDID{12, n}, c.text)) {
      TREPOS_Command(r.st, msg, c.text);
      TMSG_FreeMessage(msg);
    }
    TSL_ResetStatus(0);
    Check(r.st);
  }
  // Back to the one collection of the start.
  for (TREPOS_COLLECTION& c : r.st->table) {
    if (c.id == 0) continue;
    if (trepos::Entity(c) == "QORT.HOST" && trepos::Name(c) == "PROCESSES") continue;
    TREPOS_DeleteCollection(r.st, &c, true);
  }
  for (const std::string& entity : trepos::NameList(r.cfg, trepos::kCollections))
    for (const std::string& name : trepos::NameList(r.cfg, std::string(trepos::kCollections) + "/" + entity))
      if (entity != "QORT.HOST" || name != "PROCESSES")
        TSL_CfgDelete(r.cfg, (std::string(trepos::kCollections) + "/" + entity).c_str(), name.c_str(), 1);
  TSL_CfgDelete(r.cfg, "", "ENTITIES", 1);  // what ENTITY commands made
  TSL_ResetStatus(0);
  return 0;
}
