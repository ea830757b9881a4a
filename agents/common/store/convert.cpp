// Reading stores of the older format and converting them into the current one.
#include <cstdio>
#include <memory>

#include "old_store.h"
#include "partition_internal.h"
#include "store/tstore.h"
#include "store/tstore_convert.h"
#include "tsl/clock.h"
#include "tsl/result.h"
#include "tsl/strings.h"

using namespace tstore;

namespace {

// Converts a store of the older format in place. TSTORE_Convert hands a checked path to
// Conversion, whose Run renames the old catalog and partition files to names with _old, takes
// definition and dictionary from the current old partition, creates a new store under the original
// path and appends the old records partition by partition. The renames must come before the
// creation, because both stores use the same catalog name. On failure or abort the new store is
// destroyed before the old names are given back. Record offsets and lengths are checked against
// the file size before the records are read.
constexpr long M = kStoreModule;
enum Fn : long { kConvert = 80, kGetHeader = 110, kGetDictionary = 111, kOldReader = 112 };

using FilePtr = std::unique_ptr<TFILE, FileCloser>;

// Null when the file is absent or cannot be opened. Otherwise the returned pointer owns the file,
// so callers can leave at any point without closing it.
FilePtr OpenForReading(const std::string& name) {
  if (!TFILE_exists(name.c_str())) return nullptr;
  return FilePtr(TFILE_open_for_locking(name.c_str(), 0, LockTimeout()));
}

// The stored definition takes 320 bytes: its last number starts at byte 316. Members it does not
// store, such as the key fields, keep their defaults, and Run fills those in before creating the
// new store.
void DecodeDefinition(const unsigned char* b, TSTOREDEF* d) {
  *d = TSTOREDEF{};
  std::memcpy(d->sourceName, b, 64);
  std::memcpy(d->storeName, b + 64, 32);
  std::memcpy(d->collectionName, b + 96, 32);
  d->storeType = tsl::LoadLE32(b, 128);
  std::memcpy(d->path, b + 132, 128);
  std::memcpy(d->refreshInterval, b + 260, 16);
  std::memcpy(d->partitionInterval, b + 276, 16);
  std::memcpy(d->overdueTimeout, b + 292, 16);
  d->partitionsToRetain = tsl::LoadLE32(b, 308);
  d->enabled = tsl::LoadLE32(b, 312);
  d->keepOpen = tsl::LoadLE32(b, 316);
}

// Numbers are decoded one by one as little-endian, so the host's byte order and struct padding do
// not matter. The definition starts at byte 12 and ends at 332, where the reserved words begin.
// False means the file is too short or unreadable; the id is not judged here.
bool ReadHead(TFILE* f, TSTORE_OLDHEADER* h) {
  unsigned char b[TSTORE_OLD_HEAD_SIZE];
  if (!ReadExactly(f, 0, b, sizeof b)) return false;
  h->byteOrder = tsl::LoadLE32(b);
  std::memcpy(h->id, b + 4, 8);
  DecodeDefinition(b + 12, &h->definition);
  for (int i = 0; i < 3; ++i) h->reserved[i] = tsl::LoadLE32(b, 332 + 4 * i);
  h->dictOffset = tsl::LoadLE32(b, 344);
  h->dictSize = tsl::LoadLE32(b, 348);
  h->firstRecord = tsl::LoadLE32(b, 352);
  return true;
}

// The comparison covers 8 bytes, so the NUL after the seven letters must match too.
bool IsOldDataFile(const TSTORE_OLDHEADER& h) {
  return h.byteOrder == 0 && std::memcmp(h.id, "TARNDAT", 8) == 0;
}

// The old catalog: its head and the number of closed-partition entries behind it.
struct OldCatalog {
  int32_t current = 0;
  int32_t total = 0;
  long entries = 0;
};

bool ReadOldCatalog(const std::string& file, OldCatalog* out) {
  FilePtr f = OpenForReading(file);
  if (!f) return false;
  const long size = TFILE_size(f.get());
  unsigned char b[12];
  // The file must be a 12-byte head plus whole 12-byte entries: 36 bytes give two entries, 40
  // bytes are refused.
  if (size < 12 || (size - 12) % 12 != 0 || !ReadExactly(f.get(), 0, b, sizeof b)) return false;
  out->current = tsl::LoadLE32(b);
  out->total = tsl::LoadLE32(b, 4);
  out->entries = (size - 12) / 12;
  // The current partition number bounds the loops in Run, so a damaged catalog cannot make them
  // run beyond 100000 passes.
  return out->current >= 0 && out->current < 100000 && out->total >= 0;
}

// A result of an old data file, read whole and checked against its own length.
tstore::ResultPtr ReadOldRecord(TFILE* data, long dataSize, long firstRecord, long offset, long* why) {
  unsigned char word[4];
  // The bounds are tested before the read, so the four bytes of the length word are known to lie
  // inside the file and behind its header.
  if (offset < firstRecord || offset + 4 > dataSize || !ReadExactly(data, offset, word, 4)) {
    *why = 1;
    return nullptr;
  }
  const long length = tsl::LoadLE32(word);
  // What remains after the length word limits the record: at offset 400 of a 1000-byte file it may
  // have 596 bytes. A negative length fails the first test.
  if (length < long(tsl::kResultHeaderSize) || length > dataSize - offset - 4) {
    *why = 2;
    return nullptr;
  }
  // A record shorter than an empty result is padded with zeros to that size.
  std::vector<unsigned char> bytes(size_t(std::max<long>(length, long(tsl::kEmptyResultSize))), 0);
  if (!ReadExactly(data, offset + 4, bytes.data(), size_t(length))) {
    *why = 3;
    return nullptr;
  }
  const int32_t blocks = tsl::LoadLE32(bytes.data());
  int64_t at = tsl::kResultHeaderSize;
  // Walks the block headers to prove that the blocks fit the record. A pass advances by at least
  // one block header, so an absurd block count soon fails the length test. A negative count skips
  // the loop and is refused after it.
  for (int32_t i = 0; blocks >= 0 && i < blocks; ++i) {
    if (at + int64_t(tsl::kBlockHeaderSize) > length) {
      *why = 4;
      return nullptr;
    }
    const int32_t rows = tsl::LoadLE32(bytes.data(), at + 4), len = tsl::LoadLE32(bytes.data(), at + 8);
    // The product is taken in 64 bits; two large 32-bit numbers could otherwise wrap around and
    // pass the test.
    if (rows < 0 || len < 0 || at + int64_t(tsl::kBlockHeaderSize) + int64_t(rows) * len > length) {
      *why = 5;
      return nullptr;
    }
    at += int64_t(tsl::kBlockHeaderSize) + int64_t(rows) * len;
  }
  if (blocks < 0) {
    *why = 6;
    return nullptr;
  }
  // The in-memory result in the byte order of this host.
  auto* r = static_cast<TRESULT*>(std::malloc(bytes.size()));
  if (r == nullptr) {
    *why = 7;
    return nullptr;
  }
  // Copies the record whole, then rewrites its header numbers in host order. The row bytes stay as
  // they were stored.
  std::memcpy(r, bytes.data(), bytes.size());
  tsl::Store32(r, 0, blocks);
  tsl::Store32(r, 4, tsl::LoadLE32(bytes.data(), 4));
  at = tsl::kResultHeaderSize;
  for (int32_t i = 0; i < blocks; ++i) {
    auto* b = reinterpret_cast<unsigned char*>(r) + at;
    for (int w = 0; w < 5; ++w) tsl::Store32(b, size_t(4 * w), tsl::LoadLE32(bytes.data(), at + 4 * w));
    // The step is computed from the untouched little-endian bytes, not from the block header just
    // rewritten. The first walk has already shown that it stays within the record.
    at += int64_t(tsl::kBlockHeaderSize) + int64_t(tsl::LoadLE32(bytes.data(), at + 4)) * tsl::LoadLE32(bytes.data(), at + 8);
  }
  return tstore::ResultPtr(r);
}

// A conversion in progress: the files moved aside, the new store, the caller's record.
class Conversion {
 public:
  Conversion(std::string path, TSTORE_DELAYCALLBACK* progress)
      : path_(std::move(path)), old_(path_ + "_old"), progress_(progress) {}

