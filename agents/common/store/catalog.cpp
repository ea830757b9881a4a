// Store catalogs: check-out and check-in of partitions, roll-over and retention, and the
// destruction of a whole store.
#include <algorithm>
#include <memory>

#include "partition_internal.h"
#include "store/tcatalog.h"
#include "store/tstore.h"
#include "tsl/clock.h"

using namespace tstore;

namespace {

constexpr long M = kStoreModule;
// The number of the reporting function in each error, while the next argument of Fail tells the
// place within it. Helpers such as Lock take it as fn, so their errors carry the number of the
// function that called them.
enum Fn : long {
  kOpen = 401, kClose = 402, kCheckOut = 403, kCheckIn = 404, kRollOver = 405, kLock = 406, kUnlock = 407,
  kCheckOutUnlocked = 408, kCheckInUnlocked = 409, kCreate = 410, kGetCursor = 412, kDestroy = 415,
  kSetDestroy = 416, kSweep = 417
};

}  // namespace

// An open catalog. Other processes may change the file, so the header is a copy that holds good
// while a lock is kept; Lock reads it anew each time.
struct TCATALOG {
  TCATALOG_HEADER header{};
  std::string path;
  std::string fileName;
  // Closed through FileCloser when the catalog goes, or earlier by reset() where the file is about
  // to be removed.
  std::unique_ptr<TFILE, FileCloser> file;
  // Looked at in TCATALOG_Close, which then destroys the whole store instead of just releasing the
  // handle.
  bool destroyOnClose = false;
  bool readLocked = false;
  bool writeLocked = false;
};

namespace {

// Writes the header in its file form: the seven letters of the tag and a zero byte, then eleven
// little-endian 32-bit numbers from offset 8. Number i sits at 8 + 4 * i, so currentPartition, the
// second, is at 12. The order must match Decode.
void Encode(const TCATALOG_HEADER& h, unsigned char* b) {
  // Bytes that no field covers are written as zeros and not as leftovers of the stack.
  std::memset(b, 0, TCATALOG_HEADER_SIZE);
  std::memcpy(b, "TSTORE2", 8);
  const int32_t w[] = {h.byteOrder,    h.currentPartition, h.closedRecords, h.firstClosed,
                       h.lastClosed,   h.firstDeleted,     h.lastDeleted,   h.lastRollOver,
                       h.closeTime,    h.headerSize,       h.partitionsToRetain};
  for (size_t i = 0; i < std::size(w); ++i) tsl::StoreLE32(b, 8 + 4 * i, w[i]);
}

// Fills *h before checking it, so that ReadHeader can report the values it refuses. The values go
// in by position, so the order of members in TCATALOG_HEADER matters too. In the partition numbers
// -1 stands for none, and the last closed and last deleted ones must lie below the current
// partition.
bool Decode(const unsigned char* b, TCATALOG_HEADER* h) {
  int32_t w[11];
  for (size_t i = 0; i < std::size(w); ++i) w[i] = tsl::LoadLE32(b, 8 + 4 * i);
  *h = TCATALOG_HEADER{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10]};
  return std::memcmp(b, "TSTORE2", 8) == 0 && h->currentPartition >= 0 && h->closedRecords >= 0 &&
         h->lastDeleted >= -1 && h->lastDeleted < h->currentPartition && h->firstClosed >= -1 &&
         h->lastClosed >= -1 && h->lastClosed < h->currentPartition && h->partitionsToRetain >= 0;
}

// The catalog's header is replaced once the new one has passed the checks; after a failure the
// previous copy stays.
bool ReadHeader(TCATALOG* c, long fn) {
  unsigned char b[TCATALOG_HEADER_SIZE];
  if (!ReadExactly(c->file.get(), 0, b, sizeof b)) {
    Fail(M, fn, 300, "Could not read header (%ld bytes) from beginning of catalog file %s.", TCATALOG_HEADER_SIZE,
         c->fileName);
    return false;
  }
  TCATALOG_HEADER h;
  if (!Decode(b, &h)) {
    Fail(M, fn, 310, "Catalog file %s is damaged (current partition %ld, last deleted %ld).", c->fileName,
         long(h.currentPartition), long(h.lastDeleted));
    return false;
  }
  c->header = h;
  return true;
}

