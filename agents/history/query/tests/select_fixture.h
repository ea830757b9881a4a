/*
 * Carries a row out to a store on disk and back through a SELECT. A test store packs typed values
 * into a block by its column offsets and writes it as one timed result; the agent then parses,
 * prepares and executes a statement over the same folder, reads the result file and unpacks it by
 * the output dictionary. Failures travel through the library's last status, which is copied into
 * the outcome before it is reset. The clock offset is shared by everything in the process, so a
 * roll-over in one store also moves time for the agent until the test is torn down.
 */
#pragma once
// What the SELECT tests share: stores written here through the store layer in the data
// folder's layout (<folder>/<collection>.cat), with results at chosen times, rolled into
// new partitions by moving the clock; a query agent state over that folder; and SELECTs
// run on it in-process, their output dictionary and rows decoded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "../query_internal.h"
#include <unistd.h>

#include "store/tcatalog.h"
#include "store/tstore.h"
#include "tsl/cfg.h"
#include "tsl/clock.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace selecttest {

namespace fs = std::filesystem;

// One column of a test store: name, type, size.
struct Col {
  std::string name;
  int32_t type;
  // Bytes in the row. Numbers are written as a fixed 2, 4 or 8 bytes whatever this says, so a
  // smaller size would overlap the next column.
  int32_t size;
};

// A row's values, in the order of the store's columns.
using Value = std::variant<int64_t, double, std::string>;
using Row = std::vector<Value>;

// One stored result: its time and rows.
struct Stored {
  int32_t time;
  std::vector<Row> rows;
  // The store's current partition, read just after the write.
  long partition = 0;
};

inline std::string LastStatus() {
  TSL_STATUS e{};
  if (TSL_GetLastStatus(&e) != 0) return "(no status)";
  return e.text;
}
inline long LastLocation() {
  TSL_STATUS e{};
  if (TSL_GetLastStatus(&e) != 0) return 0;
  return e.location;
}

class TestStore {
 public:
  // Columns are laid end to end without padding: sizes 4, 4, 12, 8 give offsets 0, 4, 8, 20 and a
  // row length of 28. The 8-byte value at 20 is unaligned, which is why values go in and out by
  // memcpy. Creation can fail, so check ok() before adding.
  TestStore(const std::string& path, std::vector<Col> cols, int32_t retain = 100) : cols_(std::move(cols)) {
    TDICT* d = nullptr;
    TSL_CreateDict(&d, nullptr, long(cols_.size()), 1, 1);
    tsl::Store32(d, 12, 1);
    int32_t off = 0;
    for (size_t i = 0; i < cols_.size(); ++i) {
      const Col& c = cols_[i];
      TSL_SetDictCol(tsl::DictColumn(d, long(i)), c.type, c.type == TSL_TYPE_STRING ? 0 : 5, 0, c.size, 10, 0, 0, off,
                     c.name.c_str(), nullptr, 0);
      offsets_.push_back(off);
      off += c.size;
    }
    rowLength_ = off;
    // The definition points into this member, which outlives the open store because the destructor
    // closes it before members go.
    fields_ = {{TKEYFIELD_TIME, 0, 1, 1}};
    TSTOREDEF def{};
    std::snprintf(def.sourceName, sizeof def.sourceName, "QOR1.TEST");
    std::snprintf(def.storeName, sizeof def.storeName, "T");
    std::snprintf(def.collectionName, sizeof def.collectionName, "T");
    def.storeType = 4;
    std::snprintf(def.path, sizeof def.path, "%s", path.c_str());
    std::snprintf(def.refreshInterval, sizeof def.refreshInterval, "60 seconds");
    // RollOver's step of 3600 seconds matches this interval.
    std::snprintf(def.partitionInterval, sizeof def.partitionInterval, "1 hour");
    std::snprintf(def.overdueTimeout, sizeof def.overdueTimeout, "2 minutes");
    def.partitionsToRetain = retain;
    def.enabled = 1;
    def.keepOpen = 1;
    def.keyFields = fields_.data();
    def.keyFieldCount = 1;
    // Makes only the collection's folder; the last part of the path is left to the store layer.
    fs::create_directories(fs::path(path).parent_path());
    store_ = TSTORE_Create(&def, d);
    std::free(d);
  }
  ~TestStore() {
    if (store_ != nullptr) TSTORE_Close(store_);
  }
  bool ok() const { return store_ != nullptr; }

