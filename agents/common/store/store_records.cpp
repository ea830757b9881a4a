// The small records of the store files: names, registry, key field list, snapshots, raw
// data blocks and the partition header.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "partition_internal.h"
#include "tsl/result.h"

using namespace tstore;

namespace {

constexpr long M = kStoreModule;
// Function numbers for the status locations. The snapshot functions count on from kSnapshot, so
// TSNAPSHOT_Dup reports as 601 + 2 = 603.
enum Fn : long {
  kKflWrite = 60, kKflRead = 61, kKflCreate = 62, kWriteRaw = 67, kReadRaw = 83, kMakeRegistry = 90,
  kCatalogName = 93, kPartitionName = 94, kKeyIndexName = 95, kBlockToRaw = 96, kRawToBlock = 97,
  kSnapshot = 601
};

// Bytes before the rows of a stored block: 8 that stay zero, then id, row count, row length,
// seconds and milliseconds at 8, 12, 16, 20 and 24.
constexpr long kRawHeader = 28;

// The stored size of a block of rows x length bytes of rows, or -1.
int64_t RawSizeOf(int32_t rows, int32_t length) {
  if (rows < 0 || length < 0) return -1;
  // Multiplied in 64 bits, since two valid 32-bit values can overflow: 100000 rows of 30000 bytes
  // make 3000000000.
  const int64_t data = int64_t(rows) * int64_t(length);
  // Small blocks are padded to the minimum, so a reader may fetch that many bytes before it knows
  // the real size.
  return std::max<int64_t>(kRawHeader + data, TSTORE_RAW_BLOCK_MIN);
}

}  // namespace

void tstore::ResultFree::operator()(TRESULT* r) const {
  if (r != nullptr) TRESULT_destroy(r);
}

// ---- Names ----

std::string TSTORE_MakeCatalogName(const char* path) {
  // The name functions report failure as an empty string, which callers have to test for before
  // opening a file.
  if (path == nullptr) {
    Fail(M, kCatalogName, 50, "Invalid function arguments. %p", static_cast<const void*>(path));
    return {};
  }
  return std::string(path) + ".cat";
}

std::string TSTORE_MakePartitionName(const char* path, long number) {
  if (path == nullptr || number < 0) {
    Fail(M, kPartitionName, 50, "Invalid function arguments. %p, %ld", static_cast<const void*>(path), number);
    return {};
  }
  char suffix[32];
  // At least three digits: partition 7 gives "_007.dat" and partition 1234 gives "_1234.dat".
  std::snprintf(suffix, sizeof suffix, number < 1000 ? "_%03ld.dat" : "_%04ld.dat", number);
  return std::string(path) + suffix;
}

std::string TSTORE_MakeKeyIndexName(const char* path, long number, const TKEYFIELD* field) {
  if (path == nullptr || number < 0 || field == nullptr ||
      (field->kind != TKEYFIELD_COLUMN && field->kind != TKEYFIELD_TIME)) {
    Fail(M, kKeyIndexName, 50, "Invalid function arguments. %p, %ld, %p", static_cast<const void*>(path), number,
         static_cast<const void*>(field));
    return {};
  }
  char suffix[48];
  // A time key is marked by T, a column key by its column number in upper-case hexadecimal: for
  // partition 7 that is "_007_T.ndx", and for column 26 "_007_1A.ndx".
  if (field->kind == TKEYFIELD_TIME) {
    std::snprintf(suffix, sizeof suffix, number < 1000 ? "_%03ld_T.ndx" : "_%04ld_T.ndx", number);
  } else {
    std::snprintf(suffix, sizeof suffix, number < 1000 ? "_%03ld_%X.ndx" : "_%04ld_%X.ndx", number,
                  static_cast<unsigned>(field->column));
  }
  return std::string(path) + suffix;
}

// ---- Registry ----