// The file goes first and the copy in memory follows, so after a failed write the catalog still
// holds the old header. Callers change a local copy and pass it here for that reason.
bool WriteHeader(TCATALOG* c, const TCATALOG_HEADER& h, long fn) {
  unsigned char b[TCATALOG_HEADER_SIZE];
  Encode(h, b);
  if (TFILE_write_at(c->file.get(), 0, b, sizeof b) != 0) {
    Fail(M, fn, 600, "Could not write catalog header (%ld bytes) to beginning of catalog file %s.",
         TCATALOG_HEADER_SIZE, c->fileName);
    return false;
  }
  c->header = h;
  return true;
}

// Locks the file, then rereads the header, because another process may have rolled the store over
// or deleted partitions since the last look. On false no lock is left held.
bool Lock(TCATALOG* c, bool write, long fn) {
  if (!LockFile(c->file.get(), write, c->fileName)) {
    Fail(M, fn, 100, write ? "Could not write-lock catalog file %s." : "Could not read-lock catalog file %s.",
         c->fileName);
    return false;
  }
  if (!ReadHeader(c, fn)) {
    // The caller sees a failure and will not unlock, so the lock has to go back here.
    UnlockFile(c->file.get(), write, c->fileName);
    return false;
  }
  (write ? c->writeLocked : c->readLocked) = true;
  return true;
}

// From here on another process may change the file, and the header in memory can fall behind it.
bool Unlock(TCATALOG* c, bool write, long fn) {
  (write ? c->writeLocked : c->readLocked) = false;
  if (!UnlockFile(c->file.get(), write, c->fileName)) {
    Fail(M, fn, 200, write ? "Could not write-unlock catalog file %s." : "Could not read-unlock catalog file %s.",
         c->fileName);
    return false;
  }
  return true;
}

// The close time of a partition opened now, as the file holds it: 0 for never, and the
// end of the files' time range for an interval that reaches past it.
int32_t CloseTimeFrom(const char* interval, int64_t now) {
  const int64_t t = TSTORE_GetNextPartitionTime(interval, now);
  // A stored 0 turns off the timed roll-over: check-out in append mode and the append cursor both
  // test closeTime for it.
  return static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX));
}

// Removes what is left of a partition without opening it (its file may be damaged or half
// removed): the index files named by the key fields, then the partition file.
bool RemovePartitionFiles(TCATALOG* c, long number, const TKEYFIELDLIST& fields) {
  bool ok = true;
  for (int32_t i = 0; i < fields.count; ++i) {
    const std::string name = TSTORE_MakeKeyIndexName(c->path.c_str(), number, &fields.fields[size_t(i)]);
    // Covers the index file and also a .tmp file beside it.
    for (const std::string& f : {name, name + ".tmp"})
      if (TFILE_exists(f.c_str()) && TFILE_remove(f.c_str()) != 0) ok = false;
  }
  const std::string dat = TSTORE_MakePartitionName(c->path.c_str(), number);
  if (TFILE_exists(dat.c_str()) && TFILE_remove(dat.c_str()) != 0) ok = false;
  if (!ok) Fail(M, kSweep, 100, "Could not remove the files of deleted partition %ld of store %s.", number, c->path);
  return ok;
}

// Files of partitions that retention counted as deleted but a killed process left behind.
bool SweepDeleted(TCATALOG* c, const TKEYFIELDLIST& fields) {
  bool ok = true;
  const TCATALOG_HEADER& h = c->header;
  // Walks the whole deleted range on each sweep; for partitions already gone this costs just the
  // checks for existence. With firstDeleted -1 nothing was deleted and the loop does not start.
  for (long i = std::max<long>(h.firstDeleted, 0); h.firstDeleted != -1 && i <= h.lastDeleted; ++i) {
    if (!RemovePartitionFiles(c, i, fields)) ok = false;
  }
  return ok;
}

// Sets the names but opens nothing; Create and Open then get the file in their own way.
std::unique_ptr<TCATALOG> NewCatalog(const char* path) {
  auto c = std::make_unique<TCATALOG>();
  c->path = path;
  c->fileName = TSTORE_MakeCatalogName(path);
  return c;
}