  // An empty list of rows still writes a result, made of a block header alone. A failed write
  // returns false and leaves stored() as it was.
  bool Add(int32_t time, const std::vector<Row>& rows) {
    // The zero fill pads short strings: "gamma_1" in a 12-byte column is followed by five zero
    // bytes.
    std::vector<unsigned char> b(tsl::kBlockHeaderSize + rows.size() * size_t(rowLength_), 0);
    tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(b.data()), 0, long(rows.size()), rowLength_, time, 0);
    for (size_t r = 0; r < rows.size(); ++r) {
      unsigned char* p = b.data() + tsl::kBlockHeaderSize + r * size_t(rowLength_);
      for (size_t c = 0; c < cols_.size(); ++c) Put(p + offsets_[c], cols_[c], rows[r][c]);
    }
    TRESULT* res = TRESULT_create(time);
    TRESULT_addBlock(&res, reinterpret_cast<const TDATABLOCK*>(b.data()));
    const bool ok = TSTORE_WriteResult(store_, res) == 0;
    TRESULT_destroy(res);
    if (ok) {
      TCATALOG_HEADER h{};
      TCATALOG_GetHeader(TSTORE_GetCatalog(store_), &h);
      stored_.push_back(Stored{time, rows, long(h.currentPartition)});
    }
    return ok;
  }
  // The results after this go into a new partition.
  static void RollOver() {
    // Kept for the life of the process while TearDown sets only the clock back, so the first
    // roll-over of a later test can jump more than one hour, but still forward.
    static int64_t offset = 0;
    offset += 3600;
    TSL_ClockSetOffset(offset);
  }
  const std::vector<Stored>& stored() const { return stored_; }
  const std::vector<Col>& cols() const { return cols_; }

 private:
  // The value must hold the alternative the type calls for, int64_t for integers and times, double
  // for floating types; otherwise std::get throws.
  static void Put(unsigned char* p, const Col& c, const Value& v) {
    switch (c.type) {
      case TSL_TYPE_SHORT: {
        const int16_t s = int16_t(std::get<int64_t>(v));
        std::memcpy(p, &s, 2);
        break;
      }
      case TSL_TYPE_LONG:
      case TSL_TYPE_TIME_T:
        tsl::Store32(p, 0, int32_t(std::get<int64_t>(v)));
        break;
      case TSL_TYPE_FLOAT: {
        const float f = float(std::get<double>(v));
        std::memcpy(p, &f, 4);
        break;
      }
      case TSL_TYPE_DOUBLE: {
        const double d = std::get<double>(v);
        std::memcpy(p, &d, 8);
        break;
      }
      default: {
        const std::string& s = std::get<std::string>(v);
        // Longer text is cut at the column size, and text that fills the column has no terminator.
        std::memcpy(p, s.data(), std::min(s.size(), size_t(c.size)));
      }
    }
  }
  std::vector<Col> cols_;
  std::vector<int32_t> offsets_;
  int32_t rowLength_ = 0;
  std::vector<TKEYFIELD> fields_;
  TSTORE* store_ = nullptr;
  std::vector<Stored> stored_;
};

// The outcome of one SELECT run in-process.
struct Outcome {
  long rows = -1;  // -1: it failed
  std::string error;
  long location = 0;
  // Also filled when execution fails; empty if parsing or preparation did.
  std::vector<unsigned char> dictionary;
  int32_t rowLength = 0;
  std::vector<std::vector<Value>> values;  // decoded by the output dictionary
  std::vector<std::string> names;
};

// Widens to the types Put accepts, so decoded values compare directly with those written. Strings
// end at the first zero byte or at the column size.
inline Value Decode(const unsigned char* p, int32_t type, int32_t size) {
  switch (type) {
    case TSL_TYPE_SHORT: {
      int16_t s;
      std::memcpy(&s, p, 2);
      return int64_t(s);
    }
    case TSL_TYPE_LONG:
    case TSL_TYPE_TIME_T:
      return int64_t(tsl::Load32(p, 0));
    case TSL_TYPE_FLOAT: {
      float f;
      std::memcpy(&f, p, 4);
      return double(f);
    }
    case TSL_TYPE_DOUBLE: {
      double d;
      std::memcpy(&d, p, 8);
      return d;
    }
    default:
      return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size_t(size)));
  }
}

