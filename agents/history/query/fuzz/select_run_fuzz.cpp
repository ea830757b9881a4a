// Any SELECT over a small store: its select list, WHERE clause and time range compile or
// are refused with a status, and a prepared SELECT runs to its rows or its error, never
// reading or writing outside its buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "query_internal.h"
#include "store/tstore.h"
#include "tsl/cfg.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

// The agent's state and its database, freed (and the folder removed) at the process's end.
struct Held {
  std::string root;
  HCFG cfg = nullptr;
  VZKQRYSTRUCT* st = nullptr;
  // The query state was made with the configuration handle, so it is freed before that handle is
  // closed, and the folder goes last. The error_code form of remove_all is used because an
  // exception must not leave a destructor.
  ~Held() {
    TQRY_Free(st);
    if (!TSL_CfgBadHandle(cfg)) TSL_CfgClose(cfg);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

// The data folder with one store QOR1.HOST1.T of three results, made once per process.
VZKQRYSTRUCT* State() {
  static Held held;
  // Runs on the first input only; later inputs share the same store and state.
  static VZKQRYSTRUCT* st = [] {
    // The process number keeps fuzzers that run side by side out of each other's folders.
    const std::string root = "/tmp/vzk_select_fuzz_" + std::to_string(::getpid());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/data/QOR1.HOST1");
    TDICT* d = nullptr;
    TSL_CreateDict(&d, nullptr, 5, 1, 1);
    tsl::Store32(d, 12, 1);
    // The columns lie end to end at offsets 0, 4, 12, 20 and 24, which with the last one's 4 bytes
    // makes the rowLength of 28 below. The row filler uses the same offsets, so a change here must
    // be made there too.
    TSL_SetDictCol(tsl::DictColumn(d, 0), TSL_TYPE_LONG, 5, 0, 4, 10, 0, 0, 0, "a", nullptr, 0);
    TSL_SetDictCol(tsl::DictColumn(d, 1), TSL_TYPE_DOUBLE, 10, 2, 8, 12, 0, 0, 4, "x", nullptr, 0);
    TSL_SetDictCol(tsl::DictColumn(d, 2), TSL_TYPE_STRING, 0, 0, 8, 8, 0, 0, 12, "s", nullptr, 0);
    TSL_SetDictCol(tsl::DictColumn(d, 3), TSL_TYPE_TIME_T, 5, 0, 4, 10, 0, 0, 20, "t", nullptr, 0);
    TSL_SetDictCol(tsl::DictColumn(d, 4), TSL_TYPE_FLOAT, 5, 0, 4, 10, 0, 0, 24, "f", nullptr, 0);
    TKEYFIELD time{TKEYFIELD_TIME, 0, 1, 1};
    TSTOREDEF def{};
    std::snprintf(def.sourceName, sizeof def.sourceName, "QOR1.HOST1");
    std::snprintf(def.storeName, sizeof def.storeName, "T");
    std::snprintf(def.collectionName, sizeof def.collectionName, "T");
    def.storeType = 4;
    std::snprintf(def.path, sizeof def.path, "%s", (root + "/data/QOR1.HOST1/T").c_str());
    std::snprintf(def.refreshInterval, sizeof def.refreshInterval, "60 seconds");
    std::snprintf(def.partitionInterval, sizeof def.partitionInterval, "1 day");
    std::snprintf(def.overdueTimeout, sizeof def.overdueTimeout, "2 minutes");
    def.partitionsToRetain = 3;
    def.keyFields = &time;
    def.keyFieldCount = 1;
    TSTORE* w = TSTORE_Create(&def, d);
    std::free(d);
    if (w == nullptr) std::abort();
    const int32_t rowLength = 28;
    for (int r = 0; r < 3; ++r) {
      std::vector<unsigned char> b(tsl::kBlockHeaderSize + 2 * rowLength, 0);
      // The middle result says it has 0 rows although its buffer has room for two, so a SELECT
      // also meets a result without rows.
      tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(b.data()), 0, r == 1 ? 0 : 2, rowLength, 1774746000 + r * 60, 0);
      for (int i = 0; i < 2; ++i) {
        unsigned char* row = b.data() + tsl::kBlockHeaderSize + i * rowLength;
        // The rows that count get -2, -1, 2 and 3 in column a, so comparisons meet both signs.
        tsl::Store32(row, 0, r * 2 + i - 2);
        const double x = r - 0.5 * i;
        std::memcpy(row + 4, &x, 8);
        // Both texts are shorter than the 8-byte column; the zero-filled buffer ends them. Column
        // f isn't set and reads as 0.
        std::memcpy(row + 12, i ? "abc" : "ABD_", i ? 3 : 4);
        tsl::Store32(row, 20, r);
      }
      TRESULT* res = TRESULT_create(1774746000 + r * 60);
      TRESULT_addBlock(&res, reinterpret_cast<const TDATABLOCK*>(b.data()));
      TSTORE_WriteResult(w, res);
      TRESULT_destroy(res);
    }
    // The writer is closed before the query state is set up over the same data folder.
    TSTORE_Close(w);
    held.root = root;
    held.cfg = TSL_CfgOpen((root + "/agent.cfg").c_str(), TSL_CFG_READWRITE);
    held.st = TQRY_Init("QUERY", held.cfg, TQRY_PLACES{root + "/data", root + "/tmp"});
    if (held.st == nullptr) std::abort();
    return held.st;
  }();
  return st;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VZKQRYSTRUCT* st = State();
  // The input has no closing zero byte, so it is copied into a string. The parser takes a C string
  // and therefore sees the input only up to its first zero byte.
  const std::string text(reinterpret_cast<const char*>(data), size);
  tquery::StatementPtr s(TQRY_NewStatement(text.c_str()));
  if (!s) return 0;
  // After a failed parse the pointer gives the statement up, so its deleter doesn't run on it.
  if (TQRY_ParseStatement(s.get()) != 0) {
    (void)s.release();
    TSL_ResetStatus(0);
    return 0;
  }
  if (s->commandCode != TQRY_CMD_SELECT) {
    TSL_ResetStatus(0);
    return 0;
  }
  // Preparing takes over the statement. Only an id above 0 names an object to run; otherwise the
  // SELECT was refused.
  const int32_t id = tquery::TQRY_PrepareSelect(st, std::move(s));
  if (id > 0) {
    tquery::QueryObject* o = tquery::FindObject(st, id);
    // The object needs an open result file before it is executed, and each input gets a new one.
    o->result = std::make_unique<tquery::ResultFile>();
    if (o->result->Open(st->privateFolder)) {
      const long n = tquery::TQRY_ExecuteSelect(st, o, tquery::RequestContext{});
      // Rows without a positive row length would contradict each other; the trap turns that into a
      // crash the fuzzer reports.
      if (n > 0 && o->rowLength <= 0) __builtin_trap();
    }
    // Done even when the result file didn't open, so objects don't pile up in the shared state
    // from input to input.
    tquery::DestroyObject(o);
  }
  TSL_ResetStatus(0);
  return 0;
}
