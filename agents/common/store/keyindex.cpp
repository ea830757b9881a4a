/*
 * Keeps an ordered index in a file: a red-black trunk finds a key, and the key's node leads to a
 * chain of pods, one per snapshot offset. The trunk reaches keys through a key cache and nodes
 * through ReadAt and WriteAt, while pods have a cache of their own. Writes made under the write
 * lock collect in a pending map that reads look through, and they reach the file at unlock or
 * after a batch, with the trunk head last. Taking a lock compares the head on file with the last
 * one seen and refreshes the caches if it moved, so work on an index belongs between lock and
 * unlock.
 */
#include <clocale>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "keyindex_internal.h"
#include "store/tkeyindex.h"
#include "store_internal.h"
#include "tsl/cond/tcache.h"
#include "tsl/result.h"
#include "tsl/strings.h"

using namespace tstore;

namespace {

constexpr long M = kKeyIndexModule;

// Numbers handed to Fail to tell which function failed. The site number that goes with them tells
// the failures inside one function apart.
enum Fn : long {
  kOpen = 1, kClose = 2, kInsert = 3, kCreate = 12, kCompare = 13, kReadAt = 14, kWriteAt = 15,
  kAddPod = 23, kLock = 27, kUnlock = 28, kGetKeyFn = 100, kPutKeyFn = 101, kGetPodFn = 102,
  kPutPodFn = 103, kReader = 110
};

constexpr unsigned long kKeySlots = 1009;
constexpr unsigned long kPodSlots = 11;
constexpr unsigned long kNodeSlots = 1009;
constexpr size_t kKeyCacheBytes = size_t(8) << 20;  // large keys get fewer slots
constexpr long kHeadSize = TRBTRUNK_NODE_SIZE;
// Inserts made under one lock before the pending writes go out, which keeps the pending map from
// growing with the length of a bulk insert.
constexpr long kBatchFlush = 2048;

struct CacheCloser {
  void operator()(TCACHE* c) const { TCACHE_destroy(c); }
};
struct TrunkCloser {
  void operator()(TRBTRUNK* t) const { TRBTRUNK_close(t); }
};

}  // namespace

// State of one open index. The trunk and both caches are given this object's address as their
// store, so it must stay at one place in memory while they exist.
struct TKEYINDEX {
  TKEYFIELD field{};
  std::string fileName;
  std::unique_ptr<TFILE, FileCloser> file;
  // LockIndex lets at most one of these two be set. WriteBytes looks at writeLocked to decide
  // whether a write is kept pending, so the flag has to stay set until the last write of an
  // operation is made.
  bool readLocked = false;
  bool writeLocked = false;

  int32_t keySize = 0;
  int32_t keyType = 0;
  int32_t headPosition = 0;
  size_t keyBytes = 0;  // a key as the caches hold it

  std::unique_ptr<TRBTRUNK, TrunkCloser> trunk;  // closed before the caches it reads through
  std::unique_ptr<TCACHE, CacheCloser> keyCache;
  std::unique_ptr<TCACHE, CacheCloser> podCache;

  // Writes made under the write lock, by position, until the unlock writes them out.
  std::map<long, std::vector<unsigned char>> pending;
  // Root and next add position from the trunk head last passed to TKEYINDEX_WriteAt. Flush makes
  // them the seen values once the writes are out.
  int32_t pendingRoot = 0, pendingNext = 0;
  bool headPending = false;

  bool failed = false;  // a store function failed during the current operation
  bool stale = true;    // the caches may not match the file
  int32_t seenRoot = -1, seenNext = -1;  // the head as of our last lock or write
  std::unordered_map<int32_t, int32_t> lastPods;  // first pod -> last pod, while not stale
  // Raised when Reopen swaps in another file. Positions and trunk pointers obtained under an
  // earlier generation do not belong to the new file.
  long generation = 0;
  // Inserts since the last batch flush or unlock.
  long batched = 0;

  // keyA and keyB take the two keys of a comparison. The probe is separate because
  // KeyIndexInsertLocked still needs the caller's key after a search has overwritten the other
  // two.
  std::vector<unsigned char> keyA, keyB, probe;

  // Pages of the file as last read: valid as long as the caches are (nothing changes in a
  // key index without its trunk head changing).
  struct Page {
    // File position of the page, a multiple of kPageSize, or -1 when the page holds nothing
    // usable.
    long start = -1;
    long length = 0;
    std::vector<unsigned char> bytes;
  };
  std::vector<Page> pages;

  // Members are destroyed in reverse order of declaration, which would take the caches away before
  // the trunk. The explicit resets close the trunk first.
  ~TKEYINDEX() {
    trunk.reset();
    keyCache.reset();
    podCache.reset();
  }
};

