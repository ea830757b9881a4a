// Reading records back from a partition, walking its snapshot chain, and rebuilding its
// key indexes from that chain.
#include <algorithm>
#include <cstdlib>

#include "keyindex_internal.h"
#include "partition_internal.h"
#include "tsl/result.h"

using namespace tstore;

namespace {

// Turns stored records back into results and rebuilds key indexes from them. A record is a
// snapshot that names the offset of each of its blocks and of the snapshot before it; blocks may
// be older than the record and shared with earlier ones. ReadRecord collects the blocks from
// memory or disk and copies them into one allocation, while the partition object carries read
// sizes and cached bytes from call to call. TPARTITION_ListSnapshots follows the chain backwards
// from the header, and the rebuild reads the listed records oldest first. The caller holds the
// partition's lock throughout.
constexpr long M = kStoreModule;
enum Fn : long { kGetSnapshotAt = 316, kListSnapshots = 325, kRebuild = 326 };

}  // namespace

namespace {

constexpr long kLargestWindow = 256 * 1024;  // read with a snapshot: the blocks just before it
constexpr size_t kSharedMost = 32;        // blocks kept of those met outside that window
constexpr size_t kSharedBytes = size_t(4) << 20;
constexpr long kReadAheadBytes = 64 * 1024;  // taken past a record when records are read forward

// A stored block is a 28-byte header plus rows x length bytes, but takes at least
// TSTORE_RAW_BLOCK_MIN. For 10 rows of 50 bytes that is 528, or the minimum if larger. The product
// is formed in 64 bits, so absurd values reach the caller's limit check without wrapping. Negative
// fields give -1.
int64_t StoredSize(const unsigned char* raw) {
  const int32_t rows = tsl::LoadLE32(raw, 12), length = tsl::LoadLE32(raw, 16);
  if (rows < 0 || length < 0) return -1;
  return std::max<int64_t>(28 + int64_t(rows) * length, TSTORE_RAW_BLOCK_MIN);
}

}  // namespace

