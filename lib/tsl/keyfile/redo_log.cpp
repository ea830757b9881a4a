// The image file of a keyed file is this engine's redo log. A change (a write phase of a
// file written through, a batch of a load, everything between two flushes) goes into it
// first as one frame: for each node it changed, the node's whole image when this is the
// node's first change since the log began, else the bytes that changed (where, how many
// went, which came in); the file's header the same way. One sync of the log makes the
// change durable, and then it goes to the file in place, unsynced. A file opened exclusive
// keeps the nodes of its small changes in the pool instead, out of the file, and the log
// holds only the bytes each change moved; the checkpoint puts their changed pages into the
// log whole (over the file's own bytes of the others), syncs it and writes them in place.
// A checkpoint (every so many changes, once the log is long or many nodes are kept, at a
// flush, at close) syncs the file and begins the log again.
//
// After a killed process or a power cut the file in place may hold any mix of the writes
// made since the last checkpoint, torn ones among them; every node they touched has its
// whole image and every later change in the log. Rolling the log forward over the file
// therefore gives exactly the state after the last change the log holds whole.
//
// Log header (the first sector; the frames begin at the second page):
//    0  "KFREDOLG"
//    8  generation (random: the frames of another generation are not this log's)
//   16  end of the frames whose changes are all in place (a shared file's writers set it)
//   24  their count, 32 the checksum of the last of them
//   40  changes of the generation, 44 flags (1: one was synced)
//   48  the update counter of the last change put in place
//   56  checksum of the file's header when the generation began
//   64  checksum of bytes 0 to 63
// Frame:
//    0  'KFRF', 4 its length, 8 generation, 16 its number in the generation (from 1)
//   24  kind (1 a part of a change, 2 the last frame of one), 26 0, 28 entries
//   32  checksum of the frame (all but this field), chained with the previous frame's
//   40  entries: type (1 node image, 2 node edits, 3 header image, 4 header edits, 5 a
//       node the file got in place, synced, before the frame, 6 pages of a node, 7 pages
//       of a node over the file's bytes of it), edits,
//       length of what follows, node (-1 for the header); then an image's bytes up to its
//       last that is not zero, or the edits: offset, bytes removed, bytes inserted (16 bits
//       each) and the inserted bytes, or the pages: which of the node's file pages (a byte,
//       bit i the i-th) and their bytes.
//
// What the log needs of a node, for a change after a power failure tore its writes in
// place, is the bytes of every file page of it that was written since the checkpoint: the
// first change of a page since then puts the page whole, later changes of pages the log
// holds put only the bytes that changed.
#include <pthread.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine.h"
#include "repair_impl.h"
#include "vzk/os/file.h"
#include "vzk/os/file_lock.h"