namespace {

bool IsText(const TKEYINDEX* ki) { return ki->keyType == TSL_TYPE_STRING; }
// First position a pod, key or node can have: right behind the trunk head.
long Lowest(const TKEYINDEX* ki) { return long(ki->headPosition) + kHeadSize; }
// Answers 0 while there is no trunk, so Inside then refuses all positions. During TRBTRUNK_open
// the trunk pointer is not set yet, and ReadAt can serve nothing but the head.
long NextAdd(const TKEYINDEX* ki) { return ki->trunk ? TRBTRUNK_getNextAddPosition(ki->trunk.get()) : 0; }

// A position of a structure of n bytes behind the head and before the next add position.
bool Inside(const TKEYINDEX* ki, long pos, long n) {
  return pos >= Lowest(ki) && pos + n <= NextAdd(ki);
}
// A link of 0 means no link. It cannot be mistaken for a structure, since the file header sits at
// position 0.
bool LinkInside(const TKEYINDEX* ki, int32_t pos, long n) { return pos == 0 || Inside(ki, pos, n); }

// Prints a message and nothing more; the caller goes on with its work.
void NeedLock(const char* what) { std::printf("%s: **** NEED FILE LOCK ***\n", what); }

// The pages form a direct-mapped cache of 64 slots. Position 270000 lies in the page starting at
// 266240, which is page 65 and goes to slot 65 % 64 = 1, replacing whatever was there.
constexpr long kPageSize = 4096;
constexpr size_t kPages = 64;

// Marks the pages empty but keeps their buffers for reuse. This must follow a change to the file,
// or PagedRead would serve old bytes.
void ForgetPages(TKEYINDEX* ki) {
  for (auto& p : ki->pages) p.start = -1;
}

// Reads n bytes at pos through the page cache; answers the bytes got (fewer at the end).
long PagedRead(TKEYINDEX* ki, long pos, size_t n, unsigned char* out) {
  // A request longer than a page goes straight to the file. A shorter one touches two pages at
  // most: 12 bytes at 4090 take 6 from the first page and 6 from the second.
  if (long(n) > kPageSize) return TFILE_read_at(ki->file.get(), pos, out, n);
  if (ki->pages.empty()) ki->pages.resize(kPages);
  long got = 0;
  while (got < long(n)) {
    const long at = pos + got;
    const long start = at / kPageSize * kPageSize;
    auto& page = ki->pages[size_t(at / kPageSize) % kPages];
    if (page.start != start) {
      page.bytes.resize(size_t(kPageSize));
      // The buffer is about to be overwritten, so the page is marked empty first. If the read
      // fails, it does not go on claiming its former position.
      page.start = -1;
      const long len = TFILE_read_at(ki->file.get(), start, page.bytes.data(), page.bytes.size());
      if (len < 0) return -1;
      page.start = start;
      page.length = len;
    }
    const long avail = page.length - (at - start);
    if (avail <= 0) break;
    const long take = std::min<long>(avail, long(n) - got);
    std::memcpy(out + got, page.bytes.data() + (at - start), size_t(take));
    got += take;
    // A short page is the last one, so the loop ends here and the caller gets fewer bytes than it
    // asked for.
    if (page.length < kPageSize) break;  // the end of the file
  }
  return got;
}

// Bytes at a position as this process sees them: the file, then the pending writes over it.
bool ReadBytes(TKEYINDEX* ki, long pos, size_t n, unsigned char* out) {
  const long end = pos + static_cast<long>(n);
  // The entry before upper_bound is the last one starting at or before pos. If it spans the whole
  // range, the file is not read: with 24 bytes pending at 5000, a read of 12 at 5004 ends at 5016,
  // within 5024, and copies from offset 4.
  auto it = ki->pending.upper_bound(pos);
  if (it != ki->pending.begin()) {
    auto prev = std::prev(it);
    if (prev->first + static_cast<long>(prev->second.size()) >= end) {
      std::memcpy(out, prev->second.data() + (pos - prev->first), n);
      return true;
    }
  }
  const long got = PagedRead(ki, pos, n, out);
  if (got < 0) return false;
  long covered = pos + got;  // [pos, covered) is known
  // Start one entry early, because an entry beginning before pos may still reach into the range.
  auto first = ki->pending.upper_bound(pos);
  if (first != ki->pending.begin()) --first;
  for (auto e = first; e != ki->pending.end() && e->first < end; ++e) {
    const long from = std::max(pos, e->first);
    const long to = std::min(end, e->first + static_cast<long>(e->second.size()));
    if (from >= to) continue;
    // Nothing supplies the bytes between covered and this entry, so the read fails rather than
    // answer with a hole. With the file ending at 5000 and entries of 12 bytes at 5000 and 20 at
    // 5012, a read of 32 at 5000 succeeds: covered moves from 5000 to 5012 to 5032.
    if (from > covered) return false;
    std::memcpy(out + (from - pos), e->second.data() + (from - e->first), size_t(to - from));
    covered = std::max(covered, to);
  }
  return covered >= end;
}

bool WriteBytes(TKEYINDEX* ki, long pos, const void* buf, size_t n, const char* what) {
  if (!ki->writeLocked) {
    NeedLock(what);
    ForgetPages(ki);
    return TFILE_write_at(ki->file.get(), pos, buf, n) == 0;
  }
  const auto* b = static_cast<const unsigned char*>(buf);
  // Replaces an earlier write at the same position, so a node or pod changed many times is written
  // once per flush.
  ki->pending[pos].assign(b, b + n);
  return true;
}

// Reports a failed or implausible read and returns 0, the failure value of the store functions.
// The failed flag carries the news past the trunk and the caches to the operation that started the
// read, and makes UnlockIndex drop the pending writes.
template <class... A>
int Damaged(TKEYINDEX* ki, long fn, long site, const char* fmt, const A&... a) {
  ki->failed = true;
  Fail(M, fn, site, fmt, a...);
  return 0;
}

// ---- Store functions of the caches ----

int getKey(void* store, long pos, unsigned long size, void* buffer) {
  auto* ki = static_cast<TKEYINDEX*>(store);
  if (!ki->readLocked && !ki->writeLocked) NeedLock("getKey");
  auto* out = static_cast<unsigned char*>(buffer);
  // A text is stored without its NUL. Clearing the buffer first supplies the terminator and a zero
  // tail behind shorter texts.
  std::memset(out, 0, size);
  if (!IsText(ki)) {
    if (!Inside(ki, pos, ki->keySize) || !ReadBytes(ki, pos, size_t(ki->keySize), out))
      return Damaged(ki, kGetKeyFn, 100, "Could not read key at offset %ld in key index file %s.", pos, ki->fileName);
    return 1;
  }
  unsigned char word[4];
  if (!Inside(ki, pos, 4) || !ReadBytes(ki, pos, 4, word))
    return Damaged(ki, kGetKeyFn, 110, "Could not read key at offset %ld in key index file %s.", pos, ki->fileName);
  // A text record is a 4-byte little-endian length followed by the characters: "abc" is 03 00 00
  // 00 61 62 63.
  const int32_t len = tsl::LoadLE32(word);
  if (len < 0)
    return Damaged(ki, kGetKeyFn, 200, "Invalid string length %ld at offset %ld in key index file.", long(len), pos);
  // The cache entry has room for the key size plus a NUL. A longer length from the file would
  // overrun it.
  if (len > ki->keySize)
    return Damaged(ki, kGetKeyFn, 210, "String length %ld at offset %ld in key index file is above the key size %ld.",
                   long(len), pos, long(ki->keySize));
  if (!Inside(ki, pos + 4, len) || !ReadBytes(ki, pos + 4, size_t(len), out))
    return Damaged(ki, kGetKeyFn, 300, "Could not read key at offset %ld in key index file %s.", pos, ki->fileName);
  return 1;
}

// Writes a key in file form: fixed-size keys as they are, texts as length and characters. For a
// text it writes 4 + length bytes, and KeyIndexInsertLocked must reserve the same number when it
// works out the end of the record.
int putKey(void* store, long pos, unsigned long /*size*/, const void* buffer) {
  auto* ki = static_cast<TKEYINDEX*>(store);
  const auto* key = static_cast<const unsigned char*>(buffer);
  bool ok;
  if (IsText(ki)) {
    const size_t len = strnlen(reinterpret_cast<const char*>(key), size_t(ki->keySize));
    std::vector<unsigned char> rec(4 + len);
    tsl::StoreLE32(rec.data(), 0, static_cast<int32_t>(len));
    std::memcpy(rec.data() + 4, key, len);
    ok = WriteBytes(ki, pos, rec.data(), rec.size(), "putKey");
  } else {
    ok = WriteBytes(ki, pos, key, size_t(ki->keySize), "putKey");
  }
  if (!ok) ki->failed = true;
  return ok ? 1 : 0;
}

// Pods are little-endian on file whatever the host's byte order. The pod cache holds these encoded
// bytes too, so getPod and putPod move them without conversion.
void EncodePod(const TKEYINDEX_POD& p, unsigned char* b) {
  tsl::StoreLE32(b, 0, p.previous);
  tsl::StoreLE32(b, 4, p.next);
  tsl::StoreLE32(b, 8, p.snapshot);
}
TKEYINDEX_POD DecodePod(const unsigned char* b) { return {tsl::LoadLE32(b), tsl::LoadLE32(b, 4), tsl::LoadLE32(b, 8)}; }

// Loads a pod for the cache and refuses one whose links lead outside the data area or whose
// snapshot offset is negative, so code walking a chain gets links that are either 0 or in range.
int getPod(void* store, long pos, unsigned long /*size*/, void* buffer) {
  auto* ki = static_cast<TKEYINDEX*>(store);
  if (!ki->readLocked && !ki->writeLocked) NeedLock("getPod");
  unsigned char b[TKEYINDEX_POD_SIZE];
  if (!Inside(ki, pos, TKEYINDEX_POD_SIZE) || !ReadBytes(ki, pos, sizeof b, b))
    return Damaged(ki, kGetPodFn, 100, "Could not get pod at offset %ld in key index.", pos);
  const TKEYINDEX_POD p = DecodePod(b);
  if (!LinkInside(ki, p.previous, TKEYINDEX_POD_SIZE) || !LinkInside(ki, p.next, TKEYINDEX_POD_SIZE) ||
      p.snapshot < 0)
    return Damaged(ki, kGetPodFn, 200, "Pod at offset %ld in key index %s is damaged.", pos, ki->fileName);
  std::memcpy(buffer, b, sizeof b);
  return 1;
}

// The buffer already holds the encoded form made by PutPod.
int putPod(void* store, long pos, unsigned long /*size*/, const void* buffer) {
  auto* ki = static_cast<TKEYINDEX*>(store);
  if (!WriteBytes(ki, pos, buffer, TKEYINDEX_POD_SIZE, "putPod")) {
    ki->failed = true;
    return 0;
  }
  return 1;
}

// ---- Header ----

struct Header {
  // Attach decides by the key size, key type, method, header size and head position. It does not
  // compare the version, byte order, locale or the field named one.
  int32_t version, byteOrder;
  std::string locale;
  int32_t one, keySize, keyType, method, headerSize, headPosition;
};

void EncodeHeader(const Header& h, unsigned char* b) {
  std::memset(b, 0, TKEYINDEX_HEADER_SIZE);
  tsl::StoreLE32(b, 0, h.version);
  tsl::StoreLE32(b, 4, h.byteOrder);
  // The locale field takes bytes 8 to 39; the next number starts at 40, and DecodeHeader reads all
  // 32 bytes.
  PutText(b + 8, 31, h.locale.c_str());
  tsl::StoreLE32(b, 40, h.one);
  tsl::StoreLE32(b, 44, h.keySize);
  tsl::StoreLE32(b, 48, h.keyType);
  tsl::StoreLE32(b, 52, h.method);
  tsl::StoreLE32(b, 56, h.headerSize);
  tsl::StoreLE32(b, 60, h.headPosition);
}

Header DecodeHeader(const unsigned char* b) {
  return {tsl::LoadLE32(b), tsl::LoadLE32(b, 4), GetText(b + 8, 32), tsl::LoadLE32(b, 40), tsl::LoadLE32(b, 44),
          tsl::LoadLE32(b, 48), tsl::LoadLE32(b, 52), tsl::LoadLE32(b, 56), tsl::LoadLE32(b, 60)};
}

// Reads the header of the locked file and makes the caches and the trunk for it.
bool Attach(TKEYINDEX* ki, int32_t wantSize, int32_t wantType, long fn) {
  ForgetPages(ki);
  unsigned char hb[TKEYINDEX_HEADER_SIZE];
  if (!ReadExactly(ki->file.get(), 0, hb, sizeof hb)) {
    Fail(M, fn, 300, "Could not read key index header for filename %s.", ki->fileName);
    return false;
  }
  const Header h = DecodeHeader(hb);
  // The head position follows from the key size, so a header in which just one of the two was
  // altered is refused. The key size is bounded before any buffer is made from it.
  if (h.headerSize != TKEYINDEX_HEADER_SIZE || h.keySize < 1 || h.keySize > TKEYINDEX_MAX_KEY_SIZE ||
      h.headPosition != TKEYINDEX_HEADER_SIZE + h.keySize) {
    Fail(M, fn, 310, "Key index %s has a damaged header (header size %ld, key size %ld, head at %ld).", ki->fileName,
         long(h.headerSize), long(h.keySize), long(h.headPosition));
    return false;
  }
  // When called from Reopen, the wanted values are those of the file used so far, so a rebuilt
  // index must keep the same key size and type.
  if (h.keySize != wantSize || h.keyType != wantType) {
    Fail(M, fn, 320, "Key index %s holds keys of size %ld and type %ld where its key field gives %ld and %ld.",
         ki->fileName, long(h.keySize), long(h.keyType), long(wantSize), long(wantType));
    return false;
  }
  ki->keySize = h.keySize;
  ki->keyType = h.keyType;
  ki->headPosition = h.headPosition;
  // Texts need one byte more in memory than the key size, for the NUL.
  ki->keyBytes = size_t(h.keySize) + (h.keyType == TSL_TYPE_STRING ? 1 : 0);
  ki->keyA.assign(ki->keyBytes, 0);
  ki->keyB.assign(ki->keyBytes, 0);
  ki->probe.assign(ki->keyBytes, 0);
  // An earlier trunk has to go while its caches still exist, because the next steps replace them.
  ki->trunk.reset();
  // The slot count shrinks as keys grow, so that the cache stays near its byte budget, but it does
  // not fall below kPodSlots. If keyBytes is 16384, 8388608 / 16384 gives 512 slots; at 100 bytes
  // the limit of 1009 applies.
  const unsigned long keySlots =
      std::max<unsigned long>(kPodSlots, std::min<unsigned long>(kKeySlots, kKeyCacheBytes / ki->keyBytes));
  ki->keyCache.reset(TCACHE_create(keySlots, ki, ki->keyBytes, getKey, putKey, 0));
  if (!ki->keyCache) {
    Fail(M, fn, 400, "Could not create key cache for key index %s.", ki->fileName);
    return false;
  }
  ki->podCache.reset(TCACHE_create(kPodSlots, ki, TKEYINDEX_POD_SIZE, getPod, putPod, 0));
  if (!ki->podCache) {
    Fail(M, fn, 410, "Could not create pod cache for key index %s.", ki->fileName);
    return false;
  }
  if (h.method != TKEYINDEX_METHOD_TRUNK) {
    Fail(M, fn, 420, "Unknown table method %ld for key index %s.", long(h.method), ki->fileName);
    return false;
  }
  const long size = TFILE_size(ki->file.get());
  if (size < 0) {
    Fail(M, fn, 500, "Could not seek to end of file of key index %s.", ki->fileName);
    return false;
  }
  const long head = ki->headPosition;
  // A file this long must already hold a trunk head. One that ends at or before the head position
  // has none yet, and one that ends in between is damaged.
  if (size >= head + kHeadSize) {
    unsigned char b[kHeadSize];
    const int32_t root = ReadExactly(ki->file.get(), head, b, sizeof b) ? tsl::LoadLE32(b) : -1;
    const int32_t next = tsl::LoadLE32(b, 4);
    // The next add position must lie behind the head and within the file, and the root must be 0
    // for an empty tree or a whole node between the two.
    if (root < 0 || next < head + kHeadSize || next > size || (root != 0 && (root < head + kHeadSize ||
                                                                               root + kHeadSize > next))) {
      Fail(M, fn, 510, "Key index %s is damaged: its trunk head (%ld, %ld) does not fit a file of %ld bytes.",
           ki->fileName, long(root), long(next), size);
      return false;
    }
  } else if (size > head) {
    Fail(M, fn, 520, "Key index %s is damaged: it ends inside its trunk head.", ki->fileName);
    return false;
  }
  // A file fresh from TKEYINDEX_Create holds the header alone and ends before the head position.
  // The size passed is raised to that position, so the trunk starts where Attach expects its head.
  ki->trunk.reset(TRBTRUNK_open(ki, std::max<long>(size, head), head, TKEYINDEX_CompareKeys, TKEYINDEX_ReadAt,
                                TKEYINDEX_WriteAt, 0, kNodeSlots));
  if (!ki->trunk) {
    Fail(M, fn, 600, "Could not open table handle in key index %s.", ki->fileName);
    return false;
  }
  ki->lastPods.clear();
  ki->stale = false;
  // If opening the trunk wrote a head under the write lock, that head is still pending and WriteAt
  // has noted its values. Otherwise the head on file is the one to remember.
  if (ki->headPending) {
    ki->seenRoot = ki->pendingRoot;
    ki->seenNext = ki->pendingNext;
  } else {
    unsigned char b[kHeadSize];
    if (!ReadBytes(ki, head, sizeof b, b)) return false;
    ki->seenRoot = tsl::LoadLE32(b);
    ki->seenNext = tsl::LoadLE32(b, 4);
  }
  return true;
}

// Writes the pending changes: the appended structures and changed nodes in position
// order, the trunk head last.
bool Flush(TKEYINDEX* ki) {
  // Both callers run TRBTRUNK_saveHead first, so the pending root and next position are up to date
  // when they become the seen values at the end.
  if (ki->pending.empty()) return true;
  std::vector<unsigned char> head;
  bool hasHead = false;
  bool ok = true;
  bool first = true;
  auto it = ki->pending.begin();
  std::vector<unsigned char> chunk;
  while (ok && it != ki->pending.end()) {
    // The head sorts before the other structures but is set aside and written after them, since it
    // may name a root and an end that have to be on file first.
    if (it->first == ki->headPosition) {
      head = std::move(it->second);
      hasHead = true;
      ++it;
      continue;
    }
    const long start = it->first;
    chunk = std::move(it->second);
    ++it;
    // Entries that touch are joined into one write: 12 bytes at 1000 and 4 bytes at 1012 go out as
    // 16 bytes at 1000. The loop stops at the head so that it is not swept into a chunk.
    while (it != ki->pending.end() && it->first != ki->headPosition &&
           it->first == start + static_cast<long>(chunk.size())) {
      chunk.insert(chunk.end(), it->second.begin(), it->second.end());
      ++it;
    }
    ok = TFILE_write_at(ki->file.get(), start, chunk.data(), chunk.size()) == 0;
    // Reached at most once per flush, after the first chunk is out and before the head is written.
    if (ok && first) FaultPoint("keyindex.flush");
    first = false;
  }
  if (ok && hasHead) ok = TFILE_write_at(ki->file.get(), ki->headPosition, head.data(), head.size()) == 0;
  ForgetPages(ki);
  ki->pending.clear();
  ki->headPending = false;
  // The pending writes are gone by now and the file may hold some of them, so the caches can no
  // longer be trusted to match it.
  if (!ok) {
    ki->stale = true;
    return false;
  }
  // Our own head becomes the one last seen. If no one else writes in between, the next lock finds
  // it unchanged and keeps the caches.
  ki->seenRoot = ki->pendingRoot;
  ki->seenNext = ki->pendingNext;
  return true;
}

// Drops the writes not yet flushed. The trunk and the caches still hold the dropped changes, so
// stale makes the next Refresh reload them. Batches that KeyIndexFlush has already written stay in
// the file.
void Abandon(TKEYINDEX* ki) {
  ForgetPages(ki);
  ki->pending.clear();
  ki->headPending = false;
  ki->stale = true;
}

// Brings the caches in line with the locked file.
bool Refresh(TKEYINDEX* ki, long fn) {
  unsigned char b[kHeadSize];
  // Reads the file directly, because the page cache may still hold the old head.
  if (!ReadExactly(ki->file.get(), ki->headPosition, b, sizeof b)) {
    Fail(M, fn, 700, "Error checking for table update in key index.");
    return false;
  }
  const int32_t root = tsl::LoadLE32(b), next = tsl::LoadLE32(b, 4);
  // An insert appends at least a pod and so moves the next add position. An unchanged head
  // therefore means that no one has inserted since we last looked.
  if (!ki->stale && root == ki->seenRoot && next == ki->seenNext) return true;
  if (root < 0 || next < Lowest(ki) || (root != 0 && (root < Lowest(ki) || root + kHeadSize > next))) {
    Fail(M, fn, 710, "Key index %s is damaged: its trunk head (%ld, %ld) is out of place.", ki->fileName, long(root),
         long(next));
    return false;
  }
  // The pages go first, because nodes reread through ReadAt come from them.
  ForgetPages(ki);
  if (TRBTRUNK_reload(ki->trunk.get()) != 1) {
    Fail(M, fn, 720, "Error checking for table update in key index.");
    return false;
  }
  // Another process may have set the next link of a pod we hold, so cached pods go whenever the
  // head has moved.
  if (TCACHE_invalidate(ki->podCache.get()) != 0) {
    Fail(M, fn, 730, "Could not invalidate podcache in key index file.");
    return false;
  }
  // A key is written once, at the next add position, and stays as it is, so inserts by others
  // leave the cached keys valid. After abandoned writes the same positions can receive different
  // keys, and then the key cache must go too.
  if (ki->stale) TCACHE_invalidate(ki->keyCache.get());
  ki->lastPods.clear();
  // Set after the steps that can fail, so that a failed refresh is tried again at the next lock.
  ki->seenRoot = root;
  ki->seenNext = next;
  ki->stale = false;
  return true;
}

// The path now names another file (a rebuild put it there): open that one, locked, in
// place of the old one, whose lock is given up either way.
bool Reopen(TKEYINDEX* ki, bool write, long fn) {
  // The new file is opened and locked before the old lock is released.
  std::unique_ptr<TFILE, FileCloser> f(TFILE_open_for_locking(ki->fileName.c_str(), 0, LockTimeout()));
  const bool locked = f && LockFile(f.get(), write, ki->fileName);
  UnlockFile(ki->file.get(), write, ki->fileName);
  Abandon(ki);
  // The old file and trunk stay in place here, without a lock, so a later LockIndex can notice the
  // file is not current and try again.
  if (!locked) {
    if (!f) Fail(M, fn, 800, "Could not open key index filename %s.", ki->fileName);
    return false;
  }
  ki->file = std::move(f);
  // Raised before Attach, so the generation has changed even if attaching fails.
  ++ki->generation;
  // On failure the index is left without a trunk, and LockIndex refuses it from then on.
  if (!Attach(ki, ki->keySize, ki->keyType, fn)) {
    UnlockFile(ki->file.get(), write, ki->fileName);
    ki->trunk.reset();
    ki->stale = true;
    return false;
  }
  return true;
}

// Locks the file, follows the path to a new file if there is one, and refreshes the caches. Locks
// do not nest: a second lock on the same handle fails. On failure neither the file lock nor a flag
// is left set.
bool LockIndex(TKEYINDEX* ki, bool write, long fn) {
  if (ki->readLocked || ki->writeLocked) {
    Fail(M, fn, 100, "Key index %s is locked already.", ki->fileName);
    return false;
  }
  if (!ki->trunk) {
    Fail(M, fn, 105, "Key index %s could not be opened again after a rebuild.", ki->fileName);
    return false;
  }
  if (!LockFile(ki->file.get(), write, ki->fileName)) {
    Fail(M, fn, 110, write ? "Could not write-lock key index." : "Could not read-lock key index.");
    return false;
  }
  // Asked after the lock is held, since a rebuild may have put another file in place while we
  // waited. 0 means the path names another file, and a negative answer is a failure.
  const int current = TFILE_is_current(ki->file.get());
  // Reopen has already given up both locks when it fails, so there is nothing to unlock here.
  if (current == 0 && !Reopen(ki, write, fn)) {
    Fail(M, fn, 120, write ? "Could not write-lock key index." : "Could not read-lock key index.");
    return false;
  }
  (write ? ki->writeLocked : ki->readLocked) = true;
  // A failure in an earlier operation must not cause this one to be abandoned. The lock flag is
  // set before Refresh because the store functions look for it.
  ki->failed = false;
  if (current < 0 || !Refresh(ki, fn)) {
    (write ? ki->writeLocked : ki->readLocked) = false;
    UnlockFile(ki->file.get(), write, ki->fileName);
    return false;
  }
  return true;
}

// Ends an operation. For a write lock the order is to save the trunk head, flush, clear the flag
// and then release the file: saving the head goes through WriteBytes, which keeps writes pending
// only while the flag is set, and others must not get in before the flush.
bool UnlockIndex(TKEYINDEX* ki, bool write, bool abandon, long fn) {
  bool ok = true;
  if (write) {
    // A store function that failed since the lock counts like a request to abandon, because the
    // trunk may have worked with wrong data.
    if (abandon || ki->failed) {
      Abandon(ki);
    } else if (TRBTRUNK_saveHead(ki->trunk.get()) != 1) {
      Fail(M, fn, 200, "Error marking table update in key index.");
      Abandon(ki);
      ok = false;
    } else if (!Flush(ki)) {
      Fail(M, fn, 210, "Error marking table update in key index.");
      ok = false;
    }
  }
  (write ? ki->writeLocked : ki->readLocked) = false;
  if (!UnlockFile(ki->file.get(), write, ki->fileName)) {
    Fail(M, fn, 300, write ? "Could not write-unlock key index." : "Could not read-unlock key index.");
    ok = false;
  }
  ki->batched = 0;
  return ok;
}

// ---- Comparison ----

int Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Compares without regard to the case of the letters a to z, so "Abc" and "abc" are one key and
// share one pod chain. A shorter text sorts first: "ab" against "abc" meets 0 against 'C' and
// gives -1. Other bytes compare by unsigned value.
int CompareText(const unsigned char* a, const unsigned char* b, long n) {
  for (long i = 0; i < n; ++i) {
    const int x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) break;
  }
  return 0;
}