// Deletes the closed partitions beyond the retention count. Each one is counted out of
// the header, which is written, before its files go: a process killed in between leaves
// files numbered at or below the last deleted partition, which the next roll-over sweeps.
// Stops at the first partition it cannot open, so that the next roll-over tries again.
bool Retain(TCATALOG* c) {
  TCATALOG_HEADER h = c->header;
  // L - F + 2 counts the closed partitions and the current one. With F = 0, L = 4 and R = 3 there
  // are 6, and the loop runs up to L - R + 1 = 2, which leaves 3, 4 and the current 5. R must be
  // at least 1, as TCATALOG_RollOver makes sure: with 0 the loop would reach the current
  // partition.
  const long L = h.lastClosed, F = h.firstClosed, R = h.partitionsToRetain;
  if (F == -1 || L - F + 2 <= R) return true;
  // firstClosed does not move when partitions are deleted, so the start comes from lastDeleted. If
  // 0 and 1 went earlier, this begins at 2.
  for (long i = std::max<long>(h.lastDeleted + 1, F); i <= L - R + 1; ++i) {
    TPARTITION* p = TPARTITION_Open(c->path.c_str(), i);
    if (p == nullptr) {
      Fail(M, kRollOver, 700, "Could not check out partition %ld with catalog file %s.", i, c->fileName);
      return false;
    }
    // The count has to be read while the partition is still there. Zero is the floor, because
    // Decode refuses a header with a negative number of records.
    h.closedRecords = std::max<int32_t>(0, h.closedRecords - static_cast<int32_t>(TPARTITION_GetCount(p)));
    if (h.firstDeleted == -1) h.firstDeleted = static_cast<int32_t>(F);
    h.lastDeleted = static_cast<int32_t>(i);
    if (!WriteHeader(c, h, kRollOver)) {
      // The header still lists the partition, so it is closed here and its files stay.
      TPARTITION_Close(p);
      return false;
    }
    // At this point the header already counts the partition as deleted while its files still
    // exist.
    FaultPoint("catalog.retained");
    // A failure here is reported but does not stop the loop: the header already lists the
    // partition as deleted, so SweepDeleted will come back to it.
    if (TPARTITION_Destroy(p) != 0)
      Fail(M, kRollOver, 710, "Could not remove partition %ld with catalog file %s; the next roll-over will.", i,
           c->fileName);
  }
  return true;
}

}  // namespace

// Creates the catalog file under a lock and keeps it until the header and partition 0 exist, so a
// process that locks the catalog does not find it half built. The caller owns the returned handle
// and gives it up through TCATALOG_Close or TCATALOG_Destroy.
TCATALOG* TCATALOG_Create(const char* path, const TSTOREREGISTRY* registry, const TDICT* dict,
                          const TKEYFIELDLIST* keyFields) {
  if (path == nullptr || registry == nullptr || dict == nullptr || keyFields == nullptr) {
    Fail(M, kCreate, 50, "Invalid function arguments. %p, %p, %p, %p", static_cast<const void*>(path),
         static_cast<const void*>(registry), static_cast<const void*>(dict), static_cast<const void*>(keyFields));
    return nullptr;
  }
  return Guard(M, kCreate, static_cast<TCATALOG*>(nullptr), [&]() -> TCATALOG* {
    auto c = NewCatalog(path);
    c->file.reset(TFILE_create_locked(c->fileName.c_str(), 0, LockTimeout()));
    if (!c->file) {
      Fail(M, kCreate, 200, "Could not create catalog file %s.", c->fileName);
      return nullptr;
    }
    // Closes the catalog file, which also ends the lock, and then removes it, so that a failed
    // creation leaves no catalog behind.
    auto undo = [&]() -> TCATALOG* {
      c->file.reset();
      TFILE_remove(c->fileName.c_str());
      return nullptr;
    };
    // One byte longer than the text field of the registry, so the copy ends in a zero even when
    // the interval fills the field.
    char interval[65] = {};
    std::memcpy(interval, registry->partitionInterval, sizeof registry->partitionInterval);
    // By position: partition 0 is current, no records are closed, the four -1 say that nothing was
    // closed or deleted yet, and there has been no roll-over.
    TCATALOG_HEADER h{0, 0, 0, -1, -1, -1, -1, 0, CloseTimeFrom(interval, TSL_ClockNow()),
                      int32_t(TCATALOG_HEADER_SIZE), registry->partitionsToRetain};
    if (!WriteHeader(c.get(), h, kCreate)) {
      Fail(M, kCreate, 300, "Could not write catalog header to catalog file %s.", c->fileName);
      return undo();
    }
    TPARTITION* first = TPARTITION_Create(path, 0, registry, dict, keyFields);
    if (first == nullptr) {
      Fail(M, kCreate, 400, "Unable to create first partition for store path %s", path);
      return undo();
    }
    TPARTITION_Close(first);
    if (!UnlockCreated(c->file.get(), c->fileName)) return undo();
    return c.release();
  });
}