int TSTORE_MakeRegistry(const TSTOREDEF* def, TSTOREREGISTRY* out) {
  if (def == nullptr || out == nullptr) {
    Fail(M, kMakeRegistry, 50, "Invalid function arguments. %p, %p", static_cast<const void*>(def),
         static_cast<const void*>(out));
    return -1;
  }
  *out = TSTOREREGISTRY{};
  // Seven letters and the closing NUL fill the 8 bytes that the encoder copies.
  std::memcpy(out->storeId, "TSTORE2", 8);
  // A null second argument only asks for the current locale and changes nothing.
  const char* locale = std::setlocale(LC_ALL, nullptr);
  std::snprintf(out->locale, sizeof out->locale, "%s", locale != nullptr ? locale : "C");
  out->storeType = TSTORE_TYPE_STANDARD;
  out->one = 1;
  // Reads no further than the source field and writes no further than the target, so a text that
  // fills its field without a NUL is handled; the rest of the target is zeroed.
  auto copy = [](char* to, size_t toWidth, const char* from, size_t fromWidth) {
    std::memset(to, 0, toWidth);
    std::memcpy(to, from, strnlen(from, std::min(toWidth, fromWidth)));
  };
  copy(out->sourceName, sizeof out->sourceName, def->sourceName, sizeof def->sourceName);
  copy(out->storeName, sizeof out->storeName, def->storeName, sizeof def->storeName);
  copy(out->collectionName, sizeof out->collectionName, def->collectionName, sizeof def->collectionName);
  copy(out->refreshInterval, sizeof out->refreshInterval, def->refreshInterval, sizeof def->refreshInterval);
  copy(out->partitionInterval, sizeof out->partitionInterval, def->partitionInterval, sizeof def->partitionInterval);
  copy(out->overdueTimeout, sizeof out->overdueTimeout, def->overdueTimeout, sizeof def->overdueTimeout);
  out->partitionsToRetain = def->partitionsToRetain;
  out->enabled = def->enabled;
  out->keepOpen = def->keepOpen;
  out->spare[0] = def->spare[0];
  out->spare[1] = def->spare[1];
  return 0;
}

// Writes each field at a fixed offset, so the stored form does not depend on how the compiler lays
// out the struct. TSTOREREGISTRY_Decode must use the same offsets.
void TSTOREREGISTRY_Encode(const TSTOREREGISTRY* r, unsigned char* b) {
  std::memset(b, 0, TSTOREREGISTRY_SIZE);
  tsl::StoreLE32(b, 0, r->byteOrder);
  std::memcpy(b + 4, r->storeId, 8);
  // Only 31 of the 32 bytes are given to the text. Byte 43 keeps the zero from the memset, so the
  // stored locale is always terminated.
  PutText(b + 12, 31, r->locale);
  tsl::StoreLE32(b, 44, r->storeType);
  tsl::StoreLE32(b, 48, r->one);
  // The text fields are copied at full width, padding included; their ends follow from the widths,
  // as in 52 + 64 = 116.
  std::memcpy(b + 52, r->sourceName, 64);
  std::memcpy(b + 116, r->storeName, 32);
  std::memcpy(b + 148, r->collectionName, 32);
  std::memcpy(b + 180, r->refreshInterval, 64);
  std::memcpy(b + 244, r->partitionInterval, 64);
  std::memcpy(b + 308, r->overdueTimeout, 64);
  tsl::StoreLE32(b, 372, r->partitionsToRetain);
  tsl::StoreLE32(b, 376, r->enabled);
  tsl::StoreLE32(b, 380, r->keepOpen);
  tsl::StoreLE32(b, 384, r->spare[0]);
  tsl::StoreLE32(b, 388, r->spare[1]);
}

