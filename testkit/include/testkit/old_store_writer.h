#pragma once
// Writes data stores of the older format byte by byte, for tests that need such stores
// (the store layer converts them when they are opened). It knows the format only from its
// layout and shares no code with the store library:
//   PATH.cat      {current partition, total records, 0}, then {partition, first time, last
//                 time} per closed partition
//   PATH_NNN.dat  0, "TARNDAT\0", the 320-byte store definition, -1, -1, 0, 356,
//                 dictionary size, 356 + dictionary size, the dictionary, then per record
//                 a length word and the result (block count, time, blocks of a 20-byte
//                 header and rows)
//   PATH_NNN.idx  {first time or -1, last time or -1, count}, then {time, offset of the
//                 record's length word, 0} per record
// All numbers are 32-bit little-endian.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tsl/bytes.h"

namespace testkit {

struct OldBlock {
  int32_t id;
  int32_t rows;
  int32_t rowLength;
  std::vector<unsigned char> data;  // rows x rowLength bytes
  int32_t seconds = 0;
  int32_t milliseconds = 0;
};

struct OldRecord {
  int32_t time;
  std::vector<OldBlock> blocks;
};

struct OldPartition {
  int32_t number;
  std::vector<OldRecord> records;
};

struct OldDefinition {
  std::string sourceName = "QOR1.HOST1";
  std::string storeName = "OldStats";
  std::string collectionName = "OLDSTATS";
  int32_t storeType = 1;
  std::string path;
  std::string refreshInterval = "60 seconds";
  std::string partitionInterval = "1 day";
  std::string overdueTimeout = "2 minutes";
  int32_t partitionsToRetain = 5;
  int32_t enabled = 1;
  int32_t keepOpen = 1;
};

namespace oldstore {

inline void Word(std::vector<unsigned char>& out, int32_t v) {
  out.resize(out.size() + 4);
  tsl::StoreLE32(out.data(), out.size() - 4, v);
}

inline void Text(std::vector<unsigned char>& out, const std::string& s, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
}

inline std::string Number(int32_t n) {
  char b[16];
  std::snprintf(b, sizeof b, n < 10 ? "00%d" : n < 100 ? "0%d" : "%d", static_cast<int>(n));
  return b;
}

inline bool Save(const std::string& file, const std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace oldstore

// The result as the older format stores it.
inline std::vector<unsigned char> OldResultBytes(const OldRecord& r) {
  std::vector<unsigned char> out;
  oldstore::Word(out, static_cast<int32_t>(r.blocks.size()));
  oldstore::Word(out, r.time);
  for (const OldBlock& b : r.blocks) {
    oldstore::Word(out, b.id);
    oldstore::Word(out, b.rows);
    oldstore::Word(out, b.rowLength);
    oldstore::Word(out, b.seconds);
    oldstore::Word(out, b.milliseconds);
    out.insert(out.end(), b.data.begin(), b.data.end());
  }
  return out;
}

// Writes the store; the partition with the highest number is the current one. The
// dictionary is given in its file form. false when a file could not be written.
inline bool WriteOldStore(const std::string& path, const OldDefinition& def, const std::vector<unsigned char>& dict,
                          const std::vector<OldPartition>& partitions) {
  using namespace oldstore;
  int32_t current = 0, total = 0;
  for (const auto& p : partitions) {
    current = std::max(current, p.number);
    total += static_cast<int32_t>(p.records.size());
  }
  std::vector<unsigned char> cat;
  Word(cat, current);
  Word(cat, total);
  Word(cat, 0);
  for (const auto& p : partitions) {
    if (p.number == current) continue;
    Word(cat, p.number);
    Word(cat, p.records.empty() ? -1 : p.records.front().time);
    Word(cat, p.records.empty() ? -1 : p.records.back().time);
  }
  if (!Save(path + ".cat", cat)) return false;

  for (const auto& p : partitions) {
    std::vector<unsigned char> dat;
    Word(dat, 0);
    Text(dat, "TARNDAT", 8);
    Text(dat, def.sourceName, 64);
    Text(dat, def.storeName, 32);
    Text(dat, def.collectionName, 32);
    Word(dat, def.storeType);
    Text(dat, def.path, 128);
    Text(dat, def.refreshInterval, 16);
    Text(dat, def.partitionInterval, 16);
    Text(dat, def.overdueTimeout, 16);
    Word(dat, def.partitionsToRetain);
    Word(dat, def.enabled);
    Word(dat, def.keepOpen);
    Word(dat, -1);
    Word(dat, -1);
    Word(dat, 0);
    Word(dat, 356);
    Word(dat, static_cast<int32_t>(dict.size()));
    Word(dat, static_cast<int32_t>(356 + dict.size()));
    dat.insert(dat.end(), dict.begin(), dict.end());
    std::vector<unsigned char> idx;
    Word(idx, p.records.empty() ? -1 : p.records.front().time);
    Word(idx, p.records.empty() ? -1 : p.records.back().time);
    Word(idx, static_cast<int32_t>(p.records.size()));
    for (const auto& r : p.records) {
      const std::vector<unsigned char> image = OldResultBytes(r);
      Word(idx, r.time);
      Word(idx, static_cast<int32_t>(dat.size()));
      Word(idx, 0);
      Word(dat, static_cast<int32_t>(image.size()));
      dat.insert(dat.end(), image.begin(), image.end());
    }
    const std::string base = path + "_" + Number(p.number);
    if (!Save(base + ".dat", dat) || !Save(base + ".idx", idx)) return false;
  }
  return true;
}

}  // namespace testkit
