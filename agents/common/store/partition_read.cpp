// Reading records back from a partition, walking its snapshot chain, and rebuilding its
// key indexes from that chain.
#include <algorithm>
#include <cstdlib>

#include "keyindex_internal.h"
#include "partition_internal.h"
#include "tsl/result.h"

using namespace tstore;

namespace {

constexpr long M = kStoreModule;
enum Fn : long { kGetSnapshotAt = 316, kListSnapshots = 325, kRebuild = 326 };

struct FreeBlock {
  void operator()(TDATABLOCK* b) const { std::free(b); }
};

}  // namespace

TRESULT* tstore::ReadRecord(TPARTITION* p, long offset, long fn) {
  const long n = p->BlockCount();
  const long snapSize = SnapshotSize(n);
  if (offset < p->DataStart() || offset + snapSize > p->fileSize) {
    Fail(M, fn, 100, "Could not seek to offset %ld in partition file %s.", offset, p->fileName);
    return nullptr;
  }
  std::vector<unsigned char> b(static_cast<size_t>(snapSize));
  if (!ReadExactly(p->file.get(), offset, b.data(), b.size())) {
    Fail(M, fn, 110, "Could not read snapshot of size %ld at offset %ld in partition file %s.", snapSize, offset,
         p->fileName);
    return nullptr;
  }
  if (Get32(b.data() + 8) != n) {
    Fail(M, fn, 120, "Snapshot at offset %ld of partition file %s holds %ld blocks where the dictionary has %ld.",
         offset, p->fileName, long(Get32(b.data() + 8)), n);
    return nullptr;
  }
  ResultPtr result(TRESULT_create(0));
  if (!result) return nullptr;
  tsl::Store32(result.get(), 4, Get32(b.data() + 12));
  if (p->guesses.size() < size_t(n)) p->guesses.resize(size_t(n), 0);
  for (long i = 0; i < n; ++i) {
    const long at = Get32(b.data() + 16 + 4 * i);
    if (at < p->DataStart()) {
      Fail(M, fn, 200, "Snapshot at offset %ld of partition file %s points block %ld at offset %ld.", offset,
           p->fileName, i, at);
      return nullptr;
    }
    std::unique_ptr<TDATABLOCK, FreeBlock> block(
        TSTORE_ReadRawBlock(p->file.get(), at, p->fileSize, &p->guesses[size_t(i)]));
    if (!block) {
      Fail(M, fn, 210, "Could not read data block %ld of the record at offset %ld in partition file %s.", i, offset,
           p->fileName);
      return nullptr;
    }
    if (tsl::BlockId(block.get()) != i) {
      Fail(M, fn, 220, "Data block at offset %ld in partition file %s has ID %ld where %ld was expected.", at,
           p->fileName, long(tsl::BlockId(block.get())), i);
      return nullptr;
    }
    TRESULT* grown = result.release();
    const int rc = TRESULT_addBlock(&grown, block.get());
    result.reset(grown);
    if (rc != 0) return nullptr;
  }
  return result.release();
}

TRESULT* TPARTITION_GetSnapshotAt(TPARTITION* p, long offset) {
  if (p == nullptr) {
    Fail(M, kGetSnapshotAt, 50, "Invalid function arguments. %p, %ld", static_cast<const void*>(p), offset);
    return nullptr;
  }
  return Guard(M, kGetSnapshotAt, static_cast<TRESULT*>(nullptr),
               [&] { return ReadRecord(p, offset, kGetSnapshotAt); });
}