  // Returns 0 or -1. After success the old files remain under their _old names; nothing here
  // deletes them.
  int Run() {
    lastReport_ = TSL_ClockNow();  // reports count from the start of the conversion
    Call(progress_ ? progress_->start : nullptr, -100);
    Call(progress_ ? progress_->status : nullptr, -1);
    OldCatalog cat;
    if (!Move(TSTORE_MakeCatalogName(path_.c_str()), TSTORE_MakeCatalogName(old_.c_str()))) return Failed();
    if (!ReadOldCatalog(TSTORE_MakeCatalogName(old_.c_str()), &cat)) return OpenFailed();
    for (long i = 0; i <= cat.current; ++i) {
      for (const char* suffix : {".dat", ".idx"}) {
        const std::string from = OldPartitionName(path_, i, suffix);
        // Gaps in the numbering are allowed, so missing files are passed over. A file that exists
        // but cannot be renamed ends the conversion.
        if (TFILE_exists(from.c_str()) && !Move(from, OldPartitionName(old_, i, suffix))) return Failed();
      }
    }
    const std::string current = OldPartitionName(old_, cat.current, ".dat");
    TSTORE_OLDHEADER head{};
    std::vector<unsigned char> dict;
    if (TSTORE_OLDSTD_GetHeader(current.c_str(), &head) != 0 || !IsOldDataFile(head) ||
        TSTORE_OLDSTD_GetDictionary(current.c_str(), &dict) != 0)
      return OpenFailed();
    // A block count below one is raised to one before the dictionary is given to the new store.
    if (tsl::DictBlockCount(reinterpret_cast<TDICT*>(dict.data())) < 1) tsl::Store32(dict.data(), 12, 1);

    TSTOREDEF def = head.definition;
    std::memset(def.path, 0, sizeof def.path);
    // Copies at most one byte less than the field holds; with the clearing before it, the path
    // stays terminated.
    std::memcpy(def.path, path_.data(), std::min(path_.size(), sizeof def.path - 1));
    def.storeType = TSTORE_TYPE_STANDARD;
    TKEYFIELD time{TKEYFIELD_TIME, 0, 1, 1};
    // Points at a local of this method, which outlives the call that creates the store.
    def.keyFields = &time;
    def.keyFieldCount = 1;
    store_ = TSTORE_Create(&def, reinterpret_cast<TDICT*>(dict.data()));
    if (store_ == nullptr) {
      Fail(M, kConvert, 400, "Error opening new store %s.", path_);
      return Failed();
    }
    // Goes from the lowest partition up to and including the current one, so records are appended
    // in their old partition order.
    for (long i = 0; i <= cat.current; ++i) {
      const int rc = CopyPartition(i, cat.total);
      if (rc != 0) return rc == -2 ? Aborted() : Failed();
    }
    // A shortfall is reported but does not undo the conversion: with 480 of 500 records written,
    // message 600 is raised and the result is still 0.
    if (written_ < cat.total)
      Fail(M, kConvert, 600, "May not have converted all records.  Converted %ld, but catalog of old TSTORE says there were %ld records.",
           written_, long(cat.total));
    TSTORE_Close(store_);
    store_ = nullptr;
    Call(progress_ ? progress_->status : nullptr, -2);
    return 0;
  }