// NaN sorts after all numbers and equals another NaN: 1.0 against NaN gives -1. With plain
// comparisons NaN would seem equal to any number, and the tree would have no consistent order. The
// copies avoid reading a number from an unaligned address.
template <class F>
int CompareReal(const unsigned char* a, const unsigned char* b) {
  F x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  const bool nx = std::isnan(x), ny = std::isnan(y);
  if (nx || ny) return nx == ny ? 0 : (nx ? 1 : -1);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// The one order used by the trunk and by callers. The size checks keep CompareReal from reading
// past a key shorter than its type, which goes to TSL_Compare instead.
int CompareValues(const TKEYINDEX* ki, const unsigned char* a, const unsigned char* b) {
  if (IsText(ki)) return CompareText(a, b, ki->keySize);
  if (ki->keyType == TSL_TYPE_DOUBLE && ki->keySize >= 8) return CompareReal<double>(a, b);
  if (ki->keyType == TSL_TYPE_FLOAT && ki->keySize >= 4) return CompareReal<float>(a, b);
  return TSL_Compare(a, b, ki->keyType, ki->keySize);
}

// ---- Pods ----

bool GetPod(TKEYINDEX* ki, long pos, TKEYINDEX_POD* pod) {
  unsigned char b[TKEYINDEX_POD_SIZE];
  if (!TCACHE_get(ki->podCache.get(), pos, b)) return false;
  *pod = DecodePod(b);
  return true;
}

// Encodes before the put, because the cache holds pods as they stand in the file.
bool PutPod(TKEYINDEX* ki, long pos, const TKEYINDEX_POD& pod) {
  unsigned char b[TKEYINDEX_POD_SIZE];
  EncodePod(pod, b);
  return TCACHE_put(ki->podCache.get(), pos, b) != 0;
}

// The last pod of the chain that begins at first. A link that does not lead forward
// (pods are only ever appended) closes a loop: the chain is cut there.
long LastPod(TKEYINDEX* ki, long first) {
  // The remembered pod is used only if it still ends its chain; otherwise the chain is walked from
  // the start.
  if (auto it = ki->lastPods.find(static_cast<int32_t>(first)); it != ki->lastPods.end()) {
    TKEYINDEX_POD pod;
    if (GetPod(ki, it->second, &pod) && pod.next == 0) return it->second;
  }
  long pos = first;
  // Allows as many steps as pods could fit in the data area, plus one. With 12-byte pods and 1200
  // bytes of data that is 101, so the walk ends whatever the links say.
  for (long steps = (NextAdd(ki) - Lowest(ki)) / TKEYINDEX_POD_SIZE + 1; steps > 0; --steps) {
    TKEYINDEX_POD pod;
    if (!GetPod(ki, pos, &pod)) {
      Fail(M, kAddPod, 200, "Could not get pod at offset %ld in key index.", pos);
      return 0;
    }
    if (pod.next == 0) return pos;
    // For example, a pod at 900 whose next is 500 gets next 0 and is returned as the last pod. The
    // repair is reported through Fail, but the append goes on; a return of 0 is what means
    // failure.
    if (pod.next <= pos) {
      pod.next = 0;
      if (!PutPod(ki, pos, pod)) {
        Fail(M, kAddPod, 300, "Could not put pod to offset %ld in key index.", pos);
        return 0;
      }
      Fail(M, kAddPod, 310, "Pod at offset %ld in key index was corrupt.  Fixed, but lost one entry.", pos);
      return pos;
    }
    pos = pod.next;
  }
  Fail(M, kAddPod, 320, "Pod chain from offset %ld in key index %s is longer than the file.", first, ki->fileName);
  return 0;
}

// Adds a pod at the end of the file and links it behind the last pod of the chain. If the last pod
// is at 950 and the new one goes to 1200, the new pod gets previous 950 and next 0, and the pod at
// 950 gets next 1200.
bool AppendPod(TKEYINDEX* ki, long first, long snapshot) {
  if (first == 0) {
    Fail(M, kAddPod, 100, "Offset is nil on pod add to key index.");
    return false;
  }
  const long last = LastPod(ki, first);
  if (last == 0) return false;
  TKEYINDEX_POD lastPod;
  if (!GetPod(ki, last, &lastPod)) {
    Fail(M, kAddPod, 400, "Could not get pod at offset %ld in key index.", last);
    return false;
  }
  const long p = NextAdd(ki);
  // Checked before the position is narrowed to the 32-bit links.
  if (p + TKEYINDEX_POD_SIZE > kMaxFilePosition) {
    Fail(M, kAddPod, 450, "Key index %s is full.", ki->fileName);
    return false;
  }
  if (!PutPod(ki, p, TKEYINDEX_POD{static_cast<int32_t>(last), 0, static_cast<int32_t>(snapshot)})) {
    Fail(M, kAddPod, 500, "Could not put pod to offset %ld in key index.", p);
    return false;
  }
  lastPod.next = static_cast<int32_t>(p);
  if (!PutPod(ki, last, lastPod)) {
    Fail(M, kAddPod, 510, "Could not put pod to offset %ld in key index.", last);
    return false;
  }
  // Inside judges by the next add position. Until the size covers the new pod, getPod would refuse
  // it, and would also refuse the pod that now links to it.
  if (TRBTRUNK_setStoreSize(ki->trunk.get(), p + TKEYINDEX_POD_SIZE) != 1) {
    Fail(M, kAddPod, 600, "Could not set store size to %ld in key index.", p + TKEYINDEX_POD_SIZE);
    return false;
  }
  // Spares the next append to this key the walk along its chain.
  ki->lastPods[static_cast<int32_t>(first)] = static_cast<int32_t>(p);
  return true;
}

// The probe buffer holding a caller's key: key-size bytes, a text cut at its NUL.
void SetProbe(TKEYINDEX* ki, const void* key) {
  std::memset(ki->probe.data(), 0, ki->keyBytes);
  // strnlen stops at the key size, so a caller's text that fills the whole key needs no NUL. The
  // cleared buffer supplies one, and longer texts are cut.
  if (IsText(ki)) {
    const char* text = static_cast<const char*>(key);
    std::memcpy(ki->probe.data(), text, strnlen(text, size_t(ki->keySize)));
  } else {
    std::memcpy(ki->probe.data(), key, size_t(ki->keySize));
  }
}

}  // namespace