// Takes the bytes as they are: identifier, type and byte order are not compared with anything,
// which is left to the caller. The last field ends at byte 392.
void TSTOREREGISTRY_Decode(const unsigned char* b, TSTOREREGISTRY* r) {
  *r = TSTOREREGISTRY{};
  r->byteOrder = tsl::LoadLE32(b);
  std::memcpy(r->storeId, b + 4, 8);
  std::memcpy(r->locale, b + 12, 32);
  r->storeType = tsl::LoadLE32(b, 44);
  r->one = tsl::LoadLE32(b, 48);
  std::memcpy(r->sourceName, b + 52, 64);
  std::memcpy(r->storeName, b + 116, 32);
  std::memcpy(r->collectionName, b + 148, 32);
  std::memcpy(r->refreshInterval, b + 180, 64);
  std::memcpy(r->partitionInterval, b + 244, 64);
  std::memcpy(r->overdueTimeout, b + 308, 64);
  r->partitionsToRetain = tsl::LoadLE32(b, 372);
  r->enabled = tsl::LoadLE32(b, 376);
  r->keepOpen = tsl::LoadLE32(b, 380);
  r->spare[0] = tsl::LoadLE32(b, 384);
  r->spare[1] = tsl::LoadLE32(b, 388);
}

// ---- Key field list ----

int TKEYFIELDLIST_Create(const TKEYFIELD* fields, long count, TKEYFIELDLIST* out) {
  // Limiting the count keeps the doubled capacity below far within 32 bits.
  if (fields == nullptr || out == nullptr || count < 1 || count > 65536) {
    Fail(M, kKflCreate, 50, "Invalid function arguments. %p, %ld, %p", static_cast<const void*>(fields), count,
         static_cast<const void*>(out));
    return -1;
  }
  // Every kind is checked before out is touched, so a refused list leaves it unchanged.
  for (long i = 0; i < count; ++i) {
    if (fields[i].kind != TKEYFIELD_COLUMN && fields[i].kind != TKEYFIELD_TIME) {
      Fail(M, kKflCreate, 100, "Invalid key type %ld for key field %ld.", long(fields[i].kind), i);
      return -1;
    }
  }
  return Guard(M, kKflCreate, -1, [&] {
    out->count = static_cast<int32_t>(count);
    // Room is kept for more fields: 3 fields get a capacity of 16, 10 fields get 20. The spare
    // entries hold default values and are stored too.
    out->capacity = count < 8 ? 16 : static_cast<int32_t>(2 * count);
    out->reserved = 0;
    out->fields.assign(size_t(out->capacity), TKEYFIELD{});
    std::copy(fields, fields + count, out->fields.begin());
    return 0;
  });
}

long TKEYFIELDLIST_GetSize(const TKEYFIELDLIST* list) {
  // A 12-byte head and 16 bytes for each slot, used or not: a capacity of 16 takes 268 bytes.
  return list != nullptr ? 12 + 16 * long(list->capacity) : -1;
}

// The buffer must have room for TKEYFIELDLIST_GetSize bytes. That size follows from capacity while
// the loop follows fields, hence the test that the two agree.
int TKEYFIELDLIST_Write(const TKEYFIELDLIST* list, unsigned char* b) {
  if (list == nullptr || b == nullptr || list->fields.size() != size_t(list->capacity)) {
    Fail(M, kKflWrite, 50, "Invalid function arguments. %p, %p", static_cast<const void*>(list),
         static_cast<const void*>(b));
    return -1;
  }
  tsl::StoreLE32(b, 0, list->count);
  tsl::StoreLE32(b, 4, list->capacity);
  tsl::StoreLE32(b, 8, list->reserved);
  for (size_t i = 0; i < list->fields.size(); ++i) {
    unsigned char* e = b + 12 + 16 * i;
    tsl::StoreLE32(e, 0, list->fields[i].kind);
    tsl::StoreLE32(e, 4, list->fields[i].column);
    tsl::StoreLE32(e, 8, list->fields[i].value1);
    tsl::StoreLE32(e, 12, list->fields[i].value2);
  }
  return 0;
}