 private:
  // A report interval of zero or less silences all callbacks, not just the periodic ones. The 0
  // returned then never counts as an abort.
  int Call(int (*fn)(TSTORE_DELAYCALLBACK*, long), long code) {
    return progress_ != nullptr && progress_->reportInterval > 0 && fn != nullptr ? fn(progress_, code) : 0;
  }

  bool Move(const std::string& from, const std::string& to) {
    if (TFILE_rename(from.c_str(), to.c_str()) != 0) {
      Fail(M, kConvert, 200, "Error renaming old store %s to %s.", from, to);
      return false;
    }
    // Recorded only after the rename succeeded, so MoveBack touches nothing that was not moved.
    moved_.emplace_back(from, to);
    return true;
  }

  // Gives the old files their names back; false when one could not be.
  bool MoveBack() {
    bool ok = true;
    // Undoes the renames newest first and goes on after an error, so one stuck file does not keep
    // the others from returning.
    for (auto it = moved_.rbegin(); it != moved_.rend(); ++it) {
      if (TFILE_rename(it->second.c_str(), it->first.c_str()) != 0) {
        Fail(M, kConvert, 800, "Error renaming old store from %s back to %s.", it->second, it->first);
        ok = false;
      }
    }
    moved_.clear();
    return ok;
  }

  // Must run before MoveBack: the new store's catalog occupies the name the old catalog returns
  // to. Does nothing when no new store was created.
  void DropNewStore() {
    if (store_ != nullptr) {
      TSTORE_Close(store_);
      store_ = nullptr;
      TSTORE_Destroy(TSTORE_TYPE_STANDARD, path_.c_str());
    }
  }

  int OpenFailed() {
    std::printf("Error opening old store %s\n", old_.c_str());
    Fail(M, kConvert, 300, "Error opening old store %s.", old_);
    return Failed();
  }

