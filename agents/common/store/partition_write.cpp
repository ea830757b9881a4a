// Writing records into a partition: the write context, the snapshot of a record with its
// data blocks, and the keys of the record.
#include <cstdlib>

#include "keyindex_internal.h"
#include "partition_internal.h"
#include "tsl/result.h"

using namespace tstore;

namespace {

constexpr long M = kStoreModule;
// Function numbers that Fail packs into the status location: site 600 of kWriteSnapshot becomes 23
// * 1000000 + 307 * 1000 + 600 = 23307600.
enum Fn : long { kAddResult = 304, kWriteSnapshot = 307, kCreateContext = 323, kDestroyContext = 701 };

// The blocks of a result by id (the later of two with one id); ids outside 0..n-1 are
// not part of any record.
std::vector<const TDATABLOCK*> BlocksById(const TRESULT* r, long n) {
  // The pointers lead into r, so the returned list is usable only while r lives. A null r gives n
  // null entries, which is how a context without a base record is handled.
  std::vector<const TDATABLOCK*> out(size_t(n), nullptr);
  if (r == nullptr) return out;
  const auto* at = reinterpret_cast<const unsigned char*>(r) + tsl::kResultHeaderSize;
  for (int32_t i = 0; i < tsl::ResultBlockCount(r); ++i) {
    const auto* b = reinterpret_cast<const TDATABLOCK*>(at);
    const int32_t id = tsl::BlockId(b);
    if (id >= 0 && id < n) out[size_t(id)] = b;
    // Blocks lie packed behind one another, so the next one is found only through the size of this
    // one; the step is needed for blocks with an ignored id too.
    at += TDATABLOCK_getSize(b);
  }
  return out;
}

// Leaves p->header alone: the caller copies h into it once this succeeds, so that memory does not
// run ahead of the file.
bool WriteHeader(TPARTITION* p, const PartitionHeader& h) {
  unsigned char b[TPARTITION_HEADER_SIZE];
  EncodePartitionHeader(h, b);
  if (TFILE_write_at(p->file.get(), TPARTITION_HEADER_OFFSET, b, sizeof b) != 0) {
    Fail(M, kWriteSnapshot, 600, "Could not write partition header of size %ld for partition file %s.",
         TPARTITION_HEADER_SIZE, p->fileName);
    return false;
  }
  return true;
}

// Enters the records at their snapshots into every key index, each index locked once for
// all of them; true when all keys went in.
bool EnterKeys(TPARTITION* p, const std::vector<const TRESULT*>& records, const std::vector<long>& snapshots) {
  // A failure in one index does not keep the others from getting their keys; it only turns the
  // result false, which makes Append leave keysOutstanding set in the header.
  bool all = true;
  std::vector<unsigned char> key;
  for (int32_t i = 0; i < p->keyFields.count; ++i) {
    TKEYINDEX* ki = WriterIndex(p, i);
    if (ki == nullptr) {
      Fail(M, kWriteSnapshot, 700, "Could open key index #%ld for partition file %s.", long(i), p->fileName);
      all = false;
      FaultPoint("partition.key");
      continue;
    }
    // The lock is taken at the first record that yields a key, so an index that gets none is never
    // locked. ok turns false on a lock or insert error, not on a missing key value.
    bool locked = false, ok = true;
    for (size_t r = 0; r < records.size(); ++r) {
      // A record without a usable key value is left out of this index, but the records after it
      // are still entered.
      if (!KeyValue(&p->keyFields.fields[size_t(i)], p->Dict(), records[r], p->fileName.c_str(), &key)) {
        all = false;
        continue;
      }
      // The short circuit calls TKEYINDEX_Lock only while the lock is not yet held. If it fails,
      // the insert is skipped and the shared error branch below reports it.
      if (!locked && !(locked = TKEYINDEX_Lock(ki, 1) == 0)) ok = false;
      if (ok && !KeyIndexInsertLocked(ki, key.data(), snapshots[r])) ok = false;
      if (!ok) {
        Fail(M, kWriteSnapshot, 710, "Error writing snapshot offset %ld to key index %ld for partition file %s.",
             snapshots[r], long(i), p->fileName);
        all = false;
        break;
      }
    }
    // The unlock is told whether the inserts succeeded. Its own failure is reported only when ok
    // still holds, since otherwise the loop has already pushed a status for this index.
    if (locked && TKEYINDEX_Unlock(ki, 1, ok ? 0 : 1) != 0 && ok) {
      Fail(M, kWriteSnapshot, 710, "Error writing snapshot offset %ld to key index %ld for partition file %s.",
           snapshots.back(), long(i), p->fileName);
      all = false;
    }
    FaultPoint("partition.key");
  }
  return all;
}

// Rewrites the snapshot of the record at offset, in place, to point at the result's blocks.
int Rewrite(TPARTITION* p, const TRESULT* result, long offset, TPARTCONTEXT* ctx) {
  // Blocks carried by the result are appended at the end of the file, and the snapshot at offset
  // is then overwritten with their positions. The record count and the last snapshot stay the
  // same, so the partition header is not written.
  const long n = p->BlockCount();
  bool keysUsable = true;
  // On failure no lock is held, hence the plain return; from here on every error must leave
  // through fail, which gives the lock back.
  if (!LockForWriting(p, kWriteSnapshot, &keysUsable)) return -1;
  auto fail = [&] {
    TPARTITION_Unlock(p, 1);
    return -1;
  };
  // The offsets of the snapshot are indexed by block number up to n below, so the context has to
  // have been made for the same number of blocks.
  if (long(ctx->last.offsets.size()) != n) {
    Fail(M, kWriteSnapshot, 150, "Partition write context is inconsistent. [%p] [%p]", static_cast<const void*>(ctx),
         static_cast<const void*>(ctx->base.get()));
    return fail();
  }
  TSNAPSHOT snap = ctx->last;
  // A record rewritten in place keeps its place in the chain and its other blocks.
  std::vector<unsigned char> b(static_cast<size_t>(SnapshotSize(n)));
  // The range is tested before the read, and then the stored block count must equal n. With 3
  // blocks a snapshot takes 16 + 4 * 3 = 28 bytes, so in a file of 1000 bytes the last offset
  // accepted is 972.
  if (offset < p->DataStart() || offset + long(b.size()) > p->fileSize ||
      !ReadExactly(p->file.get(), offset, b.data(), b.size()) || tsl::LoadLE32(b.data(), 8) != n) {
    Fail(M, kWriteSnapshot, 160, "No snapshot at offset %ld in partition file %s.", offset, p->fileName);
    return fail();
  }
  // These positions mirror EncodeSnapshot: previous at byte 4, block offsets from byte 16. They
  // replace what was copied from the context, which describes a different record in general.
  snap.previous = tsl::LoadLE32(b.data(), 4);
  for (long i = 0; i < n; ++i) snap.offsets[size_t(i)] = tsl::LoadLE32(b.data(), 16 + 4 * i);

  const std::vector<const TDATABLOCK*> carried = BlocksById(result, n);
  const long end = p->fileSize;
  std::vector<unsigned char> tail;
  for (long i = 0; i < n; ++i) {
    const TDATABLOCK* own = carried[size_t(i)];
    if (own == nullptr) continue;
    // Must be taken before BlockToRaw extends tail. With end at 5000 the first block goes to 5000,
    // and if it fills 600 bytes the next one goes to 5600.
    const long at = end + long(tail.size());
    if (TSTORE_BlockToRaw(own, &tail) != 0) {
      Fail(M, kWriteSnapshot, 220, "Could not write data block with ID %ld in result message to partition file %s.", i,
           p->fileName);
      return fail();
    }
    // The clamp only keeps the cast within 32 bits; a position that large also makes the check on
    // the whole tail below fail, so a clamped offset never reaches the file.
    snap.offsets[size_t(i)] = static_cast<int32_t>(std::min<long>(at, kMaxFilePosition));
  }
  const long snapSize = SnapshotSize(n);
  if (int64_t(end) + int64_t(tail.size()) > kMaxFilePosition) {
    Fail(M, kWriteSnapshot, 300, "Partition file %s is full.", p->fileName);
    return fail();
  }
  snap.collectTime = static_cast<int32_t>(TRESULT_getTimeStamp(result));
  // The blocks go in before the snapshot that points at them. If the process stops between the two
  // writes, the old snapshot still leads to the old blocks.
  if (!tail.empty() && TFILE_write_at(p->file.get(), end, tail.data(), tail.size()) != 0) {
    Fail(M, kWriteSnapshot, 400, "Could not write snapshot of size %ld to offset %ld in partition file %s.", snapSize,
         offset, p->fileName);
    return fail();
  }
  // Advanced before the snapshot is written, so that the new blocks count as part of the file even
  // if the next write fails.
  p->fileSize = end + long(tail.size());
  std::vector<unsigned char> s;
  EncodeSnapshot(snap, &s);
  if (TFILE_write_at(p->file.get(), offset, s.data(), s.size()) != 0) {
    Fail(M, kWriteSnapshot, 410, "Could not write snapshot of size %ld to offset %ld in partition file %s.", snapSize,
         offset, p->fileName);
    return fail();
  }
  TPARTITION_Unlock(p, 1);
  return 0;
}

// Appends the results as records, in their order, under one lock: their blocks and
// snapshots in one write, the header once, then the keys. The offset of the last snapshot,
// or -1 when none was stored (a failure before the write stores none of them).
long Append(TPARTITION* p, const TRESULT* const* results, long count, TPARTCONTEXT* ctx) {
  // Everything is laid out in memory first, with positions counted from the current end of the
  // file, so an oversized block, a missing block or a full file is found before a byte is written.
  const long n = p->BlockCount();
  bool keysUsable = true;
  if (!LockForWriting(p, kWriteSnapshot, &keysUsable)) return -1;
  auto fail = [&] {
    TPARTITION_Unlock(p, 1);
    return -1L;
  };
  if (long(ctx->last.offsets.size()) != n) {
    Fail(M, kWriteSnapshot, 150, "Partition write context is inconsistent. [%p] [%p]", static_cast<const void*>(ctx),
         static_cast<const void*>(ctx->base.get()));
    return fail();
  }
  // Each record carries over the blocks its result leaves out from the record before it.
  TSNAPSHOT snap = ctx->last;
  ResultPtr previous;  // the record before, once it is one of these
  // The record that supplies the blocks a result leaves out: the context's base for the first
  // result, then the record just built.
  const TRESULT* before = ctx->base.get();
  // True when the offsets in ctx->last belong to this partition file and may be reused. Otherwise
  // the base comes from elsewhere, and the blocks taken from it have to be copied into this file.
  bool sameContext = ctx->partition == p->number;
  const long end = p->fileSize;
  std::vector<unsigned char> tail;
  std::vector<ResultPtr> records;
  std::vector<long> snapshots;
  records.reserve(size_t(count));
  snapshots.reserve(size_t(count));
  // Links the new snapshots backwards. With lastSnapshot at 4000 and new snapshots at 9600 and
  // 9900, the first gets previous 4000 and the second 9600.
  int32_t chain = p->header.lastSnapshot;
  const long snapSize = SnapshotSize(n);
  for (long r = 0; r < count; ++r) {
    const TRESULT* result = results[r];
    const std::vector<const TDATABLOCK*> carried = BlocksById(result, n);
    const std::vector<const TDATABLOCK*> base = BlocksById(before, n);
    // Built with all n blocks, whatever the result carried, because it serves as base for the next
    // record, as source of the keys and finally as the context's base.
    ResultPtr next(TRESULT_create(TRESULT_getTimeStamp(result)));
    if (!next) return fail();
    for (long i = 0; i < n; ++i) {
      const TDATABLOCK* own = carried[size_t(i)];
      const TDATABLOCK* kept = base[size_t(i)];
      const TDATABLOCK* stored = own;
      // The block is already in this file, so nothing is stored and snap keeps its earlier offset.
      // With 2 blocks and a result carrying only block 1, offsets[0] stays and offsets[1] gets the
      // new position.
      if (own == nullptr && sameContext) {
        if (kept == nullptr) {
          Fail(M, kWriteSnapshot, 200, "Partition write context is inconsistent. [%p] [%p]",
               static_cast<const void*>(ctx), static_cast<const void*>(ctx->base.get()));
          return fail();
        }
      } else if (own == nullptr) {
        if (kept == nullptr) {
          Fail(M, kWriteSnapshot, 210, "Tried writing a result which referenced non-existent static datablocks.");
          return fail();
        }
        stored = kept;
      }
      if (stored != nullptr) {
        const long at = end + long(tail.size());
        if (TSTORE_BlockToRaw(stored, &tail) != 0) {
          Fail(M, kWriteSnapshot, 220,
               "Could not write data block with ID %ld in result message to partition file %s.", i, p->fileName);
          return fail();
        }
        snap.offsets[size_t(i)] = static_cast<int32_t>(std::min<long>(at, kMaxFilePosition));
      }
      const TDATABLOCK* into = stored != nullptr ? stored : kept;
      if (into != nullptr) {
        // TRESULT_addBlock works through a pointer to the pointer and may replace it, so ownership
        // is given up for the call and taken back before rc is looked at.
        TRESULT* grown = next.release();
        const int rc = TRESULT_addBlock(&grown, into);
        next.reset(grown);
        if (rc != 0) return fail();
      }
    }
    const long snapPos = end + long(tail.size());
    // The snapshot follows the record's blocks, and its end too must stay within 32-bit positions.
    // The sum is formed in 64 bits so that it cannot wrap.
    if (int64_t(snapPos) + snapSize > kMaxFilePosition) {
      Fail(M, kWriteSnapshot, 300, "Partition file %s is full.", p->fileName);
      return fail();
    }
    snap.collectTime = static_cast<int32_t>(TRESULT_getTimeStamp(result));
    snap.previous = chain;
    EncodeSnapshot(snap, &tail);
    chain = static_cast<int32_t>(snapPos);
    snapshots.push_back(snapPos);
    records.push_back(std::move(next));
    before = records.back().get();
    // From the second record on, snap holds offsets of this file only, so blocks left out can be
    // shared rather than copied.
    sameContext = true;
  }
  // Until the header is rewritten no reader following lastSnapshot reaches these bytes, so a
  // failure here leaves the partition with its old records.
  if (TFILE_write_at(p->file.get(), end, tail.data(), tail.size()) != 0) {
    Fail(M, kWriteSnapshot, 400, "Could not write snapshot of size %ld to offset %ld in partition file %s.", snapSize,
         snapshots.back(), p->fileName);
    return fail();
  }
  p->fileSize = end + long(tail.size());
  FaultPoint("partition.appended");

  // Changed as a copy, so that p->header still matches the file if the write fails.
  PartitionHeader h = p->header;
  const int32_t outstandingBefore = h.keysOutstanding;
  h.count += static_cast<int32_t>(count);
  h.lastSnapshot = static_cast<int32_t>(snapshots.back());
  // -1 means that no keys are missing; otherwise this is the first snapshot whose keys may be. It
  // is written together with the new count and before any key goes in, so a stop in between leaves
  // a mark. An earlier mark stays, as it covers more records.
  if (h.keysOutstanding == -1) h.keysOutstanding = static_cast<int32_t>(snapshots.front());
  if (!WriteHeader(p, h)) return fail();
  p->header = h;
  FaultPoint("partition.counted");

  // The context moves on only after the header counts the new records; an append that failed
  // earlier leaves it at the last stored one.
  ctx->base = std::move(records.back());
  ctx->last = std::move(snap);
  ctx->partition = p->number;
  records.back().reset();
  std::vector<const TRESULT*> keyed;
  keyed.reserve(records.size());
  // The last record now belongs to the context, so the loop stops one short and the base is added
  // after it. The order must match snapshots, since EnterKeys pairs the two by index.
  for (size_t r = 0; r + 1 < records.size(); ++r) keyed.push_back(records[r].get());
  keyed.push_back(ctx->base.get());

  const bool allIn = keysUsable && EnterKeys(p, keyed, snapshots);
  // The mark is cleared only if this call set it. If it was there before, older records still lack
  // keys, although the new ones went in.
  if (allIn && outstandingBefore == -1) {
    h.keysOutstanding = -1;
    if (WriteHeader(p, h)) p->header = h;
  }
  TPARTITION_Unlock(p, 1);
  // Missing keys do not make the append fail: the records are stored, and the mark in the header
  // tells of the gap.
  return snapshots.back();
}

}  // namespace