namespace tstore {

// Works out key size and type from the key field. A time key is 4 bytes and needs no dictionary,
// while a column key takes both from its column. Failures are reported under the caller's module
// and function, and the outputs may already be set when it returns false.
bool KeySpec(const TKEYFIELD* field, const TDICT* dict, int32_t* size, int32_t* type, long module, long function) {
  if (field->kind == TKEYFIELD_TIME) {
    *size = 4;
    *type = TSL_TYPE_TIME_T;
  } else if (field->kind == TKEYFIELD_COLUMN) {
    if (dict == nullptr || field->column < 0 || field->column >= tsl::DictColumnCount(dict)) {
      Fail(module, function, 150, "Could not get column %ld from dictionary.", long(field->column));
      return false;
    }
    const TDICTCOL* c = tsl::DictColumn(dict, field->column);
    *size = tsl::ColSize(c);
    *type = tsl::ColType(c);
  } else {
    Fail(module, function, 160, "Invalid key type %ld for key index.", long(field->kind));
    return false;
  }
  if (*size < 1 || *size > TKEYINDEX_MAX_KEY_SIZE) {
    Fail(module, function, 170, "Invalid key size %ld for key index.", long(*size));
    return false;
  }
  return true;
}

// Inserts one key with the write lock held by the caller. A failure can leave some of the changes
// pending, so the caller must then unlock with abandon.
bool KeyIndexInsertLocked(TKEYINDEX* ki, const void* key, long snapshot) {
  SetProbe(ki, key);
  // Puts the caller's key in the cache under a reserved position, so that TKEYINDEX_CompareKeys
  // can fetch it like a stored key during the search.
  if (TCACHE_putProbe(ki->keyCache.get(), ki->probe.data()) != TCACHE_PROBE_KEY) {
    Fail(M, kInsert, 200, "Could not put temp key with keypos %ld to cache for find.", TCACHE_PROBE_KEY);
    return false;
  }
  const long node = TRBTRUNK_findEqual(ki->trunk.get(), TCACHE_PROBE_KEY);
  // Checked before the node is used: a comparison that fails returns 0, which the search would
  // take for a match.
  if (ki->failed) {
    Fail(M, kInsert, 300, "Could not search key index %s.", ki->fileName);
    return false;
  }
  if (node != 0) {
    // The data of a node is the position of the first pod in its key's chain.
    const long first = TRBTRUNK_getNodeData(ki->trunk.get(), node);
    if (ki->failed || !AppendPod(ki, first, snapshot) || ki->failed) {
      Fail(M, kInsert, 400, "Could not add pod to end of pod chain in key index.");
      return false;
    }
  } else {
    // A new key is laid out as pod, then key record, then trunk node. With 12-byte pods and p =
    // 1000, the text "abc" puts its key at 1012, and its record of 4 + 3 bytes ends at 1019.
    const long p = NextAdd(ki);
    const long record = IsText(ki) ? 4 + long(strnlen(reinterpret_cast<const char*>(ki->probe.data()),
                                                      size_t(ki->keySize)))
                                   : long(ki->keySize);
    // Leaves room for the node as well, so the file limit is met before anything is changed.
    if (p + TKEYINDEX_POD_SIZE + record + TRBTRUNK_NODE_SIZE > kMaxFilePosition) {
      Fail(M, kInsert, 450, "Key index %s is full.", ki->fileName);
      return false;
    }
    if (!PutPod(ki, p, TKEYINDEX_POD{0, 0, static_cast<int32_t>(snapshot)})) {
      Fail(M, kInsert, 500, "Could not put pod at offset %ld into cache.", p);
      return false;
    }
    if (!TCACHE_put(ki->keyCache.get(), p + TKEYINDEX_POD_SIZE, ki->probe.data())) {
      Fail(M, kInsert, 510, "Could not put key at offset %ld into cache.", p + TKEYINDEX_POD_SIZE);
      return false;
    }
    // The size is raised before the insert, so that the new key's position passes Inside if the
    // trunk has to compare it.
    const long end = p + TKEYINDEX_POD_SIZE + record;
    if (TRBTRUNK_setStoreSize(ki->trunk.get(), end) != 1) {
      Fail(M, kInsert, 520, "Could not set store size to %ld in trunk.", end);
      return false;
    }
    if (TRBTRUNK_insert(ki->trunk.get(), p + TKEYINDEX_POD_SIZE, p) != 1 || ki->failed) {
      Fail(M, kInsert, 530, "Could not insert entry into look-up for key pos %ld and pod offset %ld.",
           p + TKEYINDEX_POD_SIZE, p);
      return false;
    }
    // A chain of one pod ends where it begins.
    ki->lastPods[static_cast<int32_t>(p)] = static_cast<int32_t>(p);
  }
  // The lock is kept across a batch flush, so a long run of inserts goes on without others getting
  // in.
  if (++ki->batched >= kBatchFlush) {
    ki->batched = 0;
    return KeyIndexFlush(ki);
  }
  return true;
}

// Saving the head puts it among the pending writes, and Flush then writes it behind the rest. It
// needs the write lock and does not release it.
bool KeyIndexFlush(TKEYINDEX* ki) {
  if (TRBTRUNK_saveHead(ki->trunk.get()) != 1 || !Flush(ki)) {
    Fail(M, kUnlock, 220, "Error marking table update in key index.");
    return false;
  }
  return true;
}

}  // namespace tstore