// Reads the snapshot along with a window of bytes before it, since a record's new blocks lie
// there, and fetches separately only what the window lacks. All blocks are checked before the
// result is allocated. The caller owns the returned memory; null comes after a push.
TRESULT* tstore::ReadRecord(TPARTITION* p, long offset, long fn) {
  const long n = p->BlockCount();
  const long snapSize = SnapshotSize(n);
  if (offset < p->DataStart() || offset + snapSize > p->fileSize) {
    Fail(M, fn, 100, "Could not seek to offset %ld in partition file %s.", offset, p->fileName);
    return nullptr;
  }
  const long end = offset + snapSize;
  // The first guess is the snapshot plus 64 bytes for each block. It is raised at the end of a
  // read once the real need is known.
  if (p->window < snapSize) p->window = snapSize + 64 * n;
  const long start = std::max(p->DataStart(), end - p->window);
  // Under a read lock the file does not change: a walk forward reads the bytes after this
  // record with it, and the records after it are taken from them.
  std::vector<unsigned char> own;
  const unsigned char* base = nullptr;
  // The read-ahead bytes serve only if they cover the whole range from start to end. With
  // aheadStart 1000 and 5000 bytes held, a record with start 2000 and end 2600 fits and begins at
  // index 1000.
  if (p->readLocked && p->aheadStart >= 0 && start >= p->aheadStart &&
      end <= p->aheadStart + static_cast<long>(p->ahead.size())) {
    base = p->ahead.data() + (start - p->aheadStart);
  } else if (p->readLocked && p->lastRead >= 0 && offset > p->lastRead && offset - p->lastRead <= kReadAheadBytes) {
    // Only a walk that goes on close behind the last record reads ahead: one that jumps
    // far (a key's records, spread over the file) would read 64 KiB for every record.
    const long to = std::max(end, std::min(p->fileSize, end + kReadAheadBytes));
    // With start 10000, end 10600 and a file of 50000 bytes, the 64 KiB are cut at the end of the
    // file and 40000 bytes are read.
    p->ahead.resize(static_cast<size_t>(to - start));
    p->aheadStart = start;
    if (!ReadExactly(p->file.get(), start, p->ahead.data(), p->ahead.size())) {
      // The buffer was resized and aheadStart set before the read, so after a failure both must
      // go, or the next call would take the contents for file data.
      p->DropAhead();
      Fail(M, fn, 110, "Could not read snapshot of size %ld at offset %ld in partition file %s.", snapSize, offset,
           p->fileName);
      return nullptr;
    }
    base = p->ahead.data();
  } else {
    own.resize(static_cast<size_t>(end - start));
    if (!ReadExactly(p->file.get(), start, own.data(), own.size())) {
      Fail(M, fn, 110, "Could not read snapshot of size %ld at offset %ld in partition file %s.", snapSize, offset,
           p->fileName);
      return nullptr;
    }
    base = own.data();
  }
  // The first record after locking finds -1 here and reads just its own window. A second one close
  // behind it then triggers the read-ahead.
  if (p->readLocked) p->lastRead = offset;
  const unsigned char* snap = base + (offset - start);
  if (tsl::LoadLE32(snap, 8) != n) {
    Fail(M, fn, 120, "Snapshot at offset %ld of partition file %s holds %ld blocks where the dictionary has %ld.",
         offset, p->fileName, long(tsl::LoadLE32(snap, 8)), n);
    return nullptr;
  }
  if (p->guesses.size() < size_t(n)) p->guesses.resize(size_t(n), 0);
  // Blocks behind the previous snapshot were written with this record; older ones are
  // shared with the records before and worth keeping.
  const long previous = tsl::LoadLE32(snap, 4);
  long ownFrom = end;
  std::vector<const unsigned char*> raws(static_cast<size_t>(n));
  std::vector<std::vector<unsigned char>> read(static_cast<size_t>(n));
  size_t total = tsl::kResultHeaderSize;
  for (long i = 0; i < n; ++i) {
    const long at = tsl::LoadLE32(snap, 16 + 4 * i);
    if (at < p->DataStart() || at + TSTORE_RAW_BLOCK_MIN > p->fileSize) {
      Fail(M, fn, 200, "Snapshot at offset %ld of partition file %s points block %ld at offset %ld.", offset,
           p->fileName, i, at);
      return nullptr;
    }
    // With the previous snapshot at 5000, a block at 5200 was written with this record and one at
    // 1800 is older. For the first record previous is -1, so all its blocks count as its own.
    const bool own = at > previous;
    if (own) ownFrom = std::min(ownFrom, at);
    const unsigned char* raw = nullptr;
    if (auto hit = p->sharedBlocks.find(static_cast<int32_t>(at)); hit != p->sharedBlocks.end()) {
      raw = hit->second.data();
    } else if (at >= start && at + TSTORE_RAW_BLOCK_MIN <= end) {
      // A block that starts inside the window but runs past its end isn't used from there: with
      // end 9000, a block of 300 bytes at 8900 would reach 9200 and is read on its own instead.
      const int64_t size = StoredSize(base + (at - start));
      if (size >= 0 && at + size <= end) raw = base + (at - start);
    }
    if (raw == nullptr) {
      read[size_t(i)] = ReadRawBytes(p->file.get(), at, p->fileSize, &p->guesses[size_t(i)]);
      if (read[size_t(i)].empty()) {
        Fail(M, fn, 230, "Could not read data block %ld of the record at offset %ld in partition file %s.", i, offset,
             p->fileName);
        return nullptr;
      }
      raw = read[size_t(i)].data();
      if (!own && read[size_t(i)].size() <= kSharedBytes / 8) {
        if (p->sharedBlocks.size() >= kSharedMost || p->sharedBytes + read[size_t(i)].size() > kSharedBytes) {
          p->sharedBlocks.clear();
          p->sharedBytes = 0;
        }
        p->sharedBytes += read[size_t(i)].size();
        raw = p->sharedBlocks.emplace(static_cast<int32_t>(at), read[size_t(i)]).first->second.data();
      }
    }
    // Applies to a block from whichever source, and bounds the size before it enters the total and
    // the copy below.
    const int64_t size = StoredSize(raw);
    if (size < 0 || size > TSTORE_RAW_BLOCK_MAX) {
      Fail(M, fn, 210, "Data block at offset %ld of partition file %s is damaged.", at, p->fileName);
      return nullptr;
    }
    // Block i of the snapshot must carry ID i; this is what puts the result in ID order without
    // sorting.
    if (tsl::LoadLE32(raw, 8) != i) {
      Fail(M, fn, 220, "Data block at offset %ld in partition file %s has ID %ld where %ld was expected.", at,
           p->fileName, long(tsl::LoadLE32(raw, 8)), i);
      return nullptr;
    }
    raws[size_t(i)] = raw;
    // Counts the block as it will stand in the result: its header there plus the bare data,
    // without the padding that small blocks have in the file.
    total += tsl::kBlockHeaderSize + size_t(tsl::LoadLE32(raw, 12)) * size_t(tsl::LoadLE32(raw, 16));
  }
  // Widens the window to reach this record's earliest own block, so that the next, similar record
  // needs a single read. With end 10000 and ownFrom 9300 the span of 700 is rounded up to 704.
  p->window = std::min(std::max(p->window, (end - ownFrom + 63) / 64 * 64), kLargestWindow);
  // One allocation for the whole result, blocks in id order.
  auto* r = static_cast<TRESULT*>(std::malloc(std::max(total, tsl::kEmptyResultSize)));
  if (r == nullptr) {
    Fail(M, fn, 300, "Could not allocate %u bytes for a result.", static_cast<unsigned>(total));
    return nullptr;
  }
  std::memset(r, 0, std::max(total, tsl::kEmptyResultSize));
  tsl::Store32(r, 0, static_cast<int32_t>(n));
  tsl::Store32(r, 4, tsl::LoadLE32(snap, 12));
  auto* at = reinterpret_cast<unsigned char*>(r) + tsl::kResultHeaderSize;
  for (long i = 0; i < n; ++i) {
    const unsigned char* raw = raws[size_t(i)];
    const size_t data = size_t(tsl::LoadLE32(raw, 12)) * size_t(tsl::LoadLE32(raw, 16));
    tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(at), tsl::LoadLE32(raw, 8), tsl::LoadLE32(raw, 12), tsl::LoadLE32(raw, 16),
                        tsl::LoadLE32(raw, 20), tsl::LoadLE32(raw, 24));
    // Repeats the walk of the checking loop, so each block's header and data take just the space
    // counted for them in total.
    if (data > 0) std::memcpy(at + tsl::kBlockHeaderSize, raw + 28, data);
    at += tsl::kBlockHeaderSize + data;
  }
  return r;
}

