// Partition objects: creating, opening and removing partition files, and their locks.
#include <algorithm>

#include "keyindex_internal.h"
#include "partition_internal.h"
#include "tsl/result.h"

using namespace tstore;

namespace {

// Makes, opens, locks and removes partition files together with their key index files. A new or
// reopened object carries in-memory copies of the registry, dictionary and key field list, and the
// checks and offsets that follow are computed from those copies. Create and Open both end with the
// file unlocked, so work on records goes through TPARTITION_Lock, which re-reads the header and
// file size, and ends with TPARTITION_Unlock. Close and Destroy consume the object. Whether the
// indexes match the records is judged from the header's keysOutstanding and from which index files
// exist.
constexpr long M = kStoreModule;
enum Fn : long {
  kOpen = 301, kClose = 302, kGetRegistry = 305, kGetDictionary = 306, kOpenKeyIndex = 308, kCreate = 312,
  kLock = 313, kUnlock = 314, kCreateNext = 315, kGetCount = 317, kCreateKeyIndex = 319, kDestroy = 320,
  kSetDestroy = 321, kRemoveKeyIndexes = 322, kComplete = 324
};

// The dictionary is 36 + 128 x columns bytes and says it holds that many columns.
bool DictFits(const std::vector<unsigned char>& d) {
  // The length is checked first because the column count is read from these very bytes. A negative
  // count is refused before DictSize is asked for a size.
  if (d.size() < tsl::kDictHeaderSize) return false;
  const int32_t columns = tsl::LoadLE32(d.data());
  return columns >= 0 && tsl::DictSize(columns) == d.size();
}

// The header of a partition whose description is known: every size as it was, counts
// and offsets inside the file.
bool HeaderFits(const TPARTITION* p, const PartitionHeader& h, long fileSize) {
  const long snap = SnapshotSize(p->BlockCount());
  const long start = p->DataStart();
  auto inside = [&](int32_t off) { return off >= start && off + snap <= fileSize; };
  return h.dictOffset == TPARTITION_DICT_OFFSET && h.dictSize == long(p->dict.size()) &&
         h.keyFieldOffset == TPARTITION_DICT_OFFSET + h.dictSize &&
         h.keyFieldSize == TKEYFIELDLIST_GetSize(&p->keyFields) && h.count >= 0 &&
         (h.count == 0 ? h.lastSnapshot == -1 : inside(h.lastSnapshot)) &&
         (h.keysOutstanding == -1 || inside(h.keysOutstanding));
}

// Refreshes header and file size from disk while the caller holds a lock on the file. The header
// is decoded into a local and stored only after HeaderFits accepts it, so a failure leaves the
// object's previous values in place. The size kept here is the limit that later offset checks use.
bool ReadHeader(TPARTITION* p, long fn) {
  unsigned char b[TPARTITION_HEADER_SIZE];
  const long size = TFILE_size(p->file.get());
  if (size < 0 || !ReadExactly(p->file.get(), TPARTITION_HEADER_OFFSET, b, sizeof b)) {
    Fail(M, fn, 400, "Could not read %ld bytes from position %ld in partition %s.", TPARTITION_HEADER_SIZE,
         TPARTITION_HEADER_OFFSET, p->fileName);
    return false;
  }
  const PartitionHeader h = DecodePartitionHeader(b);
  if (!HeaderFits(p, h, size)) {
    Fail(M, fn, 410, "Partition file %s has a damaged header (%ld records, last at %ld, file of %ld bytes).",
         p->fileName, long(h.count), long(h.lastSnapshot), size);
    return false;
  }
  p->header = h;
  // The cache is keyed by file offset. A file that only grew still has the same blocks at the same
  // offsets, so the cache survives growth and is dropped only when the file got shorter.
  if (size < p->fileSize) {  // made anew since: what was cached belongs to the old file
    p->sharedBlocks.clear();
    p->sharedBytes = 0;
  }
  p->fileSize = size;
  return true;
}

bool IsMissing(const std::string& name) { return !TFILE_exists(name.c_str()); }

// Removes the index files of every key field (and a rebuild's leftovers); a file that is
// already gone counts as removed.
bool RemoveIndexFiles(TPARTITION* p) {
  bool ok = true;
  // Closes the writer's own index handles before their files are removed; WriterIndex opens them
  // again on demand.
  p->indexes.clear();
  for (int32_t i = 0; i < p->keyFields.count; ++i) {
    const std::string name = TSTORE_MakeKeyIndexName(p->path.c_str(), p->number, &p->keyFields.fields[size_t(i)]);
    for (const std::string& f : {name, name + ".tmp"}) {
      // A file that can't be removed turns the result to false but doesn't end the loop, so the
      // remaining files are still tried.
      if (!IsMissing(f) && TFILE_remove(f.c_str()) != 0) ok = false;
    }
  }
  return ok;
}

// Fills in the names only and touches no file. The file name can come back empty, which CreateFrom
// tests for.
std::unique_ptr<TPARTITION> NewObject(const char* path, long number) {
  auto p = std::make_unique<TPARTITION>();
  p->path = path;
  p->number = number;
  p->fileName = TSTORE_MakePartitionName(path, number);
  return p;
}

// Everything that can be checked in memory is checked before the file is created, so those
// failures leave nothing on disk. From the creation on, each failure path runs undo. The file
// stays locked until its contents and all index files are in place.
TPARTITION* CreateFrom(const char* path, long number, const TSTOREREGISTRY* registry, const TDICT* dict,
                       const TKEYFIELDLIST* keyFields) {
  auto p = NewObject(path, number);
  if (p->fileName.empty()) {
    Fail(M, kCreate, 100, "Could not make partition filename for partition %ld.", number);
    return nullptr;
  }
  p->registry = *registry;
  const int32_t columns = tsl::DictColumnCount(dict);
  if (columns < 0 || tsl::DictBlockCount(dict) < 1) {
    Fail(M, kCreate, 110, "Dictionary given has no data blocks.");
    return nullptr;
  }
  const auto* d = reinterpret_cast<const unsigned char*>(dict);
  // The dictionary is copied, so the object doesn't depend on the caller's memory. Dict() and
  // BlockCount() read this copy and work only from here on.
  p->dict.assign(d, d + tsl::DictSize(columns));
  p->keyFields = *keyFields;
  p->guesses.assign(size_t(p->BlockCount()), 0);
  PartitionHeader& h = p->header;
  h.dictOffset = TPARTITION_DICT_OFFSET;
  h.dictSize = static_cast<int32_t>(p->dict.size());
  // The sections follow each other without gaps. With 2 columns the dictionary takes 36 + 2 x 128
  // = 292 bytes, so the key fields start 292 bytes after dictOffset, and DataStart() is that
  // position plus keyFieldSize. HeaderFits and Open insist on this same arrangement.
  h.keyFieldOffset = h.dictOffset + h.dictSize;
  h.keyFieldSize = static_cast<int32_t>(TKEYFIELDLIST_GetSize(keyFields));
  // Run only for its verdict; size and type are not used. A key field that doesn't suit the
  // dictionary is found here, before any file exists.
  for (int32_t i = 0; i < keyFields->count; ++i) {
    int32_t size, type;
    if (!KeySpec(&keyFields->fields[size_t(i)], p->Dict(), &size, &type, M, kCreate)) {
      Fail(M, kCreate, 120, "Could not create key index %ld for partition %ld with store path %s.", long(i), number,
           path);
      return nullptr;
    }
  }

  p->file.reset(TFILE_create_locked(p->fileName.c_str(), 0, LockTimeout()));
  if (!p->file) {
    Fail(M, kCreate, 200, "Could not create partition file for partition %ld with store path %s.", number, path);
    return nullptr;
  }
  // Takes back a half-made partition: index files first, then the handle is closed, then the file
  // itself is removed. It may be used only once the partition file has been created by this call.
  auto undo = [&] {
    RemoveIndexFiles(p.get());
    p->file.reset();
    TFILE_remove(p->fileName.c_str());
  };
  // The whole area in front of the first record is built in memory and written in one call. Bytes
  // that no section covers stay zero.
  std::vector<unsigned char> image(size_t(p->DataStart()), 0);
  TSTOREREGISTRY_Encode(&p->registry, image.data());
  EncodePartitionHeader(h, image.data() + TPARTITION_HEADER_OFFSET);
  std::memcpy(image.data() + h.dictOffset, p->dict.data(), p->dict.size());
  TKEYFIELDLIST_Write(&p->keyFields, image.data() + h.keyFieldOffset);
  if (TFILE_write_at(p->file.get(), 0, image.data(), image.size()) != 0) {
    Fail(M, kCreate, 300, "Could not write registry to partition %ld with store path %s.", number, path);
    undo();
    return nullptr;
  }
  p->fileSize = static_cast<long>(image.size());
  // If the second index can't be created, undo removes the first one too, since it goes through
  // every key field and skips files that aren't there.
  for (int32_t i = 0; i < keyFields->count; ++i) {
    const std::string name = TSTORE_MakeKeyIndexName(path, number, &p->keyFields.fields[size_t(i)]);
    if (TKEYINDEX_Create(&p->keyFields.fields[size_t(i)], p->Dict(), name.c_str()) != 1) {
      Fail(M, kCreate, 400, "Could not create key index %ld for partition %ld with store path %s.", long(i), number,
           path);
      undo();
      return nullptr;
    }
  }
  // Until this point the creation lock keeps out others who lock the file. A failed unlock counts
  // as a failed creation, and everything made is removed again.
  if (!UnlockCreated(p->file.get(), p->fileName)) {
    undo();
    return nullptr;
  }
  // Ownership passes to the caller, who ends it with TPARTITION_Close or TPARTITION_Destroy.
  return p.release();
}

}  // namespace