// Creates a file that holds the header and nothing else; the trunk head is added when the index is
// first opened. Returns 1, or 0 on failure.
int TKEYINDEX_Create(const TKEYFIELD* keyField, const TDICT* dict, const char* fileName) {
  if (keyField == nullptr || fileName == nullptr) {
    Fail(M, kCreate, 50, "Invalid function arguments. %p, %p, %p", static_cast<const void*>(keyField),
         static_cast<const void*>(dict), static_cast<const void*>(fileName));
    return 0;
  }
  return Guard(M, kCreate, 0, [&]() -> int {
    // With a null second argument setlocale only reports the current locale and changes nothing.
    const char* locale = std::setlocale(LC_ALL, nullptr);
    if (locale == nullptr) {
      Fail(M, kCreate, 100, "Error in setting locale; msg=%s", "no locale");
      return 0;
    }
    Header h{TKEYINDEX_VERSION, 0, locale, 1, 0, 0, TKEYINDEX_METHOD_TRUNK, TKEYINDEX_HEADER_SIZE, 0};
    if (!KeySpec(keyField, dict, &h.keySize, &h.keyType, M, kCreate)) return 0;
    // Attach refuses a header that breaks this relation.
    h.headPosition = TKEYINDEX_HEADER_SIZE + h.keySize;
    std::unique_ptr<TFILE, FileCloser> f(TFILE_create_locked(fileName, 0, LockTimeout()));
    if (!f) {
      Fail(M, kCreate, 200, "Could not create key index %s.", fileName);
      return 0;
    }
    unsigned char b[TKEYINDEX_HEADER_SIZE];
    EncodeHeader(h, b);
    if (TFILE_write_at(f.get(), 0, b, sizeof b) != 0) {
      Fail(M, kCreate, 300, "Could not write header to key index %s.", fileName);
      // The handle is closed before the file is removed. TKEYINDEX_Open takes an existing file for
      // an index, so one with a partial header must not stay behind.
      f.reset();
      TFILE_remove(fileName);
      return 0;
    }
    UnlockCreated(f.get(), fileName);
    return 1;
  });
}

