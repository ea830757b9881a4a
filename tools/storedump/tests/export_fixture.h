#pragma once
// What the exporter's tests and their writer program share: a two-block dictionary with a
// column of every type, the test's own list of records, stores written from it through the
// store API (partitions rolled over by moving the clock), and the list as JSON for the
// Python reference.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "store/tstore.h"
#include "tsl/clock.h"
#include "tsl/result.h"

namespace dumptest {

// Block 0, rows of 32 bytes; block 1, rows of 100 bytes.
inline constexpr int32_t kRow0 = 32, kRow1 = 100;

struct Column {
  const char* name;
  int32_t type, size, offset, block;
};
inline const std::vector<Column>& Columns() {
  static const std::vector<Column> c = {
      {"Id", TSL_TYPE_LONG, 4, 0, 0},          {"Name", TSL_TYPE_STRING, 16, 4, 0},
      {"Small", TSL_TYPE_SHORT, 2, 20, 0},     {"USmall", TSL_TYPE_USHORT, 2, 22, 0},
      {"Flag", TSL_TYPE_CHAR, 4, 24, 0},       {"Raw", TSL_TYPE_UCHAR, 4, 28, 0},
      {"Count", TSL_TYPE_ULONG, 4, 0, 1},      {"Ratio", TSL_TYPE_FLOAT, 4, 4, 1},
      {"Value", TSL_TYPE_DOUBLE, 8, 8, 1},     {"When", TSL_TYPE_TIME_T, 4, 16, 1},
      {"Stamp", TSL_TYPE_TIME, 36, 20, 1},     {"Text", TSL_TYPE_STRING, 24, 56, 1},
      {"Number", TSL_TYPE_STRFLOAT, 12, 80, 1}, {"Nothing", TSL_TYPE_VOID, 4, 92, 1},
      {"Say \"hi\", you", 42, 4, 96, 1},        {"Null", TSL_TYPE_NULL, 4, 96, 1},
  };
  return c;
}

struct DictFree {
  void operator()(TDICT* d) const { std::free(d); }
};
using DictPtr = std::unique_ptr<TDICT, DictFree>;
struct ResultFree {
  void operator()(TRESULT* r) const {
    if (r != nullptr) TRESULT_destroy(r);
  }
};
using ResultPtr = std::unique_ptr<TRESULT, ResultFree>;

inline DictPtr MakeDict() {
  const auto& cols = Columns();
  TDICT* d = nullptr;
  TSL_CreateDict(&d, nullptr, static_cast<long>(cols.size()), 1, 1);
  tsl::Store32(d, 12, 2);
  for (size_t i = 0; i < cols.size(); ++i)
    TSL_SetDictCol(tsl::DictColumn(d, static_cast<long>(i)), cols[i].type, 5, 2, cols[i].size, 12, 0, 0,
                   cols[i].offset, cols[i].name, nullptr, cols[i].block);
  return DictPtr(d);
}

// One row of a record, as the test knows it.
struct Row {
  int32_t id = 0;
  std::string name;  // up to 16 bytes; 16 fill the column without a NUL
  int16_t small = 0;
  uint16_t usmall = 0;
  std::string flag;  // CHAR(4)
  std::array<uint8_t, 4> raw{};
  uint32_t count = 0;
  float ratio = 0;
  double value = 0;
  int32_t when = 0;
  std::array<int32_t, 9> stamp{};
  std::string text;    // up to 24 bytes
  std::string number;  // STRFLOAT(12)
};

struct Record {
  int32_t time = 0;
  std::vector<Row> rows;
};

// Row j of record r: values that reach every edge the writer must get right.
inline Row MakeRow(long r, int j) {
  Row w;
  w.id = static_cast<int32_t>(r * 10 + j) * (r % 3 == 0 ? -1 : 1);
  w.name = r % 4 == 1 ? "sixteen-chars-ab" : "host-" + std::to_string(r) + "-" + std::to_string(j);
  w.small = static_cast<int16_t>(r % 2 ? -32768 + r : 32767 - r);
  w.usmall = static_cast<uint16_t>(65535 - r * 7);
  w.flag = r % 2 ? "abcd" : "x";
  w.raw = {static_cast<uint8_t>(r), 0x00, static_cast<uint8_t>(0xA0 + j), 0xFF};
  w.count = 4294967295u - static_cast<uint32_t>(r * 1000 + j);
  w.ratio = static_cast<float>(r) / 8.0f + 3.14f;
  w.value = r % 5 == 2 ? -1234567.125 : 1e6 / static_cast<double>(r + 3) + j;
  // From Wed Jan 02 1980 on, 40 days apart; wraps before it leaves 32 bits, since writers
  // in the tests may go on for thousands of records.
  w.when = 315626635 + static_cast<int32_t>((r * 86400LL * 40) % 1500000000LL);
  w.stamp = {static_cast<int32_t>(r % 60), 3, 2 + j, 2, 0, 80 + static_cast<int32_t>(r), 3, 1, 0};
  switch (r % 4) {
    case 0: w.text = "plain text"; break;
    case 1: w.text = "say \"x\", y\nand more"; break;
    case 2: w.text = "twenty-four characters!!"; break;
    default: w.text = "crlf\r\nend, \"q\""; break;
  }
  w.number = r % 2 ? "3.14" : "-0.5e10";
  return w;
}

inline std::vector<unsigned char> BlockBytes(long id, const std::vector<Row>& rows) {
  const int32_t length = id == 0 ? kRow0 : kRow1;
  std::vector<unsigned char> b(tsl::kBlockHeaderSize + rows.size() * static_cast<size_t>(length), 0);
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(b.data()), id, static_cast<long>(rows.size()), length, 0, 0);
  for (size_t k = 0; k < rows.size(); ++k) {
    unsigned char* p = b.data() + tsl::kBlockHeaderSize + k * static_cast<size_t>(length);
    const Row& w = rows[k];
    auto put = [&](size_t at, const void* v, size_t n) { std::memcpy(p + at, v, n); };
    auto text = [&](size_t at, const std::string& s, size_t width) { put(at, s.data(), std::min(s.size(), width)); };
    if (id == 0) {
      put(0, &w.id, 4);
      text(4, w.name, 16);
      put(20, &w.small, 2);
      put(22, &w.usmall, 2);
      text(24, w.flag, 4);
      put(28, w.raw.data(), 4);
    } else {
      put(0, &w.count, 4);
      put(4, &w.ratio, 4);
      put(8, &w.value, 8);
      put(16, &w.when, 4);
      put(20, w.stamp.data(), 36);
      text(56, w.text, 24);
      text(80, w.number, 12);
      const int32_t filler = 0x11223344;
      put(92, &filler, 4);
      put(96, &filler, 4);
    }
  }
  return b;
}