long TPARTITION::BlockCount() const { return tsl::DictBlockCount(Dict()); }

TPARTITION* TPARTITION_Create(const char* path, long number, const TSTOREREGISTRY* registry, const TDICT* dict,
                              const TKEYFIELDLIST* keyFields) {
  if (path == nullptr || number < 0 || registry == nullptr || dict == nullptr || keyFields == nullptr ||
      keyFields->count < 1 || keyFields->fields.size() != size_t(keyFields->capacity)) {
    Fail(M, kCreate, 50, "Invalid function arguments. %p, %ld, %p, %p, %p", static_cast<const void*>(path), number,
         static_cast<const void*>(registry), static_cast<const void*>(dict), static_cast<const void*>(keyFields));
    return nullptr;
  }
  return Guard(M, kCreate, static_cast<TPARTITION*>(nullptr),
               [&] { return CreateFrom(path, number, registry, dict, keyFields); });
}

// The new partition takes registry, dictionary and key fields from the current one, read-locked
// meanwhile. The caller must not hold a lock on current, because TPARTITION_Lock refuses an object
// that is already locked.
TPARTITION* TPARTITION_CreateNext(const char* path, long number, TPARTITION* current) {
  if (path == nullptr || number < 0 || current == nullptr) {
    Fail(M, kCreateNext, 50, "Invalid function arguments. %p, %ld, %p", static_cast<const void*>(path), number,
         static_cast<const void*>(current));
    return nullptr;
  }
  if (TPARTITION_Lock(current, 0) != 0) return nullptr;
  TPARTITION* next = TPARTITION_Create(path, number, &current->registry, current->Dict(), &current->keyFields);
  TPARTITION_Unlock(current, 0);
  return next;
}