// Takes no lock itself; offsets are checked against the file size known from the caller's lock.
TRESULT* TPARTITION_GetSnapshotAt(TPARTITION* p, long offset) {
  if (p == nullptr) {
    Fail(M, kGetSnapshotAt, 50, "Invalid function arguments. %p, %ld", static_cast<const void*>(p), offset);
    return nullptr;
  }
  return Guard(M, kGetSnapshotAt, static_cast<TRESULT*>(nullptr),
               [&] { return ReadRecord(p, offset, kGetSnapshotAt); });
}

// Fills offsets oldest first. A partition without records gives an empty list and 0; after an
// error the list may hold part of the chain and must not be used.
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
      // The count in the header limits the number of steps, and each offset must leave room for a
      // whole snapshot before it is read.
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
      const long prev = tsl::LoadLE32(b, 4);
      // An earlier snapshot must end at or before the start of the current one, so offsets always
      // fall and the chain can't loop. With snapshots of 28 bytes, 980 can't precede 1000, since
      // it would end at 1008.
      if (prev != -1 && prev + snapSize > pos) {
        Fail(M, kListSnapshots, 120, "Snapshot chain of partition file %s is damaged at offset %ld.", p->fileName, pos);
        return -1;
      }
      pos = prev;
    }
    // The loop already stops at too many records; this catches a chain that ends too early.
    if (long(offsets->size()) != p->header.count) {
      Fail(M, kListSnapshots, 130, "Partition file %s counts %ld records but its chain holds %ld.", p->fileName,
           long(p->header.count), long(offsets->size()));
      return -1;
    }
    std::reverse(offsets->begin(), offsets->end());
    return 0;
  });
}

// Needs the write lock. New indexes are filled under temporary names and take the real names only
// when all are complete, so a failure while filling them leaves the existing index files as they
// were.
int TPARTITION_RebuildKeyIndexes(TPARTITION* p) {
  if (p == nullptr || !p->writeLocked) {
    Fail(M, kRebuild, 50, "Invalid function argument. %p", static_cast<const void*>(p));
    return -1;
  }
  return Guard(M, kRebuild, -1, [&] {
    std::vector<int32_t> records;
    if (TPARTITION_ListSnapshots(p, &records) != 0) return -1;
    // The writer's open handles belong to files about to be replaced; WriterIndex opens the new
    // ones later.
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
        // The index is open but not locked at this point. discard unlocks everything still in
        // built, so this one has to be closed before.
        built[i].reset();
        return discard();
      }
    }
    std::vector<unsigned char> key;
    // The offset stored with each key is that of the record's snapshot, the same value that
    // ReadRecord takes.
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
      // Closed before rc is looked at, so that discard doesn't unlock it a second time, and so
      // that the handle is gone before the file is renamed.
      built[i].reset();
      if (rc != 0) return discard();
    }
    for (size_t i = 0; i < fields; ++i) {
      if (TFILE_rename(temps[i].c_str(), names[i].c_str()) != 0) return discard();
      // An empty name tells discard that this file has already moved and there is nothing left to
      // remove.
      temps[i].clear();
      FaultPoint("partition.rebuilt.index");
    }
    // The mark for outstanding keys is cleared last. If the work stops between two renames, a mark
    // that was set is still in the file and the next check asks for a rebuild again. The copy
    // keeps p->header unchanged unless the write succeeds.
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