int TKEYFIELDLIST_Read(const unsigned char* b, long size, TKEYFIELDLIST* out) {
  if (b == nullptr || out == nullptr || size < 12) {
    Fail(M, kKflRead, 50, "Invalid function arguments. %p, %ld, %p", static_cast<const void*>(b), size,
         static_cast<const void*>(out));
    return -1;
  }
  const int32_t count = tsl::LoadLE32(b), capacity = tsl::LoadLE32(b, 4);
  // The size has to match the capacity exactly, which also bounds the loop below: 268 bytes are
  // accepted only with a capacity of 16. The 64-bit sum keeps a huge stored capacity from wrapping
  // into a match.
  if (count < 1 || capacity < count || int64_t(12) + 16 * int64_t(capacity) != size) {
    Fail(M, kKflRead, 100, "Key field list of %ld bytes holds %ld of %ld fields.", size, long(count), long(capacity));
    return -1;
  }
  return Guard(M, kKflRead, -1, [&] {
    out->count = count;
    out->capacity = capacity;
    out->reserved = tsl::LoadLE32(b, 8);
    out->fields.resize(size_t(capacity));
    // The spare slots are read as well, so writing the list again gives the same bytes.
    for (int32_t i = 0; i < capacity; ++i) {
      const unsigned char* e = b + 12 + 16 * size_t(i);
      out->fields[size_t(i)] = TKEYFIELD{tsl::LoadLE32(e), tsl::LoadLE32(e, 4), tsl::LoadLE32(e, 8), tsl::LoadLE32(e, 12)};
    }
    // Only the used fields need a valid kind. By now out is already filled, so its content must
    // not be used after a -1.
    for (int32_t i = 0; i < count; ++i) {
      const int32_t kind = out->fields[size_t(i)].kind;
      if (kind != TKEYFIELD_COLUMN && kind != TKEYFIELD_TIME) {
        Fail(M, kKflRead, 200, "Invalid key type %ld for key field %ld.", long(kind), long(i));
        return -1;
      }
    }
    return 0;
  });
}

// ---- Snapshots ----

long tstore::SnapshotSize(long blockCount) { return 16 + 4 * blockCount; }

// Appends to out instead of replacing it, which lets the writer put several records into one
// buffer.
void tstore::EncodeSnapshot(const TSNAPSHOT& s, std::vector<unsigned char>* out) {
  const size_t at = out->size();
  out->resize(at + size_t(SnapshotSize(long(s.offsets.size()))));
  // Taken after the resize, which may move the buffer.
  unsigned char* b = out->data() + at;
  tsl::StoreLE32(b, 0, s.reserved);
  tsl::StoreLE32(b, 4, s.previous);
  // The block count is stored with the offsets so that a reader can compare it with its dictionary
  // before using them.
  tsl::StoreLE32(b, 8, static_cast<int32_t>(s.offsets.size()));
  tsl::StoreLE32(b, 12, s.collectTime);
  for (size_t i = 0; i < s.offsets.size(); ++i) tsl::StoreLE32(b, 16 + 4 * i, s.offsets[i]);
}

// The caller owns the snapshot and frees it with TSNAPSHOT_Destroy. All offsets start at 0.
TSNAPSHOT* TSNAPSHOT_Create(long blockCount) {
  if (blockCount <= 0) {
    Fail(M, kSnapshot, 100, "Cannot create a snapshot for a dictionary with no datablocks.");
    return nullptr;
  }
  return Guard(M, kSnapshot, static_cast<TSNAPSHOT*>(nullptr), [&] {
    auto s = std::make_unique<TSNAPSHOT>();
    s->offsets.assign(size_t(blockCount), 0);
    return s.release();
  });
}

void TSNAPSHOT_Destroy(TSNAPSHOT* s) { std::unique_ptr<TSNAPSHOT> gone(s); }

TSNAPSHOT* TSNAPSHOT_Dup(const TSNAPSHOT* s) {
  if (s == nullptr) {
    Fail(M, kSnapshot + 2, 50, "Invalid function argument. %p", static_cast<const void*>(s));
    return nullptr;
  }
  // The offsets are held in a vector, so the copy has its own and either snapshot can be changed
  // or freed alone.
  return Guard(M, kSnapshot + 2, static_cast<TSNAPSHOT*>(nullptr), [&] { return new TSNAPSHOT(*s); });
}

int TSNAPSHOT_SetPrevious(TSNAPSHOT* s, long offset) {
  if (s == nullptr) return -1;
  // Offsets are stored in 32 bits; the caller keeps them within kMaxFilePosition, as nothing is
  // checked here.
  s->previous = static_cast<int32_t>(offset);
  return 0;
}