// Opens an existing catalog and returns it unlocked. The short read lock makes sure that the
// header can be read and is valid before the caller gets a handle.
TCATALOG* TCATALOG_Open(const char* path) {
  if (path == nullptr) {
    Fail(M, kOpen, 50, "Null path on catalog open.");
    return nullptr;
  }
  return Guard(M, kOpen, static_cast<TCATALOG*>(nullptr), [&]() -> TCATALOG* {
    auto c = NewCatalog(path);
    c->file.reset(TFILE_open_for_locking(c->fileName.c_str(), 0, LockTimeout()));
    if (!c->file) {
      Fail(M, kOpen, 100, "Could not open catalog file %s.", c->fileName);
      return nullptr;
    }
    if (!Lock(c.get(), false, kOpen)) return nullptr;
    if (!Unlock(c.get(), false, kOpen)) return nullptr;
    if (c->header.partitionsToRetain != 0) return c.release();
    // A catalog that lacks the count takes it from the current partition's registry.
    if (!Lock(c.get(), true, kOpen)) return nullptr;
    const long current = c->header.currentPartition;
    TPARTITION* p = TCATALOG_CheckOutUnlocked(c.get(), current, TCATALOG_MODE_READ);
    if (p == nullptr) {
      Fail(M, kOpen, 400, "Could not check out current partition %ld with catalog file %s.", current, c->fileName);
      Unlock(c.get(), true, kOpen);
      return nullptr;
    }
    TCATALOG_HEADER h = c->header;
    // Taken before the check-in, because that closes the partition and its registry goes with it.
    h.partitionsToRetain = TPARTITION_GetRegistry(p)->partitionsToRetain;
    if (TCATALOG_CheckInUnlocked(c.get(), p) != 0)
      Fail(M, kOpen, 410, "Could not check in current partition %ld with catalog file %s.", current, c->fileName);
    // If the registry says 0 too, nothing is written and the catalog still opens;
    // TCATALOG_RollOver then refuses to close a partition. The same holds after a failed write, as
    // the header in memory keeps its 0.
    if (h.partitionsToRetain != 0 && !WriteHeader(c.get(), h, kOpen))
      Fail(M, kOpen, 420, "Could not write header (%ld bytes) from beginning of catalog file %s.",
           TCATALOG_HEADER_SIZE, c->fileName);
    if (!Unlock(c.get(), true, kOpen)) return nullptr;
    return c.release();
  });
}

// Takes the handle back. It is gone after the call even when destroying the store failed, so the
// caller must not use it or close it again.
int TCATALOG_Close(TCATALOG* catalog) {
  if (catalog == nullptr) {
    Fail(M, kClose, 50, "Null catalog handle on catalog close.");
    return -1;
  }
  if (catalog->destroyOnClose) {
    if (TCATALOG_Destroy(catalog) != 0) {
      Fail(M, kClose, 100, "Could not destroy catalog object on close.");
      return -1;
    }
    return 0;
  }
  std::unique_ptr<TCATALOG> c(catalog);
  return 0;
}