// Opens an index, creating it if the file does not exist, and returns it unlocked. The caller owns
// the handle and gives it to TKEYINDEX_Close.
TKEYINDEX* TKEYINDEX_Open(const TKEYFIELD* keyField, const TDICT* dict, const char* fileName) {
  if (keyField == nullptr || fileName == nullptr) {
    Fail(M, kOpen, 50, "Invalid function arguments. %p, %p, %p", static_cast<const void*>(keyField),
         static_cast<const void*>(dict), static_cast<const void*>(fileName));
    return nullptr;
  }
  return Guard(M, kOpen, static_cast<TKEYINDEX*>(nullptr), [&]() -> TKEYINDEX* {
    int32_t size = 0, type = 0;
    if (!KeySpec(keyField, dict, &size, &type, M, kOpen)) return nullptr;
    if (!TFILE_exists(fileName) && TKEYINDEX_Create(keyField, dict, fileName) != 1) {
      Fail(M, kOpen, 100, "Could not create key index %ld, %ld with filename %s.", long(keyField->kind),
           long(keyField->column), fileName);
      return nullptr;
    }
    auto ki = std::make_unique<TKEYINDEX>();
    ki->field = *keyField;
    ki->fileName = fileName;
    ki->file.reset(TFILE_open_for_locking(fileName, 0, LockTimeout()));
    if (!ki->file) {
      Fail(M, kOpen, 200, "Could not open key index filename %s.", fileName);
      return nullptr;
    }
    if (!LockFile(ki->file.get(), true, ki->fileName)) {
      Fail(M, kOpen, 210, "Could not write lock key index %s.", fileName);
      return nullptr;
    }
    // Opening may have to write the head of a new index. With the flag set, those writes stay
    // pending until UnlockIndex.
    ki->writeLocked = true;
    if (!Attach(ki.get(), size, type, kOpen)) {
      ki->writeLocked = false;
      Abandon(ki.get());
      UnlockFile(ki->file.get(), true, ki->fileName);
      return nullptr;
    }
    // An index whose head the open found as it is (nothing written, nothing to mend) is let
    // go without writing that head again: a reader leaves the file as it was.
    if (ki->pending.empty() && !ki->headPending && !ki->failed &&
        TRBTRUNK_getNextAddPosition(ki->trunk.get()) == ki->seenNext) {
      ki->writeLocked = false;
      ki->batched = 0;
      if (!UnlockFile(ki->file.get(), true, ki->fileName)) {
        Fail(M, kOpen, 300, "Could not write-unlock key index.");
        return nullptr;
      }
      return ki.release();
    }
    // Reached when there is something to write, such as the first head of a new index.
    if (!UnlockIndex(ki.get(), true, false, kOpen)) return nullptr;
    return ki.release();
  });
}