inline ResultPtr MakeResult(const Record& rec) {
  TRESULT* raw = TRESULT_create(rec.time);
  for (long id : {0L, 1L}) {
    const auto b = BlockBytes(id, rec.rows);
    TRESULT_addBlock(&raw, reinterpret_cast<const TDATABLOCK*>(b.data()));
  }
  return ResultPtr(raw);
}

inline TSTOREDEF Definition(const std::string& path, TKEYFIELD* timeKey) {
  TSTOREDEF def{};
  std::snprintf(def.sourceName, sizeof def.sourceName, "QOR1.HOST1");
  std::snprintf(def.storeName, sizeof def.storeName, "DiskStats");
  std::snprintf(def.collectionName, sizeof def.collectionName, "DISKSTATS");
  def.storeType = TSTORE_TYPE_STANDARD;
  std::snprintf(def.path, sizeof def.path, "%s", path.c_str());
  std::snprintf(def.refreshInterval, sizeof def.refreshInterval, "1 MINUTE");
  std::snprintf(def.partitionInterval, sizeof def.partitionInterval, "1 DAY");
  std::snprintf(def.overdueTimeout, sizeof def.overdueTimeout, "2 minutes");
  def.partitionsToRetain = 1000;
  def.enabled = 1;
  def.keepOpen = 1;
  *timeKey = TKEYFIELD{TKEYFIELD_TIME, 0, 1, 1};
  def.keyFields = timeKey;
  def.keyFieldCount = 1;
  return def;
}

// Moves the store's clock to t (seconds since 1970), as the agent frame's clock offset does.
inline void ClockAt(int64_t t) {
  TSL_ClockSetOffset(0);
  TSL_ClockSetOffset(t - TSL_ClockNow());
}

// Writes the records (in the list's order) into a new store at path, the clock standing at
// each record's time, so that a partition rolls over each day. "" or what failed.
inline std::string WriteStore(const std::string& path, const std::vector<Record>& records) {
  TKEYFIELD key{};
  const TSTOREDEF def = Definition(path, &key);
  DictPtr dict = MakeDict();
  ClockAt(records.empty() ? 0 : records.front().time);
  TSTORE* store = TSTORE_Create(&def, dict.get());
  std::string error;
  if (store == nullptr) error = "create failed";
  for (size_t i = 0; error.empty() && i < records.size(); ++i) {
    ClockAt(records[i].time);
    ResultPtr r = MakeResult(records[i]);
    if (TSTORE_WriteResult(store, r.get()) != 0) error = "write " + std::to_string(i) + " failed";
  }
  if (store != nullptr && TSTORE_Close(store) != 0 && error.empty()) error = "close failed";
  TSL_ClockSetOffset(0);
  return error;
}

// ---- The list as JSON for the Python reference ----

inline std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The stored bytes of a text column (what the column holds, cut at its width).
inline std::string Cut(const std::string& s, size_t width) { return s.substr(0, std::min(s.size(), width)); }

inline std::string RowJson(const Row& w) {
  char buf[128];
  std::string o = "[" + std::to_string(w.id) + "," + Json(Cut(w.name, 16)) + "," + std::to_string(w.small) + "," +
                  std::to_string(w.usmall) + "," + Json(Cut(w.flag, 4)) + ",[";
  for (size_t i = 0; i < 4; ++i) o += (i ? "," : "") + std::to_string(w.raw[i]);
  o += "]," + std::to_string(w.count) + ",";
  std::snprintf(buf, sizeof buf, "%.17g,%.17g,", static_cast<double>(w.ratio), w.value);
  o += buf + std::to_string(w.when) + ",[";
  for (size_t i = 0; i < 9; ++i) o += (i ? "," : "") + std::to_string(w.stamp[i]);
  o += "]," + Json(Cut(w.text, 24)) + "," + Json(Cut(w.number, 12)) + ",null,null,null]";
  return o;
}

inline std::string RecordsJson(const std::vector<Record>& records) {
  std::string o = "{\"columns\":[";
  const auto& cols = Columns();
  for (size_t i = 0; i < cols.size(); ++i)
    o += std::string(i ? "," : "") + "[" + Json(cols[i].name) + "," + std::to_string(cols[i].type) + "," +
         std::to_string(cols[i].size) + "]";
  o += "],\"records\":[";
  for (size_t i = 0; i < records.size(); ++i) {
    o += std::string(i ? "," : "") + "{\"time\":" + std::to_string(records[i].time) + ",\"rows\":[";
    for (size_t k = 0; k < records[i].rows.size(); ++k) o += (k ? "," : "") + RowJson(records[i].rows[k]);
    o += "]}";
  }
  return o + "]}";
}

}  // namespace dumptest