  // Common exit for errors. The status callback gets -4 for the failure and then -2, the code that
  // also ends a successful run.
  int Failed() {
    DropNewStore();
    MoveBack();
    Call(progress_ ? progress_->status : nullptr, -4);
    Call(progress_ ? progress_->status : nullptr, -2);
    return -1;
  }

  // Differs from Failed in sending -4 only when an old file could not get its name back.
  int Aborted() {
    Fail(M, kConvert, 700, "Conversion of TSTORE %s from old to new format aborted.  Old files left unconverted.", path_);
    DropNewStore();
    if (!MoveBack()) Call(progress_ ? progress_->status : nullptr, -4);
    Call(progress_ ? progress_->status : nullptr, -2);
    return -1;
  }

  // Copies every record of old partition i: 0, -1 on failure, -2 when the caller aborted.
  int CopyPartition(long i, long total) {
    FilePtr data = OpenForReading(OldPartitionName(old_, i, ".dat"));
    FilePtr index = OpenForReading(OldPartitionName(old_, i, ".idx"));
    if (!data && !index) return 0;  // a partition that no longer exists
    if (!data || !index) {
      Fail(M, kConvert, 500, "Old partition %ld of store %s lacks its data or its index file.", i, old_);
      return -1;
    }
    TSTORE_OLDHEADER head{};
    const long dataSize = TFILE_size(data.get()), indexSize = TFILE_size(index.get());
    unsigned char ih[12];
    if (!ReadHead(data.get(), &head) || !IsOldDataFile(head) || !ReadExactly(index.get(), 0, ih, sizeof ih)) {
      Fail(M, kConvert, 510, "Old partition %ld of store %s is damaged.", i, old_);
      return -1;
    }
    const long count = tsl::LoadLE32(ih, 8);
    // The index is a 12-byte head followed by 12-byte entries, so a count of 3 needs at least 48
    // bytes.
    if (count < 0 || 12 + 12 * int64_t(count) > indexSize || head.firstRecord < TSTORE_OLD_HEAD_SIZE ||
        head.firstRecord > dataSize) {
      Fail(M, kConvert, 520, "Old index of partition %ld of store %s counts %ld records in %ld bytes.", i, old_, count,
           indexSize);
      return -1;
    }
    for (long k = 0; k < count; ++k) {
      unsigned char e[12];
      if (!ReadExactly(index.get(), 12 + 12 * k, e, sizeof e)) return -1;
      long why = 0;
      // The entry's second number is the record's offset in the data file; records are therefore
      // copied in index order.
      tstore::ResultPtr r = ReadOldRecord(data.get(), dataSize, head.firstRecord, tsl::LoadLE32(e, 4), &why);
      if (!r) {
        Fail(M, kConvert, 530, "Record %ld of old partition %ld of store %s does not fit its file (%ld).", k, i, old_,
             why);
        return -1;
      }
      if (TSTORE_WriteResult(store_, r.get()) != 0) {
        Fail(M, kConvert, 540, "Error in new store write result #%ld.", written_);
        return -1;
      }
      ++written_;
      const int64_t now = TSL_ClockNow();
      if (progress_ != nullptr && progress_->reportInterval > 0 && now - lastReport_ >= progress_->reportInterval) {
        lastReport_ = now;
        // With 100 of 400 records written this gives 25. The cap covers a catalog that counts
        // fewer records than the partitions hold, and a total of zero reports 100 instead of
        // dividing by it.
        const long percent = total > 0 ? long(std::min<int64_t>(100, int64_t(written_) * 100 / total)) : 100;
        // The callback stops the conversion by returning -2; other values are ignored.
        if (Call(progress_->progress, percent) == -2) return -2;
      }
    }
    return 0;
  }

  std::string path_, old_;
  TSTORE_DELAYCALLBACK* progress_;
  TSTORE* store_ = nullptr;
  std::vector<std::pair<std::string, std::string>> moved_;
  long written_ = 0;
  int64_t lastReport_ = 0;
};

}  // namespace

std::string tstore::OldPartitionName(const std::string& path, long number, const char* suffix) {
  char n[24];
  // Pads to three digits without cutting longer numbers: 7 becomes _007 and 1234 becomes _1234.
  std::snprintf(n, sizeof n, "_%03ld", number);
  return path + n + suffix;
}