// Removes the partitions, then leftovers of deleted ones, then the catalog file. The handle is
// consumed in each case but null; if the lock cannot be had, nothing is removed but the handle is
// still freed.
int TCATALOG_Destroy(TCATALOG* catalog) {
  if (catalog == nullptr) {
    Fail(M, kDestroy, 50, "Invalid method arguments. %p", static_cast<const void*>(catalog));
    return -1;
  }
  std::unique_ptr<TCATALOG> c(catalog);
  return Guard(M, kDestroy, -1, [&] {
    if (!Lock(c.get(), true, kDestroy)) return -1;
    int rc = 0;
    // Copied from the first partition that opens. SweepDeleted needs the key fields to work out
    // the names of the index files.
    TKEYFIELDLIST fields;
    const TCATALOG_HEADER h = c->header;
    // Starts after the deleted partitions; with lastDeleted -1 that is partition 0.
    for (long i = h.lastDeleted + 1; i <= h.currentPartition; ++i) {
      // Delete mode just marks the partition; its files go at the check-in below.
      TPARTITION* p = TCATALOG_CheckOutUnlocked(c.get(), i, TCATALOG_MODE_DELETE);
      if (p == nullptr) {
        Fail(M, kDestroy, 200, "Could not check out partition %ld with catalog %s.", i, c->fileName);
        rc = -1;
        // One partition that does not open must not keep the others; rc remembers the failure.
        continue;
      }
      if (fields.count == 0) fields = *TPARTITION_GetKeyFieldList(p);
      if (TCATALOG_CheckInUnlocked(c.get(), p) != 0) {
        Fail(M, kDestroy, 210, "Could not check in (with delete) partition %ld with catalog %s.", i, c->fileName);
        rc = -1;
      }
    }
    // Without key fields the index names of the deleted partitions are not known, so the sweep is
    // left out.
    if (fields.count > 0 && !SweepDeleted(c.get(), fields)) rc = -1;
    Unlock(c.get(), true, kDestroy);
    // The catalog is unlocked and closed before its file is removed, and this happens even when
    // some partitions could not be.
    c->file.reset();
    if (TFILE_remove(c->fileName.c_str()) != 0) {
      Fail(M, kDestroy, 300, "Could not remove catalog file %s.", c->fileName);
      rc = -1;
    }
    return rc;
  });
}

// Sets or clears a mark and touches no file; the mark can be taken back with 0 until the catalog
// is closed.
int TCATALOG_SetDestroyOnClose(TCATALOG* catalog, int flag) {
  if (catalog == nullptr) {
    Fail(M, kSetDestroy, 50, "Invalid method arguments. %p", static_cast<const void*>(catalog));
    return -1;
  }
  catalog->destroyOnClose = flag != 0;
  return 0;
}

// Lets a caller hold the lock over several of the Unlocked calls. The header is fresh when this
// returns 0; on -1 no lock is held. The matching TCATALOG_Unlock needs the same value of write.
int TCATALOG_Lock(TCATALOG* catalog, int write) {
  if (catalog == nullptr) {
    Fail(M, kLock, 50, "Null catalog object.");
    return -1;
  }
  return Guard(M, kLock, -1, [&] { return Lock(catalog, write != 0, kLock) ? 0 : -1; });
}

int TCATALOG_Unlock(TCATALOG* catalog, int write) {
  if (catalog == nullptr) {
    Fail(M, kUnlock, 50, "Null catalog object.");
    return -1;
  }
  return Unlock(catalog, write != 0, kUnlock) ? 0 : -1;
}

// Copies the header from the last lock or write and does not read the file. A caller that needs
// the present state locks first.
int TCATALOG_GetHeader(const TCATALOG* catalog, TCATALOG_HEADER* out) {
  if (catalog == nullptr || out == nullptr) return -1;
  *out = catalog->header;
  return 0;
}

// The text belongs to the catalog and ends with it.
const char* TCATALOG_GetPath(const TCATALOG* catalog) { return catalog != nullptr ? catalog->path.c_str() : nullptr; }

int TCATALOG_IsCurrent(TCATALOG* catalog) {
  if (catalog == nullptr || !catalog->file) return -1;
  return TFILE_is_current(catalog->file.get());
}