int TSNAPSHOT_SetCollectTime(TSNAPSHOT* s, long time) {
  if (s == nullptr) return -1;
  s->collectTime = static_cast<int32_t>(time);
  return 0;
}

int TSNAPSHOT_SetBlockOffset(TSNAPSHOT* s, long block, long offset) {
  if (s == nullptr) return -1;
  // Testing for a negative block first matters, since the cast to size_t would turn it into a huge
  // number.
  if (block < 0 || size_t(block) >= s->offsets.size()) {
    Fail(M, kSnapshot + 5, 100, "Tried setting %uth block of snapshot, when there are only %u blocks.",
         static_cast<unsigned>(block), static_cast<unsigned>(s->offsets.size()));
    return -1;
  }
  s->offsets[size_t(block)] = static_cast<int32_t>(offset);
  return 0;
}

long TSNAPSHOT_GetSize(const TSNAPSHOT* s) { return s != nullptr ? SnapshotSize(long(s->offsets.size())) : -1; }
long TSNAPSHOT_GetBlockCount(const TSNAPSHOT* s) { return s != nullptr ? long(s->offsets.size()) : -1; }
// A null snapshot gives -1 without a status, which looks the same as a stored value of -1.
long TSNAPSHOT_GetPrevious(const TSNAPSHOT* s) { return s != nullptr ? s->previous : -1; }
long TSNAPSHOT_GetCollectTime(const TSNAPSHOT* s) { return s != nullptr ? s->collectTime : -1; }

long TSNAPSHOT_GetBlockOffset(const TSNAPSHOT* s, long block) {
  if (s == nullptr) return -1;
  if (block < 0 || size_t(block) >= s->offsets.size()) {
    Fail(M, kSnapshot + 11, 100, "Tried getting %uth block of snapshot, when there are only %u blocks.",
         static_cast<unsigned>(block), static_cast<unsigned>(s->offsets.size()));
    return -1;
  }
  return s->offsets[size_t(block)];
}

// ---- Raw data blocks ----

long TSTORE_RawBlockSize(const TDATABLOCK* block) {
  if (block == nullptr) {
    Fail(M, kBlockToRaw, 50, "Invalid function argument. %p", static_cast<const void*>(block));
    return -1;
  }
  const int32_t rows = tsl::BlockRowCount(block), length = tsl::BlockRowLength(block);
  const int64_t size = RawSizeOf(rows, length);
  // Beyond this check the size fits a long and the limit that readers enforce, so a block that is
  // accepted here can be read back.
  if (size < 0 || size > TSTORE_RAW_BLOCK_MAX) {
    Fail(M, kBlockToRaw, 100, "Data block with ID %ld of %ld rows of %ld bytes cannot be stored (limit %ld bytes).",
         long(tsl::BlockId(block)), long(rows), long(length), TSTORE_RAW_BLOCK_MAX);
    return -1;
  }
  return static_cast<long>(size);
}

// Appends the stored form to out. An unusable block, null included, is refused by
// TSTORE_RawBlockSize before out grows, so its earlier content remains as it was.
int TSTORE_BlockToRaw(const TDATABLOCK* block, std::vector<unsigned char>* out) {
  const long size = TSTORE_RawBlockSize(block);
  if (size < 0 || out == nullptr) return -1;
  return Guard(M, kBlockToRaw, -1, [&] {
    const size_t at = out->size();
    // The zero fill matters: the first 8 bytes and the padding of a small block are not written
    // again.
    out->resize(at + size_t(size), 0);
    unsigned char* b = out->data() + at;
    tsl::StoreLE32(b, 8, tsl::BlockId(block));
    tsl::StoreLE32(b, 12, tsl::BlockRowCount(block));
    tsl::StoreLE32(b, 16, tsl::BlockRowLength(block));
    tsl::StoreLE32(b, 20, tsl::BlockSeconds(block));
    tsl::StoreLE32(b, 24, tsl::BlockMilliseconds(block));
    const int64_t data = int64_t(tsl::BlockRowCount(block)) * tsl::BlockRowLength(block);
    // A block may have no rows; it is then stored as a header and padding alone.
    if (data > 0) std::memcpy(b + kRawHeader, tsl::BlockRows(block), size_t(data));
    return 0;
  });
}