// Takes ownership of the handle and destroys it. If a lock is still held, it is released with
// abandon, so writes not yet flushed are lost.
void TKEYINDEX_Close(TKEYINDEX* index) {
  if (index == nullptr) {
    Fail(M, kClose, 50, "Invalid function argument. %p", static_cast<const void*>(index));
    return;
  }
  std::unique_ptr<TKEYINDEX> ki(index);
  if (ki->readLocked || ki->writeLocked) {
    Fail(M, kClose, 100, "Upon close, a key index is still read-locked or write-locked. %ld, %ld",
         long(ki->readLocked), long(ki->writeLocked));
    UnlockIndex(ki.get(), ki->writeLocked, true, kClose);
  }
}

// Takes and releases the write lock for a single key, so the caller must not hold a lock on this
// index. Returns 1 on success and 0 on failure.
int TKEYINDEX_Insert(TKEYINDEX* index, const void* key, long snapshotOffset) {
  if (index == nullptr || key == nullptr || snapshotOffset < 0 || snapshotOffset > kMaxFilePosition) {
    Fail(M, kInsert, 50, "Invalid function arguments. %p, %p, %ld", static_cast<const void*>(index), key,
         snapshotOffset);
    return 0;
  }
  return Guard(M, kInsert, 0, [&]() -> int {
    if (!LockIndex(index, true, kInsert)) return 0;
    const bool ok = KeyIndexInsertLocked(index, key, snapshotOffset);
    // A failed insert is abandoned, so a half-linked pod or key does not reach the file.
    if (!UnlockIndex(index, true, !ok, kInsert)) return 0;
    return ok ? 1 : 0;
  });
}

// Adds a snapshot to the key an iterator stands on, without searching the tree again. It takes no
// lock itself, so the caller must hold the write lock.
int TKEYINDEX_AddPod(TKEYINDEX* index, TRBTRUNK_ITER* at, long snapshotOffset) {
  if (index == nullptr || at == nullptr || snapshotOffset < 0) {
    Fail(M, kAddPod, 50, "Invalid function arguments. %p, %p, %ld", static_cast<const void*>(index),
         static_cast<const void*>(at), snapshotOffset);
    return 0;
  }
  return Guard(M, kAddPod, 0, [&]() -> int {
    // The iterator gives the node's data, which is the first pod of the chain.
    const int32_t* data = at->get(at);
    if (data == nullptr) return 0;
    index->failed = false;
    return AppendPod(index, *data, snapshotOffset) && !index->failed ? 1 : 0;
  });
}

// Returns 0 on success and -1 on failure, unlike the insert and pod functions, which return 1 and
// 0.
int TKEYINDEX_Lock(TKEYINDEX* index, int write) {
  if (index == nullptr) {
    Fail(M, kLock, 50, "Invalid function arguments. %p, %ld", static_cast<const void*>(index), long(write));
    return -1;
  }
  return Guard(M, kLock, -1, [&] { return LockIndex(index, write != 0, kLock) ? 0 : -1; });
}

// The write argument must match the lock that is held; otherwise the call fails and the lock
// stays.
int TKEYINDEX_Unlock(TKEYINDEX* index, int write, int abandon) {
  if (index == nullptr || (write ? !index->writeLocked : !index->readLocked)) {
    Fail(M, kUnlock, 50, "Invalid function arguments. %p, %ld, %ld", static_cast<const void*>(index), long(write),
         long(abandon));
    return -1;
  }
  return Guard(M, kUnlock, -1, [&] { return UnlockIndex(index, write != 0, abandon != 0, kUnlock) ? 0 : -1; });
}