// Reads the file front to back under a read lock, checking each section's offset and size before
// using it to read the next. The returned object is unlocked and belongs to the caller.
TPARTITION* TPARTITION_Open(const char* path, long number) {
  if (path == nullptr || number < 0) {
    Fail(M, kOpen, 50, "Invalid function arguments. %p, %ld", static_cast<const void*>(path), number);
    return nullptr;
  }
  return Guard(M, kOpen, static_cast<TPARTITION*>(nullptr), [&]() -> TPARTITION* {
    auto p = NewObject(path, number);
    p->file.reset(TFILE_open_for_locking(p->fileName.c_str(), 0, LockTimeout()));
    if (!p->file) {
      Fail(M, kOpen, 100, "Could not open partition file %s for locking.", p->fileName);
      return nullptr;
    }
    if (!LockFile(p->file.get(), false, p->fileName)) {
      Fail(M, kOpen, 200, "Could not read-lock partition file %s.", p->fileName);
      return nullptr;
    }
    // Each failure after the lock was taken has to go through this, so that the lock is given up
    // before the object and its handle are destroyed.
    auto fail = [&]() -> TPARTITION* {
      UnlockFile(p->file.get(), false, p->fileName);
      return nullptr;
    };
    const long size = TFILE_size(p->file.get());
    // One read covers everything in front of the dictionary, that is, both the registry and the
    // header.
    unsigned char head[TPARTITION_DICT_OFFSET];
    if (size < TPARTITION_DICT_OFFSET || !ReadExactly(p->file.get(), 0, head, sizeof head)) {
      Fail(M, kOpen, 300, "Could not read store registry (%ld bytes) from beginning of partition file %s.",
           TSTOREREGISTRY_SIZE, p->fileName);
      return fail();
    }
    TSTOREREGISTRY_Decode(head, &p->registry);
    // Eight bytes are compared, the seven letters and the terminating zero, so an id such as
    // "TSTORE21" doesn't match.
    if (std::memcmp(p->registry.storeId, "TSTORE2", 8) != 0) {
      Fail(M, kOpen, 310, "Partition file %s does not hold a store registry.", p->fileName);
      return fail();
    }
    const PartitionHeader h = DecodePartitionHeader(head + TPARTITION_HEADER_OFFSET);
    // The sum is formed in 64 bits, so a huge dictSize can't wrap around and pass the comparison
    // with the file size.
    if (h.dictOffset != TPARTITION_DICT_OFFSET || h.dictSize < long(tsl::kDictHeaderSize) ||
        int64_t(h.dictOffset) + h.dictSize > size) {
      Fail(M, kOpen, 400, "Could not read dictionary (%ld bytes) from offset %ld in partition file %s.",
           long(h.dictSize), long(h.dictOffset), p->fileName);
      return fail();
    }
    p->dict.resize(size_t(h.dictSize));
    // The order of these tests matters: BlockCount() interprets the dictionary bytes, so they must
    // have been read and accepted by DictFits first.
    if (!ReadExactly(p->file.get(), h.dictOffset, p->dict.data(), p->dict.size()) || !DictFits(p->dict) ||
        p->BlockCount() < 1 || SnapshotSize(p->BlockCount()) > size) {
      Fail(M, kOpen, 410, "Could not read dictionary (%ld bytes) from offset %ld in partition file %s.",
           long(h.dictSize), long(h.dictOffset), p->fileName);
      return fail();
    }
    if (h.keyFieldOffset != h.dictOffset + h.dictSize || h.keyFieldSize < 12 ||
        int64_t(h.keyFieldOffset) + h.keyFieldSize > size) {
      Fail(M, kOpen, 500, "Could not read key fields from partition file %s.", p->fileName);
      return fail();
    }
    std::vector<unsigned char> kfl(static_cast<size_t>(h.keyFieldSize));
    if (!ReadExactly(p->file.get(), h.keyFieldOffset, kfl.data(), kfl.size()) ||
        TKEYFIELDLIST_Read(kfl.data(), long(kfl.size()), &p->keyFields) != 0) {
      Fail(M, kOpen, 510, "Could not read key fields from partition file %s.", p->fileName);
      return fail();
    }
    for (int32_t i = 0; i < p->keyFields.count; ++i) {
      int32_t ks, kt;
      if (!KeySpec(&p->keyFields.fields[size_t(i)], p->Dict(), &ks, &kt, M, kOpen)) {
        Fail(M, kOpen, 520, "Could not read key fields from partition file %s.", p->fileName);
        return fail();
      }
    }
    p->guesses.assign(size_t(p->BlockCount()), 0);
    // The header is read a second time here because HeaderFits needs the dictionary and key
    // fields, which the first decoding served only to locate. This call also sets header and
    // fileSize on the object.
    if (!ReadHeader(p.get(), kOpen)) return fail();
    if (!UnlockFile(p->file.get(), false, p->fileName)) return nullptr;
    return p.release();
  });
}