// A query agent state over a data folder of its own.
class Agent {
 public:
  explicit Agent(const std::string& root) : root_(root) {
    fs::create_directories(root + "/data");
    cfg_ = TSL_CfgOpen((root + "/agent.cfg").c_str(), TSL_CFG_READWRITE);
    TQRY_PLACES places{root + "/data", root + "/tmp"};
    st_ = TQRY_Init("QUERY", cfg_, places);
  }
  ~Agent() {
    // The state was given the configuration handle, so it goes first.
    TQRY_Free(st_);
    if (!TSL_CfgBadHandle(cfg_)) TSL_CfgClose(cfg_);
  }
  VZKQRYSTRUCT* state() { return st_; }
  std::string data() const { return root_ + "/data"; }

  Outcome Run(const std::string& text) {
    Outcome out;
    // Clears what an earlier statement left, so a reported error belongs to this one.
    TSL_ResetStatus(0);
    tquery::StatementPtr s(TQRY_NewStatement(text.c_str()));
    if (TQRY_ParseStatement(s.get()) != 0) {
      (void)s.release();
      out.error = LastStatus();
      out.location = LastLocation();
      return out;
    }
    const int32_t id = tquery::TQRY_PrepareSelect(st_, std::move(s));
    if (id < 0) {
      out.error = LastStatus();
      out.location = LastLocation();
      TSL_ResetStatus(0);
      return out;
    }
    tquery::QueryObject* o = tquery::FindObject(st_, id);
    // Execution writes its rows here, so the file must be open before it starts.
    o->result = std::make_unique<tquery::ResultFile>();
    if (!o->result->Open(st_->privateFolder)) {
      out.error = "result file";
      return out;
    }
    const long n = tquery::TQRY_ExecuteSelect(st_, o, tquery::RequestContext{});
    out.dictionary = o->dictionary;
    out.rowLength = o->rowLength;
    if (n < 0) {
      out.error = LastStatus();
      out.location = LastLocation();
      TSL_ResetStatus(0);
      tquery::DestroyObject(o);
      return out;
    }
    out.rows = n;
    o->result->Rewind();
    std::vector<unsigned char> bytes(size_t(n) * size_t(o->rowLength));
    o->result->Read(bytes.data(), bytes.size());
    // Points into the object's own dictionary, so decoding must finish before DestroyObject.
    const auto* d = reinterpret_cast<const TDICT*>(o->dictionary.data());
    const int32_t cols = tsl::DictColumnCount(d);
    for (int32_t c = 0; c < cols; ++c) out.names.push_back(tsl::ColName(tsl::DictColumn(d, c)));
    for (long r = 0; r < n; ++r) {
      std::vector<Value> row;
      const unsigned char* p = bytes.data() + size_t(r) * size_t(o->rowLength);
      for (int32_t c = 0; c < cols; ++c) {
        const TDICTCOL* col = tsl::DictColumn(d, c);
        row.push_back(Decode(p + tsl::ColOffset(col), tsl::ColType(col), tsl::ColSize(col)));
      }
      out.values.push_back(std::move(row));
    }
    tquery::DestroyObject(o);
    return out;
  }

 private:
  std::string root_;
  HCFG cfg_ = nullptr;
  VZKQRYSTRUCT* st_ = nullptr;
};

// A fresh folder for one test.
inline std::string TempRoot(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  // The process id keeps test programs running at once apart; reusing a name within one process
  // wipes the earlier folder.
  const fs::path p = fs::path(base != nullptr ? base : "/tmp") / ("vzk_select_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

// A test with a query agent over a folder of its own, in UTC. Derived tests make their
// stores in SetUp after calling this one's, and drop them before this TearDown runs.
class AgentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // A failed ASSERT leaves only this function, so callers must check HasFatalFailure before using
  // the agent.
  void StartAgent(const std::string& name) {
    root_ = TempRoot(name);
    agent_ = std::make_unique<Agent>(root_);
    ASSERT_NE(agent_->state(), nullptr) << LastStatus();
  }
  void TearDown() override {
    // The agent keeps stores open between statements, so it goes before its folder is removed.
    agent_.reset();
    TSL_ClockSetOffset(0);
    fs::remove_all(root_);
    TSL_ResetStatus(0);
  }

  std::string root_;
  std::unique_ptr<Agent> agent_;
};

}  // namespace selecttest