int TPARTITION_ListSnapshots(TPARTITION* p, std::vector<int32_t>* offsets) {
  if (p == nullptr || offsets == nullptr) {
    Fail(M, kListSnapshots, 50, "Invalid function arguments. %p, %p", static_cast<const void*>(p),
         static_cast<const void*>(offsets));
    return -1;
  }
  return Guard(M, kListSnapshots, -1, [&] {
    offsets->clear();
    const long snapSize = SnapshotSize(p->BlockCount());
    long pos = p->header.lastSnapshot;
    while (pos != -1) {
      if (long(offsets->size()) >= p->header.count || pos < p->DataStart() || pos + snapSize > p->fileSize) {
        Fail(M, kListSnapshots, 100, "Snapshot chain of partition file %s is damaged at offset %ld.", p->fileName, pos);
        return -1;
      }
      unsigned char b[16];
      if (!ReadExactly(p->file.get(), pos, b, sizeof b)) {
        Fail(M, kListSnapshots, 110, "Could not read snapshot at offset %ld in partition file %s.", pos, p->fileName);
        return -1;
      }
      offsets->push_back(static_cast<int32_t>(pos));
      const long prev = Get32(b + 4);
      if (prev != -1 && prev + snapSize > pos) {
        Fail(M, kListSnapshots, 120, "Snapshot chain of partition file %s is damaged at offset %ld.", p->fileName, pos);
        return -1;
      }
      pos = prev;
    }
    if (long(offsets->size()) != p->header.count) {
      Fail(M, kListSnapshots, 130, "Partition file %s counts %ld records but its chain holds %ld.", p->fileName,
           long(p->header.count), long(offsets->size()));
      return -1;
    }
    std::reverse(offsets->begin(), offsets->end());
    return 0;
  });
}

int TPARTITION_RebuildKeyIndexes(TPARTITION* p) {
  if (p == nullptr || !p->writeLocked) {
    Fail(M, kRebuild, 50, "Invalid function argument. %p", static_cast<const void*>(p));
    return -1;
  }
  return Guard(M, kRebuild, -1, [&] {
    std::vector<int32_t> records;
    if (TPARTITION_ListSnapshots(p, &records) != 0) return -1;
    p->indexes.clear();
    const size_t fields = size_t(p->keyFields.count);
    std::vector<std::string> names(fields), temps(fields);
    std::vector<IndexPtr> built(fields);
    auto discard = [&] {
      for (size_t i = 0; i < fields; ++i) {
        if (built[i]) TKEYINDEX_Unlock(built[i].get(), 1, 1);  // every one still built is locked
        built[i].reset();
        if (!temps[i].empty()) TFILE_remove(temps[i].c_str());
      }
      return -1;
    };
    for (size_t i = 0; i < fields; ++i) {
      const TKEYFIELD* f = &p->keyFields.fields[i];
      names[i] = TSTORE_MakeKeyIndexName(p->path.c_str(), p->number, f);
      temps[i] = names[i] + ".tmp";
      if (TKEYINDEX_Create(f, p->Dict(), temps[i].c_str()) != 1) return discard();
      built[i].reset(TKEYINDEX_Open(f, p->Dict(), temps[i].c_str()));
      if (!built[i] || TKEYINDEX_Lock(built[i].get(), 1) != 0) {
        built[i].reset();
        return discard();
      }
    }
    std::vector<unsigned char> key;
    for (int32_t at : records) {
      ResultPtr record(ReadRecord(p, at, kRebuild));
      if (!record) return discard();
      for (size_t i = 0; i < fields; ++i) {
        if (!KeyValue(&p->keyFields.fields[i], p->Dict(), record.get(), p->fileName.c_str(), &key) ||
            !KeyIndexInsertLocked(built[i].get(), key.data(), at))
          return discard();
      }
    }
    for (size_t i = 0; i < fields; ++i) {
      const int rc = TKEYINDEX_Unlock(built[i].get(), 1, 0);
      built[i].reset();
      if (rc != 0) return discard();
    }
    for (size_t i = 0; i < fields; ++i) {
      if (TFILE_rename(temps[i].c_str(), names[i].c_str()) != 0) return discard();
      temps[i].clear();
      FaultPoint("partition.rebuilt.index");
    }
    PartitionHeader h = p->header;
    h.keysOutstanding = -1;
    unsigned char b[TPARTITION_HEADER_SIZE];
    EncodePartitionHeader(h, b);
    if (TFILE_write_at(p->file.get(), TPARTITION_HEADER_OFFSET, b, sizeof b) != 0) {
      Fail(M, kRebuild, 300, "Could not write partition header of size %ld for partition file %s.",
           TPARTITION_HEADER_SIZE, p->fileName);
      return -1;
    }
    p->header = h;
    return 0;
  });
}