// The object is gone after this call, whatever it returns for a non-null pointer. A lock still
// held is reported as an error and released, yet the result is 0.
int TPARTITION_Close(TPARTITION* partition) {
  if (partition == nullptr) {
    Fail(M, kClose, 50, "Invalid function argument. %p", static_cast<const void*>(partition));
    return -1;
  }
  // This must come before the unique_ptr takes the pointer: Destroy wraps it in one of its own,
  // and two owners would delete the object twice.
  if (partition->destroyOnClose) return TPARTITION_Destroy(partition);
  std::unique_ptr<TPARTITION> p(partition);
  if (p->readLocked || p->writeLocked) {
    Fail(M, kClose, 100, "File handle on partition %ld was not closed on object destruct.  Fixed.", p->number);
    UnlockFile(p->file.get(), p->writeLocked, p->fileName);
  }
  return 0;
}

// Deletes the object in every case, also when it returns -1. The files are removed under the write
// lock, so nobody else who locks the file is in the middle of reading or writing it.
int TPARTITION_Destroy(TPARTITION* partition) {
  if (partition == nullptr) {
    Fail(M, kDestroy, 50, "Invalid function argument. %p", static_cast<const void*>(partition));
    return -1;
  }
  std::unique_ptr<TPARTITION> p(partition);
  return Guard(M, kDestroy, -1, [&] {
    p->indexes.clear();
    // A write lock the caller already holds is used as it is; otherwise one is taken here. If that
    // fails, no file is touched.
    const bool held = p->writeLocked;
    if (!held && !LockFile(p->file.get(), true, p->fileName)) {
      Fail(M, kDestroy, 100, "Could not write-lock partition file %s.", p->fileName);
      return -1;
    }
    int rc = 0;
    // A failure here only sets the result; the partition file is still removed afterwards. A
    // partition file that is already missing isn't an error.
    if (!RemoveIndexFiles(p.get())) {
      Fail(M, kDestroy, 200, "Could not remove one or more key indices for partition %ld with store path %s.",
           p->number, p->path);
      rc = -1;
    }
    if (!IsMissing(p->fileName) && TFILE_remove(p->fileName.c_str()) != 0) {
      Fail(M, kDestroy, 300, "Could not remove partition file %s.", p->fileName);
      rc = -1;
    }
    UnlockFile(p->file.get(), true, p->fileName);
    p->readLocked = p->writeLocked = false;
    return rc;
  });
}