// True means the write lock is held and the caller must release it, even when the rebuild failed;
// only *keysUsable tells the two cases apart. False means that no lock is held.
bool tstore::LockForWriting(TPARTITION* p, long fn, bool* keysUsable) {
  if (TPARTITION_Lock(p, 1) != 0) return false;
  *keysUsable = true;
  if (NeedsRebuild(p, p->indexes.empty()) && TPARTITION_RebuildKeyIndexes(p) != 0) {
    Fail(M, fn, 120, "Could not rebuild the key indexes of partition file %s; its records are kept without them.",
         p->fileName);
    *keysUsable = false;
  }
  return true;
}

bool tstore::KeyValue(const TKEYFIELD* field, const TDICT* dict, const TRESULT* result, const char* fileName,
                      std::vector<unsigned char>* key) {
  // The time key is the 4-byte time stamp in the byte order of the host, unlike the little-endian
  // fields of the partition file.
  if (field->kind == TKEYFIELD_TIME) {
    const int32_t t = tsl::ResultTimeStamp(result);
    key->resize(4);
    std::memcpy(key->data(), &t, 4);
    return true;
  }
  const TDICTCOL* c = tsl::DictColumn(dict, field->column);
  const int32_t size = tsl::ColSize(c), off = tsl::ColOffset(c), id = tsl::ColBlock(c);
  const TDATABLOCK* b = CONST_TRESULT_getBlockById(result, id);
  if (b == nullptr) {
    Fail(M, kWriteSnapshot, 800, "Data block with ID %ld of key column %ld is missing from the record for partition file %s.",
         long(id), long(field->column), fileName);
    return false;
  }
  const int32_t rows = tsl::BlockRowCount(b), len = tsl::BlockRowLength(b);
  // A block without rows skips the column check. The sum is taken in 64 bits: offset 8 and size 4
  // fit a row of 12 bytes, while offset 10 would end at 14 and is refused.
  if (rows < 0 || (rows > 0 && (off < 0 || size < 0 || int64_t(off) + size > len))) {
    Fail(M, kWriteSnapshot, 810, "Corrupt data block (%ld, %ld, %ld) with ID %ld in current result of partition file %s",
         long(rows), long(len), long(off), long(id), fileName);
    return false;
  }
  // Only the first row gives the key; a block without rows yields a key of size zero bytes in
  // value, at the full column width.
  key->assign(size_t(size), 0);
  if (rows > 0) std::memcpy(key->data(), tsl::BlockRows(b) + off, size_t(size));
  return true;
}