TDATABLOCK* TSTORE_RawToBlock(const unsigned char* raw, long size) {
  if (raw == nullptr || size < TSTORE_RAW_BLOCK_MIN) {
    Fail(M, kRawToBlock, 50, "Invalid function arguments. %p, %ld", static_cast<const void*>(raw), size);
    return nullptr;
  }
  const int32_t rows = tsl::LoadLE32(raw, 12), length = tsl::LoadLE32(raw, 16);
  const int64_t stored = RawSizeOf(rows, length);
  // The buffer may be longer than the block, but not shorter. Row count and length come from the
  // file, so they are checked before they size the allocation and the copy.
  if (stored < 0 || stored > TSTORE_RAW_BLOCK_MAX || stored > size) {
    Fail(M, kRawToBlock, 100, "Raw data block of %ld rows of %ld bytes does not fit its %ld bytes.", long(rows),
         long(length), size);
    return nullptr;
  }
  const size_t data = size_t(rows) * size_t(length);
  // The block is one piece of memory, header and rows together, without the padding. It comes from
  // malloc and passes to the caller.
  auto* block = static_cast<TDATABLOCK*>(std::malloc(tsl::kBlockHeaderSize + data));
  if (block == nullptr) {
    Fail(M, kRawToBlock, 200, "Could not allocate %u bytes for a data block.", unsigned(tsl::kBlockHeaderSize + data));
    return nullptr;
  }
  tsl::SetBlockHeader(block, tsl::LoadLE32(raw, 8), rows, length, tsl::LoadLE32(raw, 20), tsl::LoadLE32(raw, 24));
  if (data > 0) std::memcpy(tsl::BlockRows(block), raw + kRawHeader, data);
  return block;
}

// Appends the block at the end of the file and returns its offset. It takes no lock, so the caller
// has to keep other writers out between asking for the size and writing.
long TSTORE_WriteRawBlock(TFILE* file, const TDATABLOCK* block) {
  if (file == nullptr || block == nullptr) {
    Fail(M, kWriteRaw, 50, "Invalid function arguments. %p, %p", static_cast<const void*>(file),
         static_cast<const void*>(block));
    return -1;
  }
  return Guard(M, kWriteRaw, -1L, [&]() -> long {
    std::vector<unsigned char> raw;
    if (TSTORE_BlockToRaw(block, &raw) != 0) return -1;
    const long end = TFILE_size(file);
    // A block may end exactly at kMaxFilePosition but not beyond it, as positions are stored in 32
    // bits.
    if (end < 0 || end + int64_t(raw.size()) > kMaxFilePosition) {
      Fail(M, kWriteRaw, 100, "Could not append a data block of %u bytes.", unsigned(raw.size()));
      return -1;
    }
    if (TFILE_write_at(file, end, raw.data(), raw.size()) != 0) {
      Fail(M, kWriteRaw, 200, "Could not write data block with ID %ld at offset %ld.", long(tsl::BlockId(block)), end);
      return -1;
    }
    return end;
  });
}