// Opens a partition for a caller that already holds the catalog's write lock, which append mode
// needs because it may roll the store over. Partition -1 means the current one. The caller owns
// the result and returns it through a check-in.
TPARTITION* TCATALOG_CheckOutUnlocked(TCATALOG* c, long partition, long mode) {
  if (c == nullptr || partition < -1 || mode < 0 || mode > TCATALOG_MODE_DELETE) {
    Fail(M, kCheckOutUnlocked, 50, "Invalid function arguments. %p, %ld, %ld", static_cast<const void*>(c), partition,
         mode);
    return nullptr;
  }
  return Guard(M, kCheckOutUnlocked, static_cast<TPARTITION*>(nullptr), [&]() -> TPARTITION* {
    // The message gives a count, so with current partition 4 it speaks of 5 partitions.
    if (partition > c->header.currentPartition) {
      Fail(M, kCheckOutUnlocked, 100, "Tried to check out partition %ld, when only %ld partitions exist.", partition,
           long(c->header.currentPartition) + 1);
      return nullptr;
    }
    // The test for -1 comes first because lastDeleted is also -1 in a store without deletions, and
    // a request for the current partition would then look like one for a deleted one.
    if (partition != -1 && partition <= c->header.lastDeleted) {
      Fail(M, kCheckOutUnlocked, 110, "Tried to check out partition %ld, which was deleted.", partition);
      return nullptr;
    }
    // A roll-over that fails is reported, but the check-out goes on with whatever partition the
    // header calls current, so that records can still be added.
    if (mode == TCATALOG_MODE_APPEND && c->header.closeTime != 0 && TSL_ClockNow() >= c->header.closeTime &&
        TCATALOG_RollOver(c) != 0)
      Fail(M, kCheckOutUnlocked, 200, "Could not close current partition %ld.", long(c->header.currentPartition));
    // Worked out after the roll-over, so that -1 gives the new partition and not the one just
    // closed.
    const long number = partition == -1 ? c->header.currentPartition : partition;
    TPARTITION* p = TPARTITION_Open(c->path.c_str(), number);
    if (p == nullptr) {
      Fail(M, kCheckOutUnlocked, 300, "Could not open partition object when checking out partition %ld with path %s.",
           number, c->path);
      return nullptr;
    }
    // The files stay until the partition is checked in, which closes it and so carries out the
    // mark.
    if (mode == TCATALOG_MODE_DELETE && TPARTITION_SetDestroyOnClose(p, 1) != 0) {
      Fail(M, kCheckOutUnlocked, 400, "Could not set partition to destroy itself on close.");
      if (TCATALOG_CheckInUnlocked(c, p) != 0)
        Fail(M, kCheckOutUnlocked, 410, "Could not check in partition after failing to set destroy-on-close.");
      return nullptr;
    }
    return p;
  });
}

// Closes the partition, and with it removes one that was checked out for deletion. No field of the
// catalog is used or changed; it is just checked for null.
int TCATALOG_CheckInUnlocked(TCATALOG* c, TPARTITION* partition) {
  if (c == nullptr || partition == nullptr) {
    Fail(M, kCheckInUnlocked, 50, "Invalid function arguments. %p, %p", static_cast<const void*>(c),
         static_cast<const void*>(partition));
    return -1;
  }
  if (TPARTITION_Close(partition) != 0) {
    Fail(M, kCheckInUnlocked, 100, "Could not close partition object on check-in.");
    return -1;
  }
  return 0;
}

// The same check-out for callers without the lock. Modes above TCATALOG_MODE_PLAIN are refused
// here, although the unlocked form accepts values up to TCATALOG_MODE_DELETE.
TPARTITION* TCATALOG_CheckOut(TCATALOG* c, long partition, long mode) {
  if (c == nullptr || partition < -1 || mode < 0 || mode > TCATALOG_MODE_PLAIN) {
    Fail(M, kCheckOut, 50, "Invalid function arguments. %p, %ld, %ld", static_cast<const void*>(c), partition, mode);
    return nullptr;
  }
  return Guard(M, kCheckOut, static_cast<TPARTITION*>(nullptr), [&]() -> TPARTITION* {
    // A write lock for reading modes as well, since the call below may change the header.
    if (!Lock(c, true, kCheckOut)) {
      Fail(M, kCheckOut, 100, "Could not check out partition %ld in mode %ld with catalog file %s.", partition, mode,
           c->fileName);
      return nullptr;
    }
    TPARTITION* p = TCATALOG_CheckOutUnlocked(c, partition, mode);
    if (p == nullptr)
      Fail(M, kCheckOut, 200, "Could not check out partition %ld in mode %ld with catalog file %s.", partition, mode,
           c->fileName);
    // Released on success and failure alike; the caller works on the partition without the catalog
    // lock.
    Unlock(c, true, kCheckOut);
    return p;
  });
}

// Needs no lock, because a check-in does not touch the header. Null arguments are caught in the
// unlocked form.
int TCATALOG_CheckIn(TCATALOG* c, TPARTITION* partition) {
  if (TCATALOG_CheckInUnlocked(c, partition) != 0) {
    Fail(M, kCheckIn, 100, "Could not check in partition object.");
    return -1;
  }
  return 0;
}

