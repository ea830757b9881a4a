#pragma once
// The partition object and the write context, shared by the files of the partition layer.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/tkeyindex.h"
#include "store/tpartition.h"
#include "store_internal.h"

struct TRESULT;

struct TSNAPSHOT {
  int32_t reserved = 0;
  int32_t previous = -1;
  int32_t collectTime = 0;
  std::vector<int32_t> offsets;
};

namespace tstore {

struct ResultFree {
  void operator()(TRESULT* r) const;
};
using ResultPtr = std::unique_ptr<TRESULT, ResultFree>;

struct IndexCloser {
  void operator()(TKEYINDEX* k) const {
    if (k != nullptr) TKEYINDEX_Close(k);
  }
};
using IndexPtr = std::unique_ptr<TKEYINDEX, IndexCloser>;

struct PartitionHeader {
  int32_t dictOffset = 0;
  int32_t dictSize = 0;
  int32_t keyFieldOffset = 0;
  int32_t keyFieldSize = 0;
  int32_t count = 0;
  int32_t lastSnapshot = -1;
  int32_t keysOutstanding = -1;  // first snapshot whose keys may be missing
  int32_t reserved = -1;
};

void EncodePartitionHeader(const PartitionHeader& h, unsigned char* out);  // 48 bytes
PartitionHeader DecodePartitionHeader(const unsigned char* in);

long SnapshotSize(long blockCount);
// The stored block at offset of a locked file of fileSize bytes, read with a size guess
// that it raises when the block is larger; empty after a push.
std::vector<unsigned char> ReadRawBytes(TFILE* file, long offset, long fileSize, int32_t* guess);
void EncodeSnapshot(const TSNAPSHOT& s, std::vector<unsigned char>* out);  // appends

}  // namespace tstore

struct TPARTITION {
  std::string path;
  long number = 0;
  std::string fileName;
  TSTOREREGISTRY registry{};
  std::vector<unsigned char> dict;
  TKEYFIELDLIST keyFields;
  tstore::PartitionHeader header;
  std::unique_ptr<TFILE, tstore::FileCloser> file;
  bool readLocked = false;
  bool writeLocked = false;
  long fileSize = 0;  // as of the lock, then as written
  std::vector<int32_t> guesses;
  // Raw blocks shared by many records (a block once written never changes), by offset.
  std::unordered_map<int32_t, std::vector<unsigned char>> sharedBlocks;
  size_t sharedBytes = 0;
  long window = 0;  // bytes read with a snapshot: enough for the blocks of its own record
  // Bytes read past a record while read-locked (nobody writes then), for the records after
  // it; dropped with the lock.
  std::vector<unsigned char> ahead;
  long aheadStart = -1;
  long lastRead = -1;  // the record read last under this lock
  void DropAhead() {
    ahead.clear();
    aheadStart = lastRead = -1;
  }
  bool destroyOnClose = false;
  std::vector<tstore::IndexPtr> indexes;  // the writer's, opened on its first record

  const TDICT* Dict() const { return reinterpret_cast<const TDICT*>(dict.data()); }
  long BlockCount() const;
  long DataStart() const { return long(header.keyFieldOffset) + header.keyFieldSize; }
};

struct TPARTCONTEXT {
  tstore::ResultPtr base;  // the last record written through the context
  TSNAPSHOT last;
  long partition = -1;     // the partition both belong to; -1 when made fresh
};

namespace tstore {

// Write lock for a writer: keys left outstanding by an earlier writer are entered first
// (by a rebuild); *keysUsable tells whether the indexes can take this writer's keys.
bool LockForWriting(TPARTITION* p, long fn, bool* keysUsable);
// Whether the indexes must be rebuilt before keys go in: keys outstanding, or an index
// file missing (looked for with checkFiles) from a partition that has records.
bool NeedsRebuild(TPARTITION* p, bool checkFiles);
// The writer's key index i, opened on first use.
TKEYINDEX* WriterIndex(TPARTITION* p, long i);
// Gives a fresh context the last record of another partition as its base, so that the
// first record written through it takes the blocks it lacks from there. true or false.
bool SeedContext(TPARTCONTEXT* context, TPARTITION* from);
// Reads the record at offset (the caller holds a lock).
TRESULT* ReadRecord(TPARTITION* p, long offset, long fn);

}  // namespace tstore