int TPARTITION_SetDestroyOnClose(TPARTITION* partition, int flag) {
  if (partition == nullptr) {
    Fail(M, kSetDestroy, 50, "Invalid function arguments. %p, %ld", static_cast<const void*>(partition), long(flag));
    return -1;
  }
  partition->destroyOnClose = flag != 0;
  return 0;
}

// The pointer leads into the partition object and is valid only as long as that object.
const TSTOREREGISTRY* TPARTITION_GetRegistry(const TPARTITION* p) {
  if (p == nullptr) Fail(M, kGetRegistry, 50, "Invalid function argument. %p", static_cast<const void*>(p));
  return p != nullptr ? &p->registry : nullptr;
}
const TDICT* TPARTITION_GetDictionary(const TPARTITION* p) {
  if (p == nullptr) Fail(M, kGetDictionary, 50, "Invalid function argument. %p", static_cast<const void*>(p));
  return p != nullptr ? p->Dict() : nullptr;
}
const TKEYFIELDLIST* TPARTITION_GetKeyFieldList(const TPARTITION* p) { return p != nullptr ? &p->keyFields : nullptr; }
// Gives the count from the header as last read or written through this object. Records added by
// others show up after the next TPARTITION_Lock.
long TPARTITION_GetCount(const TPARTITION* p) {
  if (p == nullptr) Fail(M, kGetCount, 50, "Invalid function argument. %p", static_cast<const void*>(p));
  return p != nullptr ? p->header.count : -1;
}
// -1 stands both for a null partition and for one without records.
long TPARTITION_GetLastSnapshot(const TPARTITION* p) { return p != nullptr ? p->header.lastSnapshot : -1; }
long TPARTITION_GetNumber(const TPARTITION* p) { return p != nullptr ? p->number : -1; }
const char* TPARTITION_GetFileName(const TPARTITION* p) { return p != nullptr ? p->fileName.c_str() : nullptr; }