// Closes the current partition n and makes n + 1 current; the caller must hold the write lock. The
// new partition is created first and the header is written last, so until that write other
// processes still find n as the current one. A result of -1 can also mean that the switch
// succeeded but the clearing up after it did not, so callers read currentPartition again.
int TCATALOG_RollOver(TCATALOG* c) {
  if (c == nullptr) {
    Fail(M, kRollOver, 50, "Null catalog handle.");
    return -1;
  }
  return Guard(M, kRollOver, -1, [&] {
    if (c->header.partitionsToRetain == 0) {
      Fail(M, kRollOver, 100,
           "Cannot close current partition, because catalog says to retain 0 partitions (must retain at least 1.)");
      return -1;
    }
    const long n = c->header.currentPartition;
    // Not append mode: the close time is still in the past here, so that would call this function
    // again without end.
    TPARTITION* current = TCATALOG_CheckOutUnlocked(c, n, TCATALOG_MODE_ROLLOVER);
    if (current == nullptr) {
      Fail(M, kRollOver, 200, "Could not get current partition %ld with catalog file %s.", n, c->fileName);
      return -1;
    }
    // The partition closes only with every record in its key indexes.
    bool keysUsable = true;
    if (!LockForWriting(current, kRollOver, &keysUsable)) {
      TCATALOG_CheckInUnlocked(c, current);
      return -1;
    }
    // Read under the partition's lock, so that no writer can add a record between the check of the
    // keys and the count.
    const long count = TPARTITION_GetCount(current);
    TPARTITION_Unlock(current, 1);
    if (!keysUsable) {
      Fail(M, kRollOver, 210, "Partition %ld of store %s is not closed while its key indexes are incomplete.", n,
           c->path);
      TCATALOG_CheckInUnlocked(c, current);
      return -1;
    }
    char interval[65] = {};
    // The interval and the key fields are copied, because both are needed after the current
    // partition has been closed.
    std::memcpy(interval, TPARTITION_GetRegistry(current)->partitionInterval, 64);
    const TKEYFIELDLIST fields = *TPARTITION_GetKeyFieldList(current);
    // The new partition is made from the old one, which therefore has to stay open until now.
    TPARTITION* next = TPARTITION_CreateNext(c->path.c_str(), n + 1, current);
    if (next == nullptr) {
      Fail(M, kRollOver, 300, "Could not create new partition %ld with catalog file %s.", n + 1, c->fileName);
      TCATALOG_CheckInUnlocked(c, current);
      return -1;
    }
    TPARTITION_Close(next);
    // Here partition n + 1 is already on disk while the header still names n.
    FaultPoint("catalog.created");
    if (TCATALOG_CheckInUnlocked(c, current) != 0) {
      Fail(M, kRollOver, 400, "Could not return current partition object %ld with catalog file %s.", n, c->fileName);
      return -1;
    }
    const int64_t now = TSL_ClockNow();
    TCATALOG_HEADER h = c->header;
    h.closedRecords += static_cast<int32_t>(count);
    // Set by the first roll-over and then left alone; Retain relies on it as the start of the
    // closed range.
    if (h.firstClosed == -1) h.firstClosed = static_cast<int32_t>(n);
    h.lastClosed = std::max<int32_t>(h.lastClosed, static_cast<int32_t>(n));
    h.lastRollOver = static_cast<int32_t>(std::clamp<int64_t>(now, INT32_MIN, INT32_MAX));
    h.closeTime = CloseTimeFrom(interval, now);
    h.currentPartition = static_cast<int32_t>(n + 1);
    // This write is the switch. If it fails, the header in memory and the current partition stay
    // as they were.
    if (!WriteHeader(c, h, kRollOver)) return -1;
    FaultPoint("catalog.rolled");
    // The sweep comes first, for what earlier runs left; Retain then deletes what this roll-over
    // pushed past the limit. Both results are stored before they are combined, so a failed sweep
    // does not skip the retention.
    const bool swept = SweepDeleted(c, fields);
    const bool retained = Retain(c);
    return swept && retained ? 0 : -1;
  });
}

// ---- Append cursor ----

struct TAPPENDCURSOR {
  // Not owned: the destructor leaves it alone, and it has to stay open while the cursor is used.
  TCATALOG* catalog = nullptr;
  // Made once and kept when the partition changes, so what it holds carries over a roll-over.
  TPARTCONTEXT* context = nullptr;
  TPARTITION* partition = nullptr;  // the current partition, kept open between records

  // The context goes before the partition it was created from.
  ~TAPPENDCURSOR() {
    if (context != nullptr) TPARTITION_DestroyContext(context);
    if (partition != nullptr) TPARTITION_Close(partition);
  }
};