std::vector<unsigned char> tstore::ReadRawBytes(TFILE* file, long offset, long fileSize, int32_t* guess) {
  // The guess sizes the first read, so that blocks of similar size usually need just one. It is
  // held between the smallest and the largest stored block, whatever the caller passes in.
  const long first = std::clamp<long>(*guess > 0 ? *guess : TSTORE_RAW_BLOCK_MIN, TSTORE_RAW_BLOCK_MIN,
                                      TSTORE_RAW_BLOCK_MAX);
  // Cut to what is left of the file; an offset at or past the end gives an empty buffer, which the
  // next test refuses.
  std::vector<unsigned char> buf(static_cast<size_t>(std::min<long>(first, std::max<long>(fileSize - offset, 0))));
  if (buf.size() < size_t(TSTORE_RAW_BLOCK_MIN) || !ReadExactly(file, offset, buf.data(), buf.size())) {
    Fail(M, kReadRaw, 100, "Could not read a data block at offset %ld (%ld bytes).", offset, long(buf.size()));
    return {};
  }
  const int64_t size = RawSizeOf(tsl::LoadLE32(buf.data(), 12), tsl::LoadLE32(buf.data(), 16));
  // The size comes from the header just read, so it is checked against both the limit and the file
  // before the buffer is enlarged to it.
  if (size < 0 || size > TSTORE_RAW_BLOCK_MAX || offset + size > fileSize) {
    Fail(M, kReadRaw, 200, "Data block at offset %ld of %ld rows of %ld bytes does not fit the file (%ld bytes).",
         offset, long(tsl::LoadLE32(buf.data(), 12)), long(tsl::LoadLE32(buf.data(), 16)), fileSize);
    return {};
  }
  // Only the missing part is read. With a first read of 600 bytes and a block of 1001, the second
  // read fetches 401 bytes from offset + 600.
  if (size > long(buf.size())) {
    const size_t had = buf.size();
    buf.resize(size_t(size));
    if (!ReadExactly(file, offset + long(had), buf.data() + had, buf.size() - had)) {
      Fail(M, kReadRaw, 310, "Data block at offset %ld runs past the end of the file.", offset);
      return {};
    }
  }
  // Drops what the first read took beyond the block, which belongs to whatever follows it in the
  // file.
  buf.resize(size_t(size));
  // The guess only grows, rounded up to an even number: 1001 becomes 1002, while 1000 stays.
  if (size > *guess) *guess = static_cast<int32_t>((size + 1) / 2 * 2);
  return buf;
}

TDATABLOCK* TSTORE_ReadRawBlock(TFILE* file, long offset, long fileSize, int32_t* guess) {
  if (file == nullptr || guess == nullptr || offset < 0) {
    Fail(M, kReadRaw, 50, "Invalid function arguments. %p, %ld, %p", static_cast<const void*>(file), offset,
         static_cast<const void*>(guess));
    return nullptr;
  }
  return Guard(M, kReadRaw, static_cast<TDATABLOCK*>(nullptr), [&]() -> TDATABLOCK* {
    std::vector<unsigned char> raw = ReadRawBytes(file, offset, fileSize, guess);
    // An empty buffer means failure here, with the status already pushed; a block that was read
    // has at least the minimum size.
    return raw.empty() ? nullptr : TSTORE_RawToBlock(raw.data(), long(raw.size()));
  });
}

// ---- Partition header ----

void tstore::EncodePartitionHeader(const PartitionHeader& h, unsigned char* b) {
  // Clears the whole header first, so bytes behind the eight fields are written as zeros and not
  // as leftovers of the caller's buffer.
  std::memset(b, 0, TPARTITION_HEADER_SIZE);
  tsl::StoreLE32(b, 0, h.dictOffset);
  tsl::StoreLE32(b, 4, h.dictSize);
  tsl::StoreLE32(b, 8, h.keyFieldOffset);
  tsl::StoreLE32(b, 12, h.keyFieldSize);
  tsl::StoreLE32(b, 16, h.count);
  tsl::StoreLE32(b, 20, h.lastSnapshot);
  tsl::StoreLE32(b, 24, h.keysOutstanding);
  tsl::StoreLE32(b, 28, h.reserved);
}

tstore::PartitionHeader tstore::DecodePartitionHeader(const unsigned char* b) {
  // Reads the fields at the offsets the encoder uses and checks none of them; the two functions
  // have to change together.
  PartitionHeader h;
  h.dictOffset = tsl::LoadLE32(b);
  h.dictSize = tsl::LoadLE32(b, 4);
  h.keyFieldOffset = tsl::LoadLE32(b, 8);
  h.keyFieldSize = tsl::LoadLE32(b, 12);
  h.count = tsl::LoadLE32(b, 16);
  h.lastSnapshot = tsl::LoadLE32(b, 20);
  h.keysOutstanding = tsl::LoadLE32(b, 24);
  h.reserved = tsl::LoadLE32(b, 28);
  return h;
}