// An object holds one lock at a time: a second call is refused, and a read lock can't be turned
// into a write lock without unlocking first. On failure no lock is left and neither flag is set,
// so TPARTITION_Unlock must not follow.
int TPARTITION_Lock(TPARTITION* partition, int write) {
  if (partition == nullptr || partition->readLocked || partition->writeLocked) {
    Fail(M, kLock, 50, "Invalid function arguments. %p, %ld", static_cast<const void*>(partition), long(write));
    return -1;
  }
  TPARTITION* p = partition;
  // Bytes read ahead are good only for the lock they were read under, as the file may have changed
  // since.
  p->DropAhead();
  if (!LockFile(p->file.get(), write != 0, p->fileName)) {
    Fail(M, kLock, 100, write ? "Could not write-lock partition file %s." : "Could not read-lock partition file %s.",
         p->fileName);
    return -1;
  }
  // Others may have added records while the file was unlocked, so header and size are fetched
  // again under each new lock.
  if (!ReadHeader(p, kLock)) {
    UnlockFile(p->file.get(), write != 0, p->fileName);
    return -1;
  }
  (write ? p->writeLocked : p->readLocked) = true;
  return 0;
}

// The write argument must match the one given to TPARTITION_Lock.
int TPARTITION_Unlock(TPARTITION* partition, int write) {
  if (partition == nullptr || !(write ? partition->writeLocked : partition->readLocked)) {
    Fail(M, kUnlock, 50, "Invalid function arguments. %p, %ld", static_cast<const void*>(partition), long(write));
    return -1;
  }
  (write ? partition->writeLocked : partition->readLocked) = false;
  // The flag is already cleared here, so the object counts as unlocked even when releasing the
  // file lock fails.
  partition->DropAhead();
  if (!UnlockFile(partition->file.get(), write != 0, partition->fileName)) {
    Fail(M, kUnlock, 100,
         write ? "Could not write-unlock partition file %s." : "Could not read-unlock partition file %s.",
         partition->fileName);
    return -1;
  }
  return 0;
}