// Gives a context whose base is the partition's last record, read under the write lock. The caller
// owns it and ends it with TPARTITION_DestroyContext.
TPARTCONTEXT* TPARTITION_CreateContext(TPARTITION* p) {
  if (p == nullptr) {
    Fail(M, kCreateContext, 50, "Invalid function argument. %p", static_cast<const void*>(p));
    return nullptr;
  }
  return Guard(M, kCreateContext, static_cast<TPARTCONTEXT*>(nullptr), [&]() -> TPARTCONTEXT* {
    bool keysUsable = true;
    if (!LockForWriting(p, kCreateContext, &keysUsable)) return nullptr;
    auto ctx = std::make_unique<TPARTCONTEXT>();
    ctx->last.offsets.assign(size_t(p->BlockCount()), 0);
    // An empty partition leaves the base null, so the first result appended through this context
    // must carry every block itself.
    if (p->header.count > 0) {
      ctx->base.reset(ReadRecord(p, p->header.lastSnapshot, kCreateContext));
      if (!ctx->base) {
        Fail(M, kCreateContext, 200, "Could not read the last record of partition file %s.", p->fileName);
        TPARTITION_Unlock(p, 1);
        return nullptr;
      }
    }
    if (TPARTITION_Unlock(p, 1) != 0) return nullptr;
    return ctx.release();
  });
}