// Opens nothing yet; the partition and the context come with the first append.
TAPPENDCURSOR* TAPPENDCURSOR_Create(TCATALOG* catalog) {
  if (catalog == nullptr) {
    Fail(M, 501, 50, "Invalid function argument. %p", static_cast<const void*>(catalog));
    return nullptr;
  }
  return Guard(M, 501, static_cast<TAPPENDCURSOR*>(nullptr), [&] {
    auto cursor = std::make_unique<TAPPENDCURSOR>();
    cursor->catalog = catalog;
    return cursor.release();
  });
}

TAPPENDCURSOR* TCATALOG_GetAppendCursor(TCATALOG* catalog) {
  TAPPENDCURSOR* cursor = TAPPENDCURSOR_Create(catalog);
  if (cursor == nullptr) Fail(M, kGetCursor, 100, "Could not create append cursor.");
  return cursor;
}

// Closes the partition and frees the context through the destructor; the catalog stays open.
int TAPPENDCURSOR_Destroy(TAPPENDCURSOR* cursor) {
  if (cursor == nullptr) {
    Fail(M, 502, 50, "Invalid function argument. %p", static_cast<const void*>(cursor));
    return -1;
  }
  std::unique_ptr<TAPPENDCURSOR> gone(cursor);
  return 0;
}

int TAPPENDCURSOR_Append(TAPPENDCURSOR* cursor, const TRESULT* result) {
  // The address of the single pointer serves as an array of one.
  return TAPPENDCURSOR_AppendMany(cursor, &result, 1);
}

// Adds a batch to one partition: the close time is looked at once, before the first result, so a
// batch is not split by a roll-over of its own. Just the first pointer is checked for null here.
int TAPPENDCURSOR_AppendMany(TAPPENDCURSOR* cursor, const TRESULT* const* results, long count) {
  if (cursor == nullptr || results == nullptr || count < 1 || results[0] == nullptr) {
    Fail(M, 503, 50, "Invalid function argument. %p", static_cast<const void*>(cursor));
    return -1;
  }
  return Guard(M, 503, -1, [&] {
    TCATALOG* c = cursor->catalog;
    // The check-out in append mode: the partition object stays open while it is current.
    if (!Lock(c, true, 503)) {
      Fail(M, 503, 100, "Could not check out current partition of store.");
      return -1;
    }
    if (c->header.closeTime != 0 && TSL_ClockNow() >= c->header.closeTime && TCATALOG_RollOver(c) != 0)
      Fail(M, 503, 110, "Could not close current partition %ld.", long(c->header.currentPartition));
    // Both numbers are copied under the lock, because they are still needed after it is released.
    const long current = c->header.currentPartition;
    const long lastDeleted = c->header.lastDeleted;
    // Another process, or the roll-over just above, may have moved the store on. If the cursor
    // holds partition 4 and the header says 5, 4 is closed and 5 opened.
    if (cursor->partition != nullptr && TPARTITION_GetNumber(cursor->partition) != current) {
      TPARTITION_Close(cursor->partition);
      cursor->partition = nullptr;
    }
    if (cursor->partition == nullptr) cursor->partition = TPARTITION_Open(c->path.c_str(), current);
    // The catalog lock covers the choice of the partition and not the adding of records. It is
    // released before the result of the open is tested, so both outcomes give it back.
    Unlock(c, true, 503);
    if (cursor->partition == nullptr) {
      Fail(M, 503, 120, "Could not check out current partition of store.");
      return -1;
    }
    if (cursor->context == nullptr) {
      cursor->context = TPARTITION_CreateContext(cursor->partition);
      if (cursor->context == nullptr) {
        Fail(M, 503, 200, "Could not get context from current partition.");
        return -1;
      }
      // A current partition left empty (its writer died right after the roll-over) takes
      // the blocks a result lacks from the partition before it.
      if (TPARTITION_GetCount(cursor->partition) == 0 && current - 1 > lastDeleted) {
        if (TPARTITION* previous = TPARTITION_Open(c->path.c_str(), current - 1)) {
          SeedContext(cursor->context, previous);
          TPARTITION_Close(previous);
        }
      }
    }
    // A negative result is the failure. Partition and context stay with the cursor, so the caller
    // can try again or destroy it.
    if (TPARTITION_AddResults(cursor->partition, results, count, cursor->context) < 0) {
      Fail(M, 503, 300, "Could not add result to end of partition in store.");
      return -1;
    }
    return 0;
  });
}