// Gives the caller a handle of its own to close with TKEYINDEX_Close, apart from those that
// WriterIndex keeps in the object.
TKEYINDEX* TPARTITION_OpenKeyIndex(TPARTITION* p, long keyField) {
  if (p == nullptr || keyField < 0 || keyField >= p->keyFields.count) {
    Fail(M, kOpenKeyIndex, 50, "Invalid function arguments. %p, %ld", static_cast<const void*>(p), keyField);
    return nullptr;
  }
  return Guard(M, kOpenKeyIndex, static_cast<TKEYINDEX*>(nullptr), [&] {
    const TKEYFIELD* f = &p->keyFields.fields[size_t(keyField)];
    const std::string name = TSTORE_MakeKeyIndexName(p->path.c_str(), p->number, f);
    return TKEYINDEX_Open(f, p->Dict(), name.c_str());
  });
}

// Success is 1 and bad arguments give 0, unlike the 0 and -1 of most calls here.
int TPARTITION_CreateKeyIndex(TPARTITION* p, long keyField) {
  if (p == nullptr || keyField < 0 || keyField >= p->keyFields.count) {
    Fail(M, kCreateKeyIndex, 50, "Invalid function arguments. %p, %ld", static_cast<const void*>(p), keyField);
    return 0;
  }
  return Guard(M, kCreateKeyIndex, 0, [&] {
    const TKEYFIELD* f = &p->keyFields.fields[size_t(keyField)];
    const std::string name = TSTORE_MakeKeyIndexName(p->path.c_str(), p->number, f);
    return TKEYINDEX_Create(f, p->Dict(), name.c_str());
  });
}

// The partition file and its header stay untouched. If there are records, NeedsRebuild notices the
// missing files when asked to check them; without records, missing files don't count.
int TPARTITION_RemoveKeyIndexes(TPARTITION* p) {
  if (p == nullptr) {
    Fail(M, kRemoveKeyIndexes, 50, "Invalid function argument. %p", static_cast<const void*>(p));
    return -1;
  }
  return Guard(M, kRemoveKeyIndexes, -1, [&] { return RemoveIndexFiles(p) ? 0 : -1; });
}

// Judges by p->header, so it is meaningful only under a lock. Outstanding keys decide at once,
// without looking at files. With checkFiles false, the file lookups are spared and a missing index
// goes unnoticed.
bool tstore::NeedsRebuild(TPARTITION* p, bool checkFiles) {
  if (p->header.keysOutstanding != -1) return true;
  if (p->header.count == 0 || !checkFiles) return false;
  for (int32_t i = 0; i < p->keyFields.count; ++i) {
    if (IsMissing(TSTORE_MakeKeyIndexName(p->path.c_str(), p->number, &p->keyFields.fields[size_t(i)]))) return true;
  }
  return false;
}

// Returns 1 when complete, 0 when a rebuild is needed and -1 on error.
int TPARTITION_KeyIndexesComplete(TPARTITION* p) {
  if (p == nullptr) {
    Fail(M, kComplete, 50, "Invalid function argument. %p", static_cast<const void*>(p));
    return -1;
  }
  return Guard(M, kComplete, -1, [&] {
    // Works with or without a lock held by the caller; it takes a read lock only when there is
    // none, since a second lock on the same object would be refused.
    const bool lock = !p->readLocked && !p->writeLocked;
    if (lock && TPARTITION_Lock(p, 0) != 0) return -1;
    const bool complete = !NeedsRebuild(p, true);
    if (lock) TPARTITION_Unlock(p, 0);
    return complete ? 1 : 0;
  });
}

// The index stays owned by the partition, so callers must not close it. The pointer ends when
// p->indexes is cleared, as RemoveIndexFiles and a rebuild do. A failed open leaves the slot empty
// and returns null, and the next call tries again.
TKEYINDEX* tstore::WriterIndex(TPARTITION* p, long i) {
  if (p->indexes.size() != size_t(p->keyFields.count)) p->indexes.resize(size_t(p->keyFields.count));
  IndexPtr& slot = p->indexes[size_t(i)];
  if (!slot) slot.reset(TPARTITION_OpenKeyIndex(p, i));
  return slot.get();
}
