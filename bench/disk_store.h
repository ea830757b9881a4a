#pragma once
// The history store the store and query benchmarks read: "Disks" of QOR1.HOST1, keyed by
// time, results of kDiskRows rows {Disk LONG, Reads DOUBLE, Writes DOUBLE, Sample LONG}
// written over kDiskPartitions hourly partitions (the clock moved between them); and the
// same rows in the SQLite table the benchmarks compare with.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "store/tstore.h"
#include "tsl/clock.h"
#include "tsl/result.h"

namespace bench {

constexpr int32_t kDiskRows = 10;
constexpr int32_t kDiskRowLength = 24;
constexpr int32_t kDiskPartitions = 10;
constexpr int32_t kDiskBaseTime = 1600000000;

inline int32_t DiskTimeOf(long i) { return kDiskBaseTime + int32_t(i); }

// Writes `results` results into a new store at path; the values of result i, row j come
// from reads(i, j) and writes(i, j). Returns what failed, or nullptr.
inline const char* WriteDiskStore(const std::string& path, long results, double (*reads)(long, int),
                                  double (*writes)(long, int)) {
  TDICT* d = nullptr;
  TSL_CreateDict(&d, nullptr, 4, 1, 1);
  tsl::Store32(d, 12, 1);
  TSL_SetDictCol(tsl::DictColumn(d, 0), TSL_TYPE_LONG, 5, 0, 4, 10, 0, 0, 0, "Disk", nullptr, 0);
  TSL_SetDictCol(tsl::DictColumn(d, 1), TSL_TYPE_DOUBLE, 10, 2, 8, 12, 0, 0, 4, "Reads", nullptr, 0);
  TSL_SetDictCol(tsl::DictColumn(d, 2), TSL_TYPE_DOUBLE, 10, 2, 8, 12, 0, 0, 12, "Writes", nullptr, 0);
  TSL_SetDictCol(tsl::DictColumn(d, 3), TSL_TYPE_LONG, 5, 0, 4, 10, 0, 0, 20, "Sample", nullptr, 0);
  TKEYFIELD time{TKEYFIELD_TIME, 0, 1, 1};
  TSTOREDEF def{};
  std::snprintf(def.sourceName, sizeof def.sourceName, "QOR1.HOST1");
  std::snprintf(def.storeName, sizeof def.storeName, "Disks");
  std::snprintf(def.collectionName, sizeof def.collectionName, "DISKS");
  def.storeType = 4;
  std::snprintf(def.path, sizeof def.path, "%s", path.c_str());
  std::snprintf(def.refreshInterval, sizeof def.refreshInterval, "1 second");
  std::snprintf(def.partitionInterval, sizeof def.partitionInterval, "1 hour");
  std::snprintf(def.overdueTimeout, sizeof def.overdueTimeout, "1 minute");
  def.partitionsToRetain = kDiskPartitions + 2;
  def.keyFields = &time;
  def.keyFieldCount = 1;
  TSTORE* w = TSTORE_Create(&def, d);
  std::free(d);
  if (w == nullptr) return "create store";
  std::vector<unsigned char> block(tsl::kBlockHeaderSize + kDiskRows * kDiskRowLength);
  const long perPartition = (results + kDiskPartitions - 1) / kDiskPartitions;
  const char* failed = nullptr;
  for (long i = 0; i < results && failed == nullptr; ++i) {
    if (i > 0 && i % perPartition == 0) TSL_ClockSetOffset(3600 * (i / perPartition));
    tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(block.data()), 0, kDiskRows, kDiskRowLength, DiskTimeOf(i), 0);
    for (int j = 0; j < kDiskRows; ++j) {
      unsigned char* row = block.data() + tsl::kBlockHeaderSize + size_t(j) * kDiskRowLength;
      const double r = reads(i, j), wr = writes(i, j);
      tsl::Store32(row, 0, j);
      std::memcpy(row + 4, &r, 8);
      std::memcpy(row + 12, &wr, 8);
      tsl::Store32(row, 20, int32_t(i));
    }
    TRESULT* res = TRESULT_create(DiskTimeOf(i));
    TRESULT_addBlock(&res, reinterpret_cast<const TDATABLOCK*>(block.data()));
    if (TSTORE_WriteResult(w, res) != 0) failed = "write result";
    TRESULT_destroy(res);
  }
  TSL_ClockSetOffset(0);
  TSTORE_Close(w);
  return failed;
}

// The same rows in a new table rows(time, disk, reads, writes, sample) of db, indexed by
// time, in one transaction (the database in WAL mode, unsynced). Returns what failed, or nullptr.
inline const char* WriteDiskTable(sqlite3* db, long results, double (*reads)(long, int), double (*writes)(long, int)) {
  for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=OFF",
                          "CREATE TABLE rows(time INTEGER, disk INTEGER, reads REAL, writes REAL, sample INTEGER)",
                          "CREATE INDEX rows_time ON rows(time)", "BEGIN"})
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return "sqlite set-up";
  sqlite3_stmt* ins = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO rows VALUES(?1, ?2, ?3, ?4, ?5)", -1, &ins, nullptr) != SQLITE_OK)
    return "sqlite prepare";
  const char* failed = nullptr;
  for (long i = 0; i < results && failed == nullptr; ++i) {
    for (int j = 0; j < kDiskRows && failed == nullptr; ++j) {
      sqlite3_bind_int(ins, 1, DiskTimeOf(i));
      sqlite3_bind_int(ins, 2, j);
      sqlite3_bind_double(ins, 3, reads(i, j));
      sqlite3_bind_double(ins, 4, writes(i, j));
      sqlite3_bind_int(ins, 5, int32_t(i));
      if (sqlite3_step(ins) != SQLITE_DONE) failed = "sqlite insert";
      sqlite3_reset(ins);
    }
  }
  sqlite3_finalize(ins);
  if (failed == nullptr && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) failed = "sqlite commit";
  return failed;
}

}  // namespace bench