namespace tsl::kf {
namespace {

constexpr char kMagic[8] = {'K', 'F', 'R', 'E', 'D', 'O', 'L', 'G'};
constexpr int kHeadBytes = 72;
constexpr uint32_t kFrameMagic = 0x4652464Bu;  // "KFRF"
constexpr int kFrameHead = 40;
constexpr int kEntryHead = 8;
constexpr int kKindPart = 1, kKindCommit = 2;
// Flags of the log's header: a change of the generation was synced; changes were made
// outside the log since the generation began (its mark of the last change put in place
// then tells nothing about the update counter).
constexpr uint32_t kDurable = 1, kUnlogged = 2;
constexpr int kNodeImage = 1, kNodeEdits = 2, kHdrImage = 3, kHdrEdits = 4, kNodeInPlace = 5, kNodePages = 6,
              kNodeOverFile = 7;
constexpr int64_t kMaxFrame = int64_t{1} << 30;
// A frame is written out as a part once it holds this much.
constexpr size_t kPartBytes = size_t{4} << 20;
// The log grows ahead of its frames, written as zeros, so that later frames overwrite
// bytes the file has and a sync of the log needs no change of its length: by as much as it
// has, at least 64 KiB and at most 4 MiB at a time.
constexpr int64_t kRoomAheadLeast = int64_t{64} << 10, kRoomAheadMost = int64_t{4} << 20;
// What a closed log keeps of its room.
constexpr int64_t kRoomKept = int64_t{64} << 10;

uint32_t g_checkpointCommits = kCheckpointCommits;
int64_t g_checkpointBytes = int64_t{16} << 20;
// A change with at least this many nodes that the committed file does not use (a load's
// batch) writes those in place first, synced, and the log holds only the others.
int g_freshLeast = 8;
// The most nodes a change may have for them to be kept out of the file until the checkpoint.
constexpr int kHoldMostPerChange = 16;

void St64(uint8_t* p, uint64_t v) {
  St32(p, uint32_t(v));
  St32(p + 4, uint32_t(v >> 32));
}

uint64_t Mix(uint64_t h, uint64_t w) {
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// Tells a whole frame from one torn or left from before. Four lanes, so that the sum of a
// node image costs little beside its write.
uint64_t Sum(const uint8_t* p, size_t n, uint64_t seed) {
  uint64_t h[4] = {seed, seed ^ 1, seed ^ 2, seed ^ 3}, w[4];
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    std::memcpy(w, p + i, 32);
    for (int k = 0; k < 4; ++k) h[k] = Mix(h[k], w[k]);
  }
  for (; i < n; ++i) h[0] = Mix(h[0], p[i]);
  return Mix(Mix(Mix(Mix(h[0], h[1]), h[2]), h[3]), n);
}

uint64_t Seed(uint64_t epoch) { return Mix(epoch, 0x6b667265646f6c67ull); }

uint64_t FrameSum(const uint8_t* fr, size_t len, uint64_t chain) {
  return Sum(fr + kFrameHead, len - kFrameHead, Sum(fr, 32, chain));
}

uint64_t HeaderSum(const uint8_t* raw) { return Sum(raw, kHeaderSize, 0x68656164ull); }

// A generation's tag: random for each process, then counted, so that a new generation
// needs no system call.
struct TagSource {
  uint64_t seed = 0, serial = 0;
  bool seeded = false;
};
TagSource g_tags;

uint64_t NewTag() {
  if (!g_tags.seeded) {
    static const bool once = [] {
      // A forked child draws its own.
      pthread_atfork(nullptr, nullptr, [] { g_tags.seeded = false; });
      return true;
    }();
    (void)once;
    uint64_t r = 0;
    if (getrandom(&r, sizeof r, GRND_NONBLOCK) != sizeof r) {
      timespec ts{};
      clock_gettime(CLOCK_MONOTONIC, &ts);
      r = Mix(uint64_t(ts.tv_nsec) ^ (uint64_t(ts.tv_sec) << 30), g_tags.seed);
    }
    g_tags.seed = Mix(r, uint64_t(getpid()));
    g_tags.seeded = true;
  }
  const uint64_t t = Mix(g_tags.seed, ++g_tags.serial);
  return t != 0 ? t : 1;
}

// ---- The log's header ------------------------------------------------------------------

struct LogHead {
  uint64_t epoch = 0;
  int64_t appliedEnd = kFrameStart;
  uint64_t appliedSeq = 0, appliedChain = 0;
  uint32_t commits = 0, flags = 0;
  int32_t appliedCounter = 0;
  uint64_t baseSum = 0;  // the file's header when the generation began
};

bool ReadHead(FileState& f, LogHead* h) {
  uint8_t b[kHeadBytes];
  const volatile uint8_t* v = f.log.view;
  if (v != nullptr) {
    for (int i = 0; i < kHeadBytes; ++i) b[i] = v[i];
  } else {
    size_t got = 0;
    if (f.log.fd < 0 || vzk::os::ReadAt(f.log.fd, b, kHeadBytes, 0, &got) != 0 || got != size_t(kHeadBytes))
      return false;
  }
  if (std::memcmp(b, kMagic, 8) != 0 || Ld64u(b + 64) != Sum(b, 64, 0x6c6f67ull)) return false;
  h->epoch = Ld64u(b + 8);
  h->appliedEnd = int64_t(Ld64u(b + 16));
  h->appliedSeq = Ld64u(b + 24);
  h->appliedChain = Ld64u(b + 32);
  h->commits = Ld32u(b + 40);
  h->flags = Ld32u(b + 44);
  h->appliedCounter = Ld32(b + 48);
  h->baseSum = Ld64u(b + 56);
  return h->epoch != 0 && h->appliedEnd >= kFrameStart;
}

// Whether a change the log holds may not be all in the file: the mark of the last one
// put in place is not the file's update counter; where changes were made outside the log,
// a frame past the last one put in place.
bool HotBy(FileState& f, const LogHead& h) {
  if ((h.flags & kUnlogged) == 0) return h.appliedCounter != Ld32(f.diskHdr.data());
  uint8_t head[kFrameHead];
  size_t got = 0;
  return vzk::os::ReadAt(f.log.fd, head, kFrameHead, off_t(h.appliedEnd), &got) == 0 && got == size_t(kFrameHead) &&
         Ld32u(head) == kFrameMagic && Ld64u(head + 8) == h.epoch && Ld64u(head + 16) == h.appliedSeq + 1;
}

int WriteHead(FileState& f) {
  LogState& L = f.log;
  // A log just made gets its whole first page, so that it can be mapped.
  std::vector<uint8_t> b(size_t(L.room < kFrameStart ? kFrameStart : kHeadBytes), 0);
  std::memcpy(b.data(), kMagic, 8);
  St64(b.data() + 8, L.epoch);
  St64(b.data() + 16, uint64_t(L.end));
  St64(b.data() + 24, L.seq);
  St64(b.data() + 32, L.chain);
  St32(b.data() + 40, L.commits);
  St32(b.data() + 44, uint32_t((L.durable ? kDurable : 0) | (L.unlogged ? kUnlogged : 0)));
  St32(b.data() + 48, L.appliedCounter);
  St64(b.data() + 56, L.baseSum);
  St64(b.data() + 64, Sum(b.data(), 64, 0x6c6f67ull));
  if (vzk::os::WriteAt(L.fd, b.data(), b.size(), 0) != 0) return KF_WRITEFAIL;
  L.room = std::max<int64_t>(L.room, int64_t(b.size()));
  return 0;
}

uint64_t BaseSumOf(FileState& f) { return HeaderSum(f.diskHdr.data()); }

// A new generation: the frames before it are no longer the log's.
int StartGeneration(FileState& f, bool unlogged = false) {
  LogState& L = f.log;
  L.epoch = NewTag();
  L.end = L.tailEnd = kFrameStart;
  L.seq = L.tailSeq = 0;
  L.chain = L.tailChain = Seed(L.epoch);
  L.commits = 0;
  L.durable = false;
  L.unlogged = unlogged;
  if (++L.gen == 0) L.gen = 1;
  L.hdrBased = 0;
  L.hdrHeld = false;  // a generation begins over the header the file holds
  L.appliedCounter = Ld32(f.diskHdr.data());
  L.baseSum = BaseSumOf(f);
  const bool syncHead = L.overFile;
  L.overFile = false;
  if (int rc = WriteHead(f); rc != 0) return rc;
  return syncHead && vzk::os::SyncFile(L.fd) != 0 ? KF_WRITEFAIL : 0;
}

// Makes the log when there is none and begins its generation if this handle has none yet.
int Ready(FileState& f) {
  LogState& L = f.log;
  if (L.fd < 0) {
    const bool existed = logopen(f, false) == 0;
    if (!existed) {
      if (logopen(f, true) != 0) return KF_WRITEFAIL;
      // The log's name must survive a power cut with the first change it holds.
      const size_t slash = f.name.rfind('/');
      const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : f.name.substr(0, slash);
      if (vzk::os::SyncFolder(folder.c_str()) != 0) return KF_WRITEFAIL;
    }
  }
  if (L.epoch == 0) return StartGeneration(f);
  return 0;
}

// ---- Frames ----------------------------------------------------------------------------

void BeginFrame(LogState& L) {
  if (L.frame.capacity() < (size_t{64} << 10)) L.frame.reserve(size_t{64} << 10);
  L.frame.assign(size_t(kFrameHead), 0);
  L.frameEntries = 0;
}

uint8_t* PutEntry(LogState& L, int type, int edits, int32_t node, size_t payload) {
  const size_t at = L.frame.size();
  L.frame.resize(at + kEntryHead + payload);
  uint8_t* e = L.frame.data() + at;
  e[0] = uint8_t(type);
  e[1] = uint8_t(edits);
  St16(e + 2, uint16_t(payload));
  St32(e + 4, node);
  ++L.frameEntries;
  return e + kEntryHead;
}

// The library's memcmp compares a block of bytes many at a time: blocks that are the same
// are passed over with it, and only a block that differs is looked at word by word.
constexpr int kBlock = 256;
const uint8_t kZeros[kBlock] = {};

void PutImage(LogState& L, int type, int32_t node, const uint8_t* img, int size) {
  // Up to its last byte that is not zero: a node's free room is.
  int len = size;
  while (len >= kBlock && std::memcmp(img + len - kBlock, kZeros, kBlock) == 0) len -= kBlock;
  while (len > 0 && img[len - 1] == 0) --len;
  std::memcpy(PutEntry(L, type, 0, node, size_t(len)), img, size_t(len));
}

using Edit = LogEdit;

// The first place in [from, to) where a and b differ, or to.
int FirstDiff(const uint8_t* a, const uint8_t* b, int from, int to) {
  int i = from;
  while (i + kBlock <= to && std::memcmp(a + i, b + i, kBlock) == 0) i += kBlock;
  for (uint64_t x, y; i + 8 <= to; i += 8) {
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  while (i < to && a[i] == b[i]) ++i;
  return i;
}

// How many bytes (at most max) before aEnd and bEnd are the same, counted back.
int CommonTail(const uint8_t* a, int aEnd, const uint8_t* b, int bEnd, int max) {
  int s = 0;
  while (s + kBlock <= max && std::memcmp(a + aEnd - s - kBlock, b + bEnd - s - kBlock, kBlock) == 0) s += kBlock;
  for (uint64_t x, y; s + 8 <= max; s += 8) {
    std::memcpy(&x, a + aEnd - s - 8, 8);
    std::memcpy(&y, b + bEnd - s - 8, 8);
    if (x != y) break;
  }
  while (s < max && a[aEnd - 1 - s] == b[bEnd - 1 - s]) ++s;
  return s;
}

// The edits that make now out of old exactly (every byte that differs lies in an edit, and
// a shift keeps only zeros past the entries); false when there are too many bytes in them to beat
// the whole image (or the node is not one whose entries can be followed).
bool Diff(const uint8_t* old, const uint8_t* now, int size, bool node, std::vector<Edit>* out) {
  out->clear();
  int budget = size / 2;
  const auto add = [&](Edit e) {
    budget -= e.inserted + 6;
    out->push_back(e);
    return budget > 0 && out->size() < 255;
  };
  // Runs of bytes that differ in place, runs a few bytes apart taken as one.
  const auto runs = [&](int from, int to) {
    int i = FirstDiff(old, now, from, to);
    while (i < to) {
      int last = i;
      for (int j = i + 1; j < to && j - last <= 8; ++j)
        if (old[j] != now[j]) last = j;
      if (!add(Edit{i, last + 1 - i, last + 1 - i, now + i})) return false;
      i = FirstDiff(old, now, last + 1, to);
    }
    return true;
  };
  if (!node) return runs(0, size);
  if (!runs(0, kEntryStart)) return false;
  // An entry put in or taken out of a node moves the entries after it: one edit from the
  // first byte that differs to the last that is not the same once moved. Past its entries
  // a node holds zeros (the check finds a node that does not damaged), which the edit's
  // shift keeps.
  const int freeOld = NFree(old), freeNew = NFree(now);
  if (freeOld < 0 || freeOld > kEntryArea || freeNew < 0 || freeNew > kEntryArea) return false;
  const int endOld = kEntryStart + kEntryArea - freeOld, endNew = kEntryStart + kEntryArea - freeNew;
  if (endOld == endNew) return runs(kEntryStart, size);
  const int p = FirstDiff(old, now, kEntryStart, std::min(endOld, endNew));
  const int s = CommonTail(old, endOld, now, endNew, std::min(endOld, endNew) - p);
  return add(Edit{p, endOld - s - p, endNew - s - p, now + p});
}

// Applies the edits in e (n of them, len bytes) to img; false when they do not fit.
bool ApplyEdits(uint8_t* img, int size, const uint8_t* e, int n, size_t len) {
  std::vector<uint8_t> out;  // only a roll-forward's length-changing edits need it
  size_t at = 0;
  for (int k = 0; k < n; ++k) {
    if (at + 6 > len) return false;
    const int o = Ld16(e + at), r = Ld16(e + at + 2), i = Ld16(e + at + 4);
    at += 6;
    if (o + r > size || size_t(i) > len - at || o + i > size) return false;
    if (r == i) {
      std::memcpy(img + o, e + at, size_t(i));
    } else {
      out.assign(img, img + size);
      std::memcpy(img + o, e + at, size_t(i));
      const int keep = std::min(size - o - r, size - o - i);
      std::memcpy(img + o + i, out.data() + o + r, size_t(keep));
      if (o + i + keep < size) std::memset(img + o + i + keep, 0, size_t(size - (o + i + keep)));
    }
    at += size_t(i);
  }
  return at == len;
}

// Puts the edits that make now out of old: 1, and the bytes [*lo, *hi) they change; 0 when
// the two are the same (nothing put); -1 when the whole image is to be put instead.
int PutEdits(LogState& L, int type, int32_t node, const uint8_t* old, const uint8_t* now, int size, int* lo,
             int* hi) {
  std::vector<Edit>& edits = L.edits;
  if (!Diff(old, now, size, type == kNodeEdits, &edits)) return -1;
  if (edits.empty()) return 0;
  *lo = edits.front().at;
  *hi = 0;
  // A shift changes the bytes up to the end of the longer of the two entry areas.
  const int moved = type == kNodeEdits ? kEntryStart + kEntryArea - std::min(NFree(old), NFree(now)) : size;
  for (const Edit& e : edits) *hi = std::max(*hi, e.removed == e.inserted ? e.at + e.inserted : moved);
  size_t payload = 0;
  for (const Edit& e : edits) payload += 6 + size_t(e.inserted);
  uint8_t* p = PutEntry(L, type, int(edits.size()), node, payload);
  for (const Edit& e : edits) {
    St16(p, uint16_t(e.at));
    St16(p + 2, uint16_t(e.removed));
    St16(p + 4, uint16_t(e.inserted));
    std::memcpy(p + 6, e.bytes, size_t(e.inserted));
    p += 6 + e.inserted;
  }
  return 1;
}

// The bytes [*from, *to) of node n that its i-th file page holds (as the file lays nodes
// out: each one begins a quarter of a page into a page).
bool PieceOf(int32_t n, int i, int* from, int* to) {
  constexpr int64_t kPage = 4096;
  const int64_t at = NodeOffset(n);
  int p = 0;
  for (int k = 0; p < kNodeSize; ++k) {
    const int end = int(std::min<int64_t>(kNodeSize, (at + p) / kPage * kPage + kPage - at));
    if (k == i) {
      *from = p;
      *to = end;
      return true;
    }
    p = end;
  }
  return false;
}

// The pages of node n that hold any of its bytes [from, to).
uint32_t PagesOfBytes(int32_t n, int from, int to) {
  uint32_t mask = 0;
  int a, z;
  for (int i = 0; PieceOf(n, i, &a, &z); ++i)
    if (a < to && from < z) mask |= 1u << i;
  return mask;
}

// The pages of node n whose bytes the log holds in this generation.
uint32_t BasedPages(const LogState& L, int32_t n) {
  if (n < 0 || size_t(n) >= L.based.size() || uint32_t(L.based[size_t(n)] >> 8) != L.gen) return 0;
  return uint32_t(L.based[size_t(n)] & kAllPages);
}

void AddBased(LogState& L, int32_t n, uint32_t pages) {
  if (n < 0) return;
  if (L.based.size() <= size_t(n)) L.based.resize(size_t(n) + 1, 0);
  L.based[size_t(n)] = (uint64_t(L.gen) << 8) | BasedPages(L, n) | pages;
}

// Puts the bytes of the pages in mask of node n.
void PutPages(LogState& L, int32_t n, uint32_t mask, const uint8_t* node, int type = kNodePages) {
  size_t len = 1;
  int from, to;
  for (int i = 0; PieceOf(n, i, &from, &to); ++i)
    if (mask >> i & 1) len += size_t(to - from);
  uint8_t* p = PutEntry(L, type, 0, n, len);
  *p++ = uint8_t(mask);
  for (int i = 0; PieceOf(n, i, &from, &to); ++i)
    if (mask >> i & 1) {
      std::memcpy(p, node + from, size_t(to - from));
      p += to - from;
    }
}

// Lays the pages of an entry over img; false when they do not add up.
bool ApplyPages(uint8_t* img, int32_t n, const uint8_t* p, size_t len) {
  if (len < 1) return false;
  const uint32_t mask = p[0];
  size_t at = 1;
  int from, to;
  for (int i = 0; PieceOf(n, i, &from, &to); ++i) {
    if ((mask >> i & 1) == 0) continue;
    if (at + size_t(to - from) > len) return false;
    std::memcpy(img + from, p + at, size_t(to - from));
    at += size_t(to - from);
  }
  return at == len;
}

// Writes the frame built at the tail of the change; the log grows ahead as it needs.
int WriteFrame(FileState& f, int kind) {
  LogState& L = f.log;
  uint8_t* fr = L.frame.data();
  const size_t len = L.frame.size();
  St32(fr, kFrameMagic);
  St32(fr + 4, uint32_t(len));
  St64(fr + 8, L.epoch);
  St64(fr + 16, L.tailSeq + 1);
  St16(fr + 24, uint16_t(kind));
  St16(fr + 26, 0);
  St32(fr + 28, L.frameEntries);
  const uint64_t sum = FrameSum(fr, len, L.tailChain);
  St64(fr + 32, sum);
  const int64_t at = L.tailEnd, to = at + int64_t(len);
  int64_t room = L.room;
  if (to > room) {
    room = (to + std::clamp(room, kRoomAheadLeast, kRoomAheadMost) + 4095) / 4096 * 4096;
    L.frame.resize(size_t(room - at), 0);
  }
  const int e = vzk::os::WriteAt(L.fd, L.frame.data(), L.frame.size(), off_t(at));
  L.frame.resize(len);
  if (e != 0) return KF_WRITEFAIL;
  L.room = room;
  L.tailEnd = to;
  L.tailSeq += 1;
  L.tailChain = sum;
  return 0;
}

// Writes the frame built so far as a part of the change when it has grown large.
int MaybePart(FileState& f) {
  if (f.log.frame.size() < kPartBytes) return 0;
  if (int rc = WriteFrame(f, kKindPart); rc != 0) return rc;
  BeginFrame(f.log);
  return 0;
}

// ---- Reading the log back --------------------------------------------------------------

// The frames of the generation from a position on and before upTo, each whole and chained
// to the one before, are handed to fn(frame, len, kind); it answers false to stop. *end,
// *seq, *chain advance over the frames handed. The log is read ahead in large pieces.
template <class Fn>
void EachFrame(FileState& f, uint64_t epoch, int64_t upTo, int64_t* end, uint64_t* seq, uint64_t* chain, Fn&& fn) {
  std::vector<uint8_t> win;
  int64_t winAt = 0, ahead = 4096;
  // The bytes [at, at + n) of the log, read when the window does not hold them (more at a
  // time the further the frames go).
  const auto bytes = [&](int64_t at, int64_t n) -> const uint8_t* {
    if (at >= winAt && at + n <= winAt + int64_t(win.size())) return win.data() + (at - winAt);
    const int64_t want = std::min(upTo - at, std::max(n, ahead));
    ahead = std::min<int64_t>(ahead * 4, int64_t{1} << 20);
    win.resize(size_t(want));
    size_t got = 0;
    if (vzk::os::ReadAt(f.log.fd, win.data(), win.size(), off_t(at), &got) != 0) got = 0;
    win.resize(got);
    winAt = at;
    return int64_t(got) >= n ? win.data() : nullptr;
  };
  for (;;) {
    if (*end + kFrameHead > upTo) return;
    const uint8_t* head = bytes(*end, kFrameHead);
    if (head == nullptr) return;
    const int64_t len = Ld32u(head + 4);
    const int kind = Ld16(head + 24);
    if (Ld32u(head) != kFrameMagic || Ld64u(head + 8) != epoch || Ld64u(head + 16) != *seq + 1 ||
        len < kFrameHead || len > kMaxFrame || *end + len > upTo || (kind != kKindPart && kind != kKindCommit))
      return;
    const uint8_t* fr = bytes(*end, len);
    if (fr == nullptr) return;
    const uint64_t sum = Ld64u(fr + 32);
    if (sum != FrameSum(fr, size_t(len), *chain)) return;
    if (!fn(fr, size_t(len), kind)) return;
    *end += len;
    *seq += 1;
    *chain = sum;
  }
}

// Calls fn(type, edits, node, payload, length) for each entry of a frame; false when the
// frame's entries do not add up.
template <class Fn>
bool EachEntry(const uint8_t* fr, size_t len, Fn&& fn) {
  const uint32_t count = Ld32u(fr + 28);
  size_t at = kFrameHead;
  for (uint32_t k = 0; k < count; ++k) {
    if (at + kEntryHead > len) return false;
    const uint8_t* e = fr + at;
    const size_t n = Ld16(e + 2);
    if (at + kEntryHead + n > len) return false;
    if (!fn(int(e[0]), int(e[1]), Ld32(e + 4), e + kEntryHead, n)) return false;
    at += kEntryHead + n;
  }
  return at == len;
}

// The state the frames give, built up change by change.
struct Replay {
  FileState& f;
  LogContents* c;
  bool haveHdr = false;
  std::unordered_set<uint64_t> headers;  // every header a committed change left

  bool Base(int32_t n) {
    if (c->Has(n)) return true;
    // Never met a whole image: the file's bytes (which the log always holds first).
    return FileBytes(n);
  }

  // Node n's image becomes the file's bytes of it.
  bool FileBytes(int32_t n) {
    if (n < 0 || n > (int32_t(1) << 26)) return false;
    if (c->images.size() <= size_t(n)) c->images.resize(size_t(n) + 1);
    const bool listed = c->Has(n);
    c->images[size_t(n)].assign(kNodeSize, 0);
    std::vector<uint8_t> raw(kNodeSize + kBufSlack);
    if (fileSeek(f, n, kNodeSize, kHeaderArea) == 0) {
      const int64_t from = f.seekPos;
      if (ciread(f, raw.data(), kNodeSize) == 0 || f.seekPos > from)
        std::memcpy(c->images[size_t(n)].data(), raw.data(), size_t(f.seekPos - from));
    }
    if (!listed) c->order.push_back(n);
    return true;
  }

  bool Entry(int type, int edits, int32_t node, const uint8_t* p, size_t n) {
    switch (type) {
      case kNodeImage:
        if (node < 0 || n > size_t(kNodeSize) || node > (int32_t(1) << 26)) return false;
        if (!c->Has(node)) {
          if (c->images.size() <= size_t(node)) c->images.resize(size_t(node) + 1);
          c->order.push_back(node);
        }
        c->images[size_t(node)].assign(kNodeSize, 0);
        std::memcpy(c->images[size_t(node)].data(), p, n);
        return true;
      case kNodeEdits: {
        if (!Base(node) || !ApplyEdits(c->images[size_t(node)].data(), kNodeSize, p, edits, n)) return false;
        // A shift moves in bytes from past the entries, which the file may hold from a later
        // change (a page of the node first written after this one): past its entries a node
        // holds zeros.
        uint8_t* img = c->images[size_t(node)].data();
        const int free = NFree(img);
        if (free >= 0 && free <= kEntryArea) std::memset(img + kNodeSize - free, 0, size_t(free));
        return true;
      }
      case kNodePages:
        return Base(node) && ApplyPages(c->images[size_t(node)].data(), node, p, n);
      case kNodeOverFile:
        // A checkpoint's: the node is the file's bytes with these pages over them (the file
        // never had the others written since the log began, whatever a power cut tore).
        return FileBytes(node) && ApplyPages(c->images[size_t(node)].data(), node, p, n);
      case kNodeInPlace:
        // The file holds it as the change left it; an image from before is not its own.
        if (node < 0 || n != 0) return false;
        if (c->Has(node)) c->images[size_t(node)].clear();
        return true;
      case kHdrImage:
        if (n > size_t(kHeaderSize)) return false;
        std::memset(c->rawHdr, 0, kHeaderSize);
        std::memcpy(c->rawHdr, p, n);
        haveHdr = true;
        return true;
      case kHdrEdits:
        if (!haveHdr) {
          std::memcpy(c->rawHdr, f.diskHdr.data(), kHeaderSize);
          haveHdr = true;
        }
        return ApplyEdits(c->rawHdr, kHeaderSize, p, edits, n);
      default:
        return false;
    }
  }
};

// The file is shared with other processes that have it open now.
bool OthersHaveIt(FileState& f) {
  if (f.shareMode == 'E' || f.fd < 0) return false;
  bool conflict = false;
  // Our own slot is held through this descriptor, which never conflicts with itself.
  if (vzk::os::TestLockRange(f.fd, vzk::os::LockKind::Write, kShareByte0, kShareSlots, &conflict) != 0) return true;
  return conflict;
}

// The handle holds what the file now holds.
void Refreshed(FileState& f, const Header& h, const uint8_t* raw, bool keepHeld = false) {
  PoolForgetFile(f, keepHeld);
  f.hdr = h;
  std::memcpy(f.diskHdr.data(), raw, kHeaderSize);
  f.hdrDirty = false;
  f.updSeen = h.updCount;
  if (f.nodeBuf.size() < size_t(h.nodesPresent)) f.nodeBuf.resize(size_t(h.nodesPresent), -1);
  f.pathTree = -1;
  f.lastLeaf = -1;
  f.lastIndex = 0;
  f.owedFrom = -1;
  f.roomEnd = NodeOffset(h.nodesPresent);
  f.extended = false;
  for (Cursor& c : f.cursors)
    if (c.present) c.stale = true;
}

void ClearSpills(LogState& L) {
  for (int32_t n : L.spilled)
    if (size_t(n) < L.spilledAt.size()) L.spilledAt[size_t(n)] = -1;
  L.spilled.clear();
}

bool Spilled(const LogState& L, int32_t n) {
  return n >= 0 && size_t(n) < L.spilledAt.size() && L.spilledAt[size_t(n)] >= 0;
}

// Reads a node image the change put into the log.
int ReadSpilled(FileState& f, int32_t n, uint8_t* node) {
  std::vector<uint8_t> b(kEntryHead + kNodeSize);
  size_t got = 0;
  if (vzk::os::ReadAt(f.log.fd, b.data(), b.size(), off_t(f.log.spilledAt[size_t(n)]), &got) != 0 ||
      got < size_t(kEntryHead))
    return -1;
  const size_t len = Ld16(b.data() + 2);
  if (b[0] != kNodeImage || Ld32(b.data() + 4) != n || len > size_t(kNodeSize) || got < kEntryHead + len) return -1;
  std::memcpy(node, b.data() + kEntryHead, len);
  std::memset(node + len, 0, size_t(kNodeSize) - len);
  return 0;
}

// Learns the frames that other processes committed since this handle last looked: which
// nodes have their whole image in the generation.
void Learn(FileState& f, const LogHead& h) {
  LogState& L = f.log;
  EachFrame(f, L.epoch, h.appliedEnd, &L.end, &L.seq, &L.chain, [&](const uint8_t* fr, size_t len, int) {
    if (L.seq >= h.appliedSeq) return false;
    return EachEntry(fr, len, [&](int type, int, int32_t node, const uint8_t* p, size_t n) {
      if (node >= 0 && node < (int32_t(1) << 26)) {
        if (type == kNodeImage) AddBased(L, node, kAllPages);
        if ((type == kNodePages || type == kNodeOverFile) && n > 0) AddBased(L, node, p[0] & kAllPages);
      }
      if (type == kHdrImage) L.hdrBased = L.gen;
      return true;
    });
  });
  if (L.seq != h.appliedSeq) {
    // The frames could not be followed: whole images from now on are always right.
    if (++L.gen == 0) L.gen = 1;
    L.hdrBased = 0;
    L.end = h.appliedEnd;
    L.seq = h.appliedSeq;
    L.chain = h.appliedChain;
  }
}

// Nodes past the high-water mark that are not zeros hold what no committed change wrote:
// the new nodes a large change put in place before it committed, when the power failed
// before the commit reached the log. They become zeros again.
int ClearUncommitted(FileState& f) {
  const int32_t first = FirstUncommittedNode(f);
  if (first == -2) return KF_NONODE;
  if (first < 0) return 0;
  static const uint8_t kZeroNode[kNodeSize] = {};
  uint8_t probe[1];
  for (int32_t n = first;; ++n) {
    if (fileSeek(f, n, kNodeSize, kHeaderArea) != 0 || ciread(f, probe, 1) != 0) break;
    if (fileSeek(f, n, kNodeSize, kHeaderArea) != 0 || ciwrite(f, kZeroNode, kNodeSize) != 0) return KF_WRITEFAIL;
  }
  return upddisk(f) == 0 ? 0 : KF_WRITEFAIL;
}

}  // namespace

void SetLogCheckpoint(uint32_t commits, int64_t bytes, int freshLeast) {
  g_checkpointCommits = std::max<uint32_t>(commits, 1);
  g_checkpointBytes = std::max<int64_t>(bytes, kFrameStart);
  g_freshLeast = std::max(freshLeast, 1);
}

bool HeaderDiffers(const FileState& f) {
  uint8_t now[kHeaderSize];
  EncodeHeader(f.hdr, now);
  return std::memcmp(now + 4, f.diskHdr.data() + 4, kHeaderSize - 4) != 0;
}

int LogSpill(FileState& f, int32_t n, const uint8_t* node) {
  LogState& L = f.log;
  if (int rc = Ready(f); rc != 0) return rc;
  BeginFrame(L);
  PutImage(L, kNodeImage, n, node, kNodeSize);
  const int64_t at = L.tailEnd + kFrameHead;
  if (int rc = WriteFrame(f, kKindPart); rc != 0) return rc;
  if (L.spilledAt.size() <= size_t(n)) L.spilledAt.resize(size_t(n) + 1, -1);
  if (L.spilledAt[size_t(n)] < 0) L.spilled.push_back(n);
  L.spilledAt[size_t(n)] = at;
  return 0;
}

int LogReadSpilled(FileState& f, int32_t n, uint8_t* node, bool* found) {
  *found = Spilled(f.log, n);
  return *found ? ReadSpilled(f, n, node) : 0;
}

void LogAbandon(FileState& f) {
  LogState& L = f.log;
  L.tailEnd = L.end;
  L.tailSeq = L.seq;
  L.tailChain = L.chain;
  ClearSpills(L);
  // The header goes back to what the file holds, as the nodes do (those held out of the
  // file to what their last commit left).
  Header h;
  if (DecodeHeader(f.diskHdr.data(), &h) == 0) Refreshed(f, h, f.diskHdr.data(), true);
  else PoolForgetFile(f, true);
}

int LogCommit(FileState& f, bool sync) {
  LogState& L = f.log;
  std::vector<Buf*> bufs;
  PoolDirtyBuffers(f, &bufs);
  uint8_t raw[kHeaderSize];
  EncodeHeader(f.hdr, raw);
  const bool hdrChanged = std::memcmp(raw, f.diskHdr.data(), kHeaderSize) != 0;
  if (bufs.empty() && L.spilled.empty()) {
    if (!hdrChanged) return 0;
    if (std::memcmp(raw + 4, f.diskHdr.data() + 4, kHeaderSize - 4) == 0) {
      // The phase raised the counter and changed nothing: the file stays as it is.
      f.hdr.updCount = Ld32(f.diskHdr.data());
      f.updSeen = f.hdr.updCount;
      f.hdrDirty = false;
      return 0;
    }
  }
  // Until the log holds the change whole, a failure leaves the file as the last change
  // left it, and the change is dropped.
  const auto fail = [&] {
    LogAbandon(f);
    return KF_WRITEFAIL;
  };
  if (Ready(f) != 0) return fail();
  // A shared file that syncs nothing guards only against killed writers, and a change of
  // one page of one node whose header changes in nothing but its update counter needs no
  // log for that: the header goes first (other processes then give up what they hold), then
  // the page in one write, which a kill cannot cut (the system looks for one only between
  // the pages it copies). The log begins again once first, so that no frame from before is
  // ever rolled forward over such changes.
  const auto onePage = [&](const Buf* b, uint32_t* mask) {
    const uint8_t* was = PoolShadow(b);
    *mask = was != nullptr ? ChangedPages(b->node, was, b->data) : kAllPages;
    return (*mask & (*mask - 1)) == 0;
  };
  uint32_t mask = 0;
  if (f.shareMode != 'E' && !sync && bufs.size() == 1 && L.spilled.empty() && !f.tx &&
      std::memcmp(raw + 4, f.diskHdr.data() + 4, kHeaderSize - 4) == 0 && bufs[0]->node < Ld32(f.diskHdr.data() + 36) &&
      onePage(bufs[0], &mask)) {
    if ((!L.unlogged || L.seq != 0) && LogCheckpoint(f, true) != 0) return fail();
    Buf* b = bufs[0];
    L.applying = true;
    int rc = hdrwrte(f, f.hdr);
    if (rc == 0 && mask != 0) rc = WriteNodeSpan(f, b->data, b->node, mask);
    L.applying = false;
    if (rc != 0) return fail();
    b->dirty = false;
    PoolKeepShadow(b, 0, kNodeSize);
    f.hdrDirty = false;
    f.dirtyNodes.clear();
    return 0;
  }
  struct Put {
    Buf* b;
    uint32_t mask;
    int from, to;  // the bytes that changed, when known
  };
  std::vector<Put> puts, holds;
  puts.reserve(bufs.size());
  // A file opened exclusive keeps the nodes of a small synced change out of the file until
  // the checkpoint: the log holds the bytes that changed, the pool the nodes (nobody else
  // reads the file meanwhile). A large change (a load's batch) writes most of its nodes
  // once, and goes in place as before; so do file mode 4 and a transaction log.
  const bool hold = f.shareMode == 'E' && sync && f.fileMode >= 1 && f.fileMode <= 3 && !f.tx &&
                    bufs.size() <= size_t(kHoldMostPerChange);
  std::vector<uint8_t>& old = L.oldImage;
  if (old.size() < size_t(kNodeSize + kBufSlack)) old.resize(kNodeSize + kBufSlack);
  BeginFrame(L);
  // Nodes that no committed state uses can go in place before the change commits: when a
  // change brings many (a load's batch), they do, synced (unless nothing is), and the log
  // does not hold them twice.
  const int32_t usedBefore = Ld32(f.diskHdr.data() + 36);  // the committed high-water mark
  const auto freshNode = [&](const Buf* b) { return b->node >= usedBefore && !Spilled(L, b->node); };
  if (std::count_if(bufs.begin(), bufs.end(), freshNode) >= g_freshLeast) {
    L.applying = true;
    int rc = 0;
    for (Buf* b : bufs)
      if (rc == 0 && freshNode(b)) rc = WriteNodePages(f, b->data, b->node, kAllPages);
    L.applying = false;
    if (rc != 0 || (sync && upddisk(f) != 0)) return fail();
    for (Buf* b : bufs)
      if (freshNode(b)) {
        PutEntry(L, kNodeInPlace, 0, b->node, 0);
        b->dirty = false;
        PoolKeepShadow(b, 0, kNodeSize);
      }
    std::erase_if(bufs, [](const Buf* b) { return !b->dirty; });
  }
  for (Buf* b : bufs) {
    const int32_t n = b->node;
    const bool spilled = Spilled(L, n);
    const uint32_t based = spilled ? 0 : BasedPages(L, n);
    // The node as the file holds it: kept from the last commit, else read, for the pages
    // and bytes that changed (a change that syncs nothing puts a whole image instead).
    const uint8_t* was = PoolShadow(b);
    bool fresh = false;  // past the file's end: the node is all new
    if (was == nullptr && (based != 0 || sync)) {
      if (fileSeek(f, n, kNodeSize, kHeaderArea) != 0) return fail();
      const int64_t from = f.seekPos;
      const int got = ciread(f, old.data(), kNodeSize);
      if (got != 0 && got != -9) return fail();
      fresh = got != 0;
      if (fresh) std::memset(old.data() + (f.seekPos - from), 0, size_t(kNodeSize - (f.seekPos - from)));
      was = old.data();
    }
    const bool known = was != nullptr && !fresh;
    // A node already kept out of the file stays so whatever the change (the file holds
    // pages of it older than the shadow, which a write of some of its pages would mix).
    const bool keep = !spilled && (b->held || (hold && PoolEnsureShadow(b)));
    int lo = 0, hi = 0;
    // A kept node's edits come first: the bytes they change tell its pages that changed
    // without another comparison of the whole node (-1: none put, the pages go whole).
    const int edits = keep && known ? PutEdits(L, kNodeEdits, n, was, b->data, kNodeSize, &lo, &hi) : -1;
    const uint32_t mask = edits > 0    ? PagesOfBytes(n, lo, hi)
                          : edits == 0 ? 0
                          : known      ? ChangedPages(n, was, b->data)
                                       : kAllPages;
    if (mask == 0 && !spilled) {
      b->dirty = false;  // the file holds it already
      // Read for the comparison: kept, so that the next change of it reads nothing.
      if (known && was != PoolShadow(b)) PoolKeepShadow(b, 0, kNodeSize);
      continue;
    }
    int from = 0, to = 0, a, z;
    for (int i = 0; PieceOf(n, i, &a, &z); ++i)
      if (mask >> i & 1) {
        if (to == 0) from = a;
        to = z;
      }
    if (keep) {
      // The bytes that changed since the last commit (the shadow holds what it left); the
      // checkpoint puts the pages in place, with those this generation wrote in place
      // before (a power cut may tear them).
      if (!known) PutImage(L, kNodeImage, n, b->data, kNodeSize);
      else if (edits < 0) PutPages(L, n, mask, b->data);
      // The shadow differs from the node only in the bytes the edits change.
      holds.push_back(Put{b, known ? mask | based : kAllPages, edits > 0 ? lo : from, edits > 0 ? hi : to});
      if (MaybePart(f) != 0) return fail();
      continue;
    }
    if (!known || spilled || (mask == kAllPages && (mask & ~based) != 0)) {
      PutImage(L, kNodeImage, n, b->data, kNodeSize);
    } else if ((mask & ~based) != 0 || PutEdits(L, kNodeEdits, n, was, b->data, kNodeSize, &lo, &hi) < 0) {
      // A page written in place for the first time since the checkpoint goes whole.
      PutPages(L, n, mask, b->data);
    }
    if (spilled) L.spilledAt[size_t(n)] = -2;  // this image comes after the one in the log
    puts.push_back(Put{b, mask, from, to});
    if (MaybePart(f) != 0) return fail();
  }
  int lo = 0, hi = 0;
  if (hdrChanged && (L.hdrBased != L.gen || PutEdits(L, kHdrEdits, -1, f.diskHdr.data(), raw, kHeaderSize, &lo, &hi) < 0))
    PutImage(L, kHdrImage, -1, raw, kHeaderSize);
  if (!holds.empty()) L.overFile = true;
  if (WriteFrame(f, kKindCommit) != 0) return fail();
  if (sync && vzk::os::SyncFile(L.fd) != 0) return fail();
  L.end = L.tailEnd;
  L.seq = L.tailSeq;
  L.chain = L.tailChain;
  ++L.commits;
  L.durable = L.durable || sync;

  // The change is the log's: now the file in place, its header first, so that another
  // process never trusts nodes it read before a writer that died half way.
  L.applying = true;
  int rc = 0;
  // A change whose nodes all stay out of the file (only a file opened exclusive keeps them
  // so) leaves the file's header as it is too: the log holds it, and the checkpoint puts it
  // in place with the nodes it matches.
  const bool holdHeader = hdrChanged && puts.empty() && L.spilled.empty() && !holds.empty() && f.owedFrom < 0;
  if (holdHeader) {
    std::memcpy(f.diskHdr.data(), raw, kHeaderSize);
    L.hdrHeld = true;
  } else if (hdrChanged) {
    rc = hdrwrte(f, f.hdr);
    if (rc == 0) L.hdrHeld = false;
  }
  for (const Put& p : puts)
    if (rc == 0) rc = WriteNodePages(f, p.b->data, p.b->node, p.mask);
  std::vector<uint8_t>& img = old;
  for (int32_t n : L.spilled)
    if (rc == 0 && L.spilledAt[size_t(n)] >= 0)
      rc = ReadSpilled(f, n, img.data()) == 0 ? WriteNodePages(f, img.data(), n, kAllPages) : KF_WRITEFAIL;
  L.applying = false;
  if (rc != 0) {
    // The log has the change; it is rolled forward before anything else is done.
    L.failed = true;
    return KF_WRITEFAIL;
  }
  for (const Put& p : puts) {
    p.b->dirty = false;
    PoolKeepShadow(p.b, p.from, p.to);
    AddBased(L, p.b->node, p.mask);
  }
  for (const Put& p : holds) {
    p.b->dirty = false;
    PoolKeepShadow(p.b, p.from, p.to);
    PoolHold(f, p.b, p.mask);
  }
  for (int32_t n : L.spilled) AddBased(L, n, kAllPages);
  ClearSpills(L);
  if (hdrChanged) L.hdrBased = L.gen;
  f.hdrDirty = false;
  f.dirtyNodes.clear();
  L.appliedCounter = f.hdr.updCount;
  if (f.shareMode != 'E' && WriteHead(f) != 0) return KF_WRITEFAIL;
  if (L.commits >= g_checkpointCommits || L.end >= g_checkpointBytes || L.heldCount >= PoolHeldLimit())
    return LogCheckpoint(f);
  return 0;
}

namespace {
// The nodes held out of the file go into the log whole (the pages of each that changed
// since the log began, over the file's bytes), synced, and then in place.
int PutHeldInPlace(FileState& f) {
  LogState& L = f.log;
  std::vector<Buf*> held;
  PoolHeldBuffers(f, &held);
  if (!held.empty()) {
    const auto fail = [&] {
      L.tailEnd = L.end;
      L.tailSeq = L.seq;
      L.tailChain = L.chain;
      return KF_WRITEFAIL;
    };
    // What the last commit left of each (a change under way may have begun on its buffer).
    const auto committed = [](const Buf* b) { return b->shadowValid ? b->shadow.get() : b->data; };
    BeginFrame(L);
    for (const Buf* b : held) {
      if (!b->shadowValid && b->dirty) return fail();
      PutPages(L, b->node, b->heldPages, committed(b), kNodeOverFile);
      if (MaybePart(f) != 0) return fail();
    }
    if (WriteFrame(f, kKindCommit) != 0 || vzk::os::SyncFile(L.fd) != 0) return fail();
    L.end = L.tailEnd;
    L.seq = L.tailSeq;
    L.chain = L.tailChain;
    ++L.commits;
    L.durable = true;
    L.applying = true;
    int rc = 0;
    for (const Buf* b : held)
      if (rc == 0) rc = WriteNodePages(f, committed(b), b->node, b->heldPages);
    L.applying = false;
    if (rc != 0) {
      L.failed = true;  // rolled forward before the next phase
      return KF_WRITEFAIL;
    }
    for (Buf* b : held) {
      b->held = false;
      b->heldPages = 0;
    }
  }
  L.heldCount = 0;
  L.heldNodes.clear();
  return 0;
}
}  // namespace

int LogCheckpoint(FileState& f, bool unlogged) {
  LogState& L = f.log;
  if (L.fd < 0 || L.epoch == 0 || f.access != 2) return 0;
  if (L.heldCount > 0 || !L.heldNodes.empty()) {
    if (int rc = PutHeldInPlace(f); rc != 0) return rc;
  }
  if (L.hdrHeld) {
    // The log holds it, synced with its change: in place before the file's sync.
    L.applying = true;
    const int rc = fileSeek(f, 0, 0, 0) != 0 ? KF_NONODE : ciwrite(f, f.diskHdr.data(), kHeaderSize);
    L.applying = false;
    if (rc != 0) {
      L.failed = true;
      return KF_WRITEFAIL;
    }
    L.hdrHeld = false;
  }
  if (L.seq == 0 && L.end == kFrameStart) {  // the log holds nothing yet
    if (L.unlogged == unlogged) return 0;
    L.unlogged = unlogged;
    return WriteHead(f);
  }
  if (L.durable && upddisk(f) != 0) return -1;
  return StartGeneration(f, unlogged);
}

void LogTrim(FileState& f) {
  LogState& L = f.log;
  if (L.fd < 0 || L.room <= kRoomKept || L.seq != 0 || OthersHaveIt(f)) return;
  if (vzk::os::TruncateFile(L.fd, off_t(kRoomKept)) == 0) L.room = kRoomKept;
}

int LogJoin(FileState& f) {
  LogState& L = f.log;
  if (L.fd < 0 && logopen(f, false) != 0) return 0;
  if (L.view == nullptr) logview(f);
  LogHead h;
  if (!ReadHead(f, &h)) {
    L.epoch = 0;  // the next change begins a generation
    return 0;
  }
  if (h.epoch != L.epoch) {
    L.epoch = h.epoch;
    L.end = kFrameStart;
    L.seq = 0;
    L.chain = Seed(h.epoch);
    if (++L.gen == 0) L.gen = 1;
    L.hdrBased = 0;
  }
  if (h.appliedSeq != L.seq) {
    if (f.fileMode != 0) {
      Learn(f, h);
    } else {
      // A writer that syncs nothing takes the log's end as it is and puts whole images of
      // the nodes it changes until it knows them again: the others' frames need no reading.
      L.end = h.appliedEnd;
      L.seq = h.appliedSeq;
      L.chain = h.appliedChain;
      if (++L.gen == 0) L.gen = 1;
      L.hdrBased = 0;
    }
  }
  L.tailEnd = L.end;
  L.tailSeq = L.seq;
  L.tailChain = L.chain;
  L.commits = h.commits;
  L.durable = (h.flags & kDurable) != 0;
  L.unlogged = (h.flags & kUnlogged) != 0;
  L.appliedCounter = h.appliedCounter;
  L.baseSum = h.baseSum;
  // (Whether a writer died before its change was all in place was seen when the counter
  // was found changed: with the counter as this handle last saw it, none did.)
  return 0;
}

void LogPeek(FileState& f) {
  LogState& L = f.log;
  if (L.fd < 0 && logopen(f, false) != 0) return;
  if (L.view == nullptr) logview(f);
  LogHead h;
  if (ReadHead(f, &h) && HotBy(f, h)) L.hot = true;
}

int LogLoad(FileState& f, LogContents* c) {
  LogState& L = f.log;
  if (L.fd < 0 && logopen(f, false) != 0) return 0;
  LogHead h;
  if (!ReadHead(f, &h)) return 0;
  // The file's header as it lies now: it must be one that the log's changes left (or the
  // one it began with), else the log is another file's (one put in this one's place).
  uint8_t now[kHeaderSize];
  size_t got = 0;
  if (vzk::os::ReadAt(f.fd, now, kHeaderSize, 0, &got) != 0 || got != size_t(kHeaderSize)) return 0;
  *c = LogContents{};
  Replay r{f, c, false, {}};
  r.headers.insert(h.baseSum);
  int64_t end = kFrameStart;
  uint64_t seq = 0, chain = Seed(h.epoch);
  std::vector<std::vector<uint8_t>> parts;
  int commits = 0;
  bool sound = true;
  off_t size = 0;
  if (vzk::os::FileSize(L.fd, &size) != 0) return 0;
  EachFrame(f, h.epoch, int64_t(size), &end, &seq, &chain, [&](const uint8_t* fr, size_t len, int kind) {
    if (kind == kKindPart) {
      parts.emplace_back(fr, fr + len);
      return true;
    }
    for (const auto& p : parts)
      if (!EachEntry(p.data(), p.size(), [&](int t, int e, int32_t n, const uint8_t* b, size_t l) { return r.Entry(t, e, n, b, l); }))
        return sound = false;
    parts.clear();
    if (!EachEntry(fr, len, [&](int t, int e, int32_t n, const uint8_t* b, size_t l) { return r.Entry(t, e, n, b, l); }))
      return sound = false;
    if (r.haveHdr) r.headers.insert(HeaderSum(c->rawHdr));
    ++commits;
    c->epoch = h.epoch;
    c->end = end + int64_t(len);
    c->seq = seq + 1;
    c->chain = Ld64u(fr + 32);
    return true;
  });
  if (commits == 0 || !sound || !r.headers.count(HeaderSum(now))) return 0;
  if (!r.haveHdr) std::memcpy(c->rawHdr, now, kHeaderSize);
  if (DecodeHeader(c->rawHdr, &c->hdr) != 0) return 0;
  return 1;
}

int LogReadNode(FileState& f, const LogContents& c, int32_t n, uint8_t* node) {
  if (c.Has(n)) {
    std::memcpy(node, c.images[size_t(n)].data(), kNodeSize);
    return 0;
  }
  return diskread(f, node, n);
}

int LogApply(FileState& f, const LogContents& c, bool* changed) {
  LogState& L = f.log;
  // The log may hold only the bytes that changed over the file's own (a file opened
  // exclusive keeps its nodes out of the file until a checkpoint): the nodes go into it
  // whole first, synced, so that a power cut while they are written in place leaves them
  // to the next roll-forward.
  if (c.epoch != 0 && !c.order.empty()) {
    if (L.fd < 0) return KF_WRITEFAIL;
    L.epoch = c.epoch;
    L.end = L.tailEnd = c.end;
    L.seq = L.tailSeq = c.seq;
    L.chain = L.tailChain = c.chain;
    BeginFrame(L);
    for (int32_t n : c.order) {
      if (!c.Has(n)) continue;
      PutImage(L, kNodeImage, n, c.images[size_t(n)].data(), kNodeSize);
      if (MaybePart(f) != 0) return KF_WRITEFAIL;
    }
    PutImage(L, kHdrImage, -1, c.rawHdr, kHeaderSize);
    if (WriteFrame(f, kKindCommit) != 0 || vzk::os::SyncFile(L.fd) != 0) return KF_WRITEFAIL;
    L.end = L.tailEnd;
    L.seq = L.tailSeq;
    L.chain = L.tailChain;
  }
  std::vector<uint8_t> was(kNodeSize + kBufSlack);
  bool differs = false;
  L.applying = true;
  int rc = 0;
  for (int32_t n : c.order) {
    if (!c.Has(n)) continue;  // the file got it in place, synced
    if (changed != nullptr && !differs) {
      if (fileSeek(f, n, kNodeSize, kHeaderArea) != 0) break;
      std::memset(was.data(), 0, kNodeSize);
      const int got = ciread(f, was.data(), kNodeSize);
      differs = (got != 0 && got != -9) || std::memcmp(was.data(), c.images[size_t(n)].data(), kNodeSize) != 0;
    }
    if (fileSeek(f, n, kNodeSize, kHeaderArea) != 0 || ciwrite(f, c.images[size_t(n)].data(), kNodeSize) != 0) {
      rc = KF_WRITEFAIL;
      break;
    }
  }
  uint8_t now[kHeaderSize];
  size_t got = 0;
  if (rc == 0 && changed != nullptr && !differs)
    differs = vzk::os::ReadAt(f.fd, now, kHeaderSize, 0, &got) != 0 || got != size_t(kHeaderSize) ||
              std::memcmp(now, c.rawHdr, kHeaderSize) != 0;
  if (rc == 0 && (fileSeek(f, 0, 0, 0) != 0 || ciwrite(f, c.rawHdr, kHeaderSize) != 0)) rc = KF_WRITEFAIL;
  if (rc == 0) {
    if (int e = vzk::os::GrowFile(f.fd, off_t(NodeOffset(c.hdr.nodesPresent))); e != 0) {
      f.osError = e;
      rc = KF_WRITEFAIL;
    }
  }
  L.applying = false;
  if (rc == 0) {
    f.unsynced = true;
    if (upddisk(f) != 0) rc = KF_WRITEFAIL;
  }
  if (rc != 0) return rc;
  f.flushNeeded = false;
  Refreshed(f, c.hdr, c.rawHdr);
  ClearSpills(L);
  L.hot = false;
  L.failed = false;
  if (changed != nullptr) *changed = differs;
  // A reader that may not write the log leaves it: the next writer begins a generation.
  L.overFile = true;
  const int g = StartGeneration(f);
  return f.access == 2 ? g : 0;
}

int LogRecover(FileState& f) {
  LogContents c;
  if (LogLoad(f, &c) == 1) {
    if (int rc = LogApply(f, c); rc != 0) return rc;
    (void)ClearUncommitted(f);
    return 0;
  }
  // Nothing to roll forward (or not this file's log): the next change begins a generation.
  f.log.hot = false;
  f.log.failed = false;
  f.log.epoch = 0;
  return 0;
}

int LogAtOpen(FileState& f) {
  LogState& L = f.log;
  L.enabled = true;
  const bool alone = !OthersHaveIt(f);
  LogHead h;
  if (logopen(f, false) == 0) {
    if (f.shareMode != 'E') logview(f);
  }
  if (L.fd >= 0 && ReadHead(f, &h)) {
    if (!alone) {
      // They keep it; only a writer among them that died half way leaves work.
      L.hot = HotBy(f, h);
      return 0;
    }
    LogContents c;
    if (LogLoad(f, &c) == 1) {
      L.hot = true;
      // A shared file is rolled forward in its first phase, which holds out the other
      // processes; repairs read the file through the log.
      if (!L.autoRecover || f.shareMode != 'E') return 0;
      if (LogApply(f, c) != 0) return KF_DAMAGEMARK;
    }
  }
  // What a power failure left past the committed nodes of a file written through its log
  // goes (where the file may be written).
  if (alone && L.autoRecover && !L.hot && L.fd >= 0) (void)ClearUncommitted(f);
  return 0;
}

}  // namespace tsl::kf