// Makes the last record of one partition the base for writing into the next. The context is
// changed only once that record was read; false, for an empty partition too, leaves it as it was.
bool tstore::SeedContext(TPARTCONTEXT* ctx, TPARTITION* from) {
  if (TPARTITION_Lock(from, 0) != 0) return false;
  ResultPtr last;
  if (from->header.count > 0) last.reset(ReadRecord(from, from->header.lastSnapshot, kCreateContext));
  TPARTITION_Unlock(from, 0);
  if (!last) return false;
  ctx->base = std::move(last);
  // Naming the source partition makes Append, in a partition with another number, copy the blocks
  // a result leaves out. Each offset is set anew there, so ctx->last needs no change here.
  ctx->partition = from->number;
  return true;
}

int TPARTITION_DestroyContext(TPARTCONTEXT* context) {
  if (context == nullptr) {
    Fail(M, kDestroyContext, 50, "Invalid function argument. %p", static_cast<const void*>(context));
    return -1;
  }
  // Frees the base record along with the context.
  std::unique_ptr<TPARTCONTEXT> gone(context);
  return 0;
}

// An offset of -1 appends a record; 0 or more rewrites the snapshot found there.
int TPARTITION_WriteSnapshot(TPARTITION* p, const TRESULT* result, long offset, TPARTCONTEXT* context) {
  if (p == nullptr || result == nullptr || context == nullptr || offset < -1) {
    Fail(M, kWriteSnapshot, 50, "Invalid function arguments. %p, %p, %ld, %p", static_cast<const void*>(p),
         static_cast<const void*>(result), offset, static_cast<const void*>(context));
    return -1;
  }
  if (tsl::ResultBlockCount(result) < 1) {
    Fail(M, kWriteSnapshot, 75, "Invalid function subarguments. %u", static_cast<unsigned>(tsl::ResultBlockCount(result)));
    return -1;
  }
  return Guard(M, kWriteSnapshot, -1, [&] {
    if (offset != -1) return Rewrite(p, result, offset, context);
    return Append(p, &result, 1, context) < 0 ? -1 : 0;
  });
}

long TPARTITION_AddResult(TPARTITION* p, const TRESULT* result, TPARTCONTEXT* context) {
  // A null p is turned away inside this call, before the return below reads the header.
  if (TPARTITION_WriteSnapshot(p, result, -1, context) != 0) return -1;
  return p->header.lastSnapshot;
}

long TPARTITION_AddResults(TPARTITION* p, const TRESULT* const* results, long count, TPARTCONTEXT* context) {
  if (p == nullptr || results == nullptr || count < 1 || context == nullptr) {
    Fail(M, kAddResult, 50, "Invalid function arguments. %p, %p, %ld, %p", static_cast<const void*>(p),
         static_cast<const void*>(results), count, static_cast<const void*>(context));
    return -1;
  }
  // All results are looked at before the lock is taken, so one bad entry in the middle means that
  // none is stored.
  for (long r = 0; r < count; ++r) {
    if (results[r] == nullptr || tsl::ResultBlockCount(results[r]) < 1) {
      Fail(M, kAddResult, 75, "Invalid function subarguments. %ld", r);
      return -1;
    }
  }
  return Guard(M, kAddResult, -1L, [&] { return Append(p, results, count, context); });
}