// Needs a well-formed old catalog and the id of its current data file. It reads just the first 12
// bytes of that file and renames nothing.
bool tstore::LooksLikeOldStore(const std::string& path) {
  OldCatalog cat;
  if (!ReadOldCatalog(TSTORE_MakeCatalogName(path.c_str()), &cat)) return false;
  FilePtr f = OpenForReading(OldPartitionName(path, cat.current, ".dat"));
  TSTORE_OLDHEADER h{};
  unsigned char b[12];
  if (!f || !ReadExactly(f.get(), 0, b, sizeof b)) return false;
  h.byteOrder = tsl::LoadLE32(b);
  std::memcpy(h.id, b + 4, 8);
  return IsOldDataFile(h);
}

int TSTORE_OLDSTD_GetHeader(const char* dataFile, TSTORE_OLDHEADER* out) {
  if (dataFile == nullptr || out == nullptr) {
    Fail(M, kGetHeader, 50, "Invalid function arguments. %p, %p", static_cast<const void*>(dataFile),
         static_cast<const void*>(out));
    return -1;
  }
  FilePtr f = OpenForReading(dataFile);
  if (!f) {
    Fail(M, kGetHeader, 100, "TSTORE_OLDSTD_GetHeader: unable to open Data file %s!", dataFile);
    return -1;
  }
  // Success means only that the header could be read; the caller checks the id, as Run does.
  if (!ReadHead(f.get(), out)) {
    Fail(M, kGetHeader, 200, "TSTORE_OLDSTD_GetHeader: fread failure!");
    return -1;
  }
  return 0;
}

int TSTORE_OLDSTD_GetDictionary(const char* dataFile, std::vector<unsigned char>* out) {
  if (dataFile == nullptr || out == nullptr) {
    Fail(M, kGetDictionary, 50, "Invalid function arguments. %p, %p", static_cast<const void*>(dataFile),
         static_cast<const void*>(out));
    return -1;
  }
  return Guard(M, kGetDictionary, -1, [&] {
    FilePtr f = OpenForReading(dataFile);
    if (!f) {
      Fail(M, kGetDictionary, 100, "TSTORE_OLDSTD_GetDictionary: unable to open Data file %s!", dataFile);
      return -1;
    }
    TSTORE_OLDHEADER h{};
    const long size = TFILE_size(f.get());
    // The dictionary must lie behind the header and end within the file. Offset and size are added
    // in 64 bits so that the sum cannot wrap.
    if (!ReadHead(f.get(), &h) || h.dictOffset < TSTORE_OLD_HEAD_SIZE || h.dictSize < long(tsl::kDictHeaderSize) ||
        int64_t(h.dictOffset) + h.dictSize > size) {
      Fail(M, kGetDictionary, 200, "TSTORE_OLDSTD_GetDictionary: fread failure!");
      return -1;
    }
    out->assign(size_t(h.dictSize), 0);
    // The size computed from the dictionary's first number must equal the size in the header. A
    // negative number is raised to 0 for that computation and then refused by the last test. On
    // this failure the output vector has already been overwritten.
    if (!ReadExactly(f.get(), h.dictOffset, out->data(), out->size()) ||
        tsl::DictSize(std::max<int32_t>(tsl::LoadLE32(out->data()), 0)) != out->size() || tsl::LoadLE32(out->data()) < 0) {
      Fail(M, kGetDictionary, 300, "TSTORE_OLDSTD_GetDictionary: the dictionary of %s does not fit its size.",
           dataFile);
      return -1;
    }
    return 0;
  });
}

int TSTORE_Convert(const char* path, const TSTORE_DELAYCALLBACK* progress) {
  if (path == nullptr) {
    Fail(M, kConvert, 50, "Null path on store conversion.");
    return -1;
  }
  const size_t length = strlen(path);
  // Accepts up to 127 characters, which with the NUL fill 128 bytes.
  if (length >= 128) {
    Fail(M, kConvert, 60, "Path is %u characters long, which overflows function buffer; path=%s",
         static_cast<unsigned>(length), path);
    return -1;
  }
  return Guard(M, kConvert, -1, [&] {
    // Slashes are converted in place, so this works on a copy that includes the terminating NUL.
    std::vector<char> p(path, path + length + 1);
    TSL_ConvertPathSlashes(p.data(), long(p.size()));
    TSTORE_DELAYCALLBACK record{};
    // The callbacks receive this copy, so changes they make to the record do not reach the
    // caller's own.
    if (progress != nullptr) record = *progress;
    Conversion c(p.data(), progress != nullptr ? &record : nullptr);
    return c.Run();
  });
}