// The trunk's comparison: it gets positions, not keys, and fetches both keys through the key
// cache. One of them may be the probe position. The trunk takes any result as an order, so a
// failure returns 0 and is made known through the failed flag.
int TKEYINDEX_CompareKeys(TRBTRUNK* trunk, long firstKey, long secondKey) {
  auto* ki = static_cast<TKEYINDEX*>(TRBTRUNK_getStore(trunk));
  if (ki == nullptr) return 0;
  if (!TCACHE_get(ki->keyCache.get(), firstKey, ki->keyA.data())) {
    ki->failed = true;
    Fail(M, kCompare, 100, "Could not get first key, at pos %ld, from key cache.", firstKey);
    return 0;
  }
  if (!TCACHE_get(ki->keyCache.get(), secondKey, ki->keyB.data())) {
    ki->failed = true;
    Fail(M, kCompare, 200, "Could not get second key, at pos %ld, from key cache.", secondKey);
    return 0;
  }
  return CompareValues(ki, ki->keyA.data(), ki->keyB.data());
}

// Reads the head or a node for the trunk and checks a node before the trunk follows it.
int TKEYINDEX_ReadAt(void* store, long pos, unsigned long size, void* buffer) {
  auto* ki = static_cast<TKEYINDEX*>(store);
  if (!ki->readLocked && !ki->writeLocked) NeedLock("get");
  auto* out = static_cast<unsigned char*>(buffer);
  // The head lies below Lowest, so it has to be handled before the Inside check.
  if (pos == ki->headPosition) {
    if (!ReadBytes(ki, pos, size, out))
      return Damaged(ki, kReadAt, 100, "Could not read trunk head of key index %s.", ki->fileName);
    return 1;
  }
  if (!Inside(ki, pos, long(size)) || size != TRBTRUNK_NODE_SIZE || !ReadBytes(ki, pos, size, out))
    return Damaged(ki, kReadAt, 200, "Could not read trunk node at position %ld of key index %s.", pos, ki->fileName);
  const int32_t colour = tsl::LoadLE32(out);
  const int32_t key = tsl::LoadLE32(out, 16);
  // For a text only the length prefix is checked here; getKey checks the rest once the length is
  // known.
  const long keyBytes = IsText(ki) ? 4 : ki->keySize;
  // A node holds its colour at 0, three links to other nodes at 4, 8 and 12, its key at 16 and its
  // first pod at 20. The node links may be 0, but the key and the pod must exist.
  if ((colour != TRBTRUNK_RED && colour != TRBTRUNK_BLACK) || !LinkInside(ki, tsl::LoadLE32(out, 4), TRBTRUNK_NODE_SIZE) ||
      !LinkInside(ki, tsl::LoadLE32(out, 8), TRBTRUNK_NODE_SIZE) || !LinkInside(ki, tsl::LoadLE32(out, 12), TRBTRUNK_NODE_SIZE) ||
      key == 0 || !Inside(ki, key, keyBytes) || tsl::LoadLE32(out, 20) == 0 || !Inside(ki, tsl::LoadLE32(out, 20), TKEYINDEX_POD_SIZE))
    return Damaged(ki, kReadAt, 300, "Trunk node at position %ld in key index %s is damaged.", pos, ki->fileName);
  return 1;
}

int TKEYINDEX_WriteAt(void* store, long pos, unsigned long size, const void* buffer) {
  auto* ki = static_cast<TKEYINDEX*>(store);
  // Notes the root and next add position for Flush and Attach; both numbers lie in the first 8
  // bytes of the head.
  if (pos == ki->headPosition && size >= 8) {
    const auto* b = static_cast<const unsigned char*>(buffer);
    ki->pendingRoot = tsl::LoadLE32(b);
    ki->pendingNext = tsl::LoadLE32(b, 4);
    ki->headPending = true;
  }
  if (!WriteBytes(ki, pos, buffer, size, "put")) {
    ki->failed = true;
    return 0;
  }
  return 1;
}

// The pointer stops being valid when a lock reopens the file, so fetch it again after the
// generation has changed.
TRBTRUNK* TKEYINDEX_GetTrunk(TKEYINDEX* index) { return index != nullptr ? index->trunk.get() : nullptr; }
long TKEYINDEX_GetKeySize(const TKEYINDEX* index) { return index != nullptr ? index->keySize : -1; }
long TKEYINDEX_GetKeyType(const TKEYINDEX* index) { return index != nullptr ? index->keyType : -1; }
// Room needed for a key in memory, which for a text is one byte more than the key size. Buffers
// passed to TKEYINDEX_GetKey should have this size.
long TKEYINDEX_GetKeyBufferSize(const TKEYINDEX* index) {
  return index != nullptr ? static_cast<long>(index->keyBytes) : -1;
}
// Compare it across locks: a new value means that positions remembered from before belong to a
// replaced file.
long TKEYINDEX_GetGeneration(const TKEYINDEX* index) { return index != nullptr ? index->generation : -1; }
const char* TKEYINDEX_GetFileName(const TKEYINDEX* index) {
  return index != nullptr ? index->fileName.c_str() : nullptr;
}

int TKEYINDEX_GetKey(TKEYINDEX* index, long keyPosition, void* buffer) {
  if (index == nullptr || buffer == nullptr) {
    Fail(M, kReader, 50, "Invalid function arguments. %p, %ld, %p", static_cast<const void*>(index), keyPosition,
         buffer);
    return 0;
  }
  return TCACHE_get(index->keyCache.get(), keyPosition, buffer) ? 1 : 0;
}

// Returns the position to search for with the trunk, or 0 on invalid arguments. Inserts use the
// same probe, so it holds the key only until the next insert or probe.
long TKEYINDEX_PutProbeKey(TKEYINDEX* index, const void* key) {
  if (index == nullptr || key == nullptr) {
    Fail(M, kReader, 60, "Invalid function arguments. %p, %p", static_cast<const void*>(index), key);
    return 0;
  }
  SetProbe(index, key);
  return TCACHE_putProbe(index->keyCache.get(), index->probe.data());
}

int TKEYINDEX_GetPod(TKEYINDEX* index, long position, TKEYINDEX_POD* pod) {
  if (index == nullptr || pod == nullptr) {
    Fail(M, kReader, 70, "Invalid function arguments. %p, %ld, %p", static_cast<const void*>(index), position,
         static_cast<const void*>(pod));
    return 0;
  }
  return GetPod(index, position, pod) ? 1 : 0;
}

// Overwrites a pod within the data area; a position at or past the next add position is refused,
// so it cannot append.
int TKEYINDEX_PutPod(TKEYINDEX* index, long position, const TKEYINDEX_POD* pod) {
  if (index == nullptr || pod == nullptr || !Inside(index, position, TKEYINDEX_POD_SIZE)) {
    Fail(M, kReader, 80, "Invalid function arguments. %p, %ld, %p", static_cast<const void*>(index), position,
         static_cast<const void*>(pod));
    return 0;
  }
  return PutPod(index, position, *pod) ? 1 : 0;
}

// Compares two keys in memory by the same order as the trunk. Null arguments give 0, which is also
// the answer for equal keys.
int TKEYINDEX_CompareKeyValues(const TKEYINDEX* index, const void* a, const void* b) {
  if (index == nullptr || a == nullptr || b == nullptr) return 0;
  return CompareValues(index, static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b));
}
