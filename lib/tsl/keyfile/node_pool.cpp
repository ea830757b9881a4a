// The node buffer pool of the process: every node of every open keyed file is read and
// written through it, least recently used first out.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine.h"

namespace tsl::kf {
namespace {

// The recency list lies apart from the buffers, so that keeping it in order touches one
// small array instead of the headers of buffers scattered over megabytes.
struct Link {
  int prev = -1, next = -1;  // most recent first
};

// Buffers are allocated in chunks that never move (callers hold pins on them), so the
// pool grows while files have buffers in it.
struct Pool {
  int count = KF_MINBUFFERS;  // the floor: cibufnum
  int most = -1;              // the ceiling: cibufmax, else VZK_KEYFILE_POOL_MAX when the pool is made
  bool mostSet = false;       // cibufmax decided it
  std::vector<std::unique_ptr<Buf[]>> chunks;
  std::vector<Buf*> bufs;
  std::vector<Link> links;
  int size = 0;
  int head = -1, tail = -1;
  int shadows = 0;  // buffers with a shadow allocated
};
Pool g_pool;

// Shadows take at most 16 MiB: enough for the nodes a run of small changes keeps touching.
// (Three times as many, for every node of a million-entry file, made its writes no faster on
// a quiet machine.)
constexpr int kMostShadows = 1024;
// Nodes held out of the file until the checkpoint need theirs, up to 96 MiB more: a file of
// a million entries has some 7,000 nodes, of which 16,384 small changes touch some 4,700,
// and each checkpoint writes the changed pages of every node it holds twice (log and
// file), so the more changes that fall on a node between two checkpoints the less each
// change costs (with 4,096 held there, a checkpoint came every 9,700 changes).
constexpr int kMostHeld = 6144;

// Without a setting the pool may grow to 8,192 nodes (128 MiB), and only as far as the
// files it serves are big.
constexpr int kDefaultMost = 8192;

void ReadCeilingSetting() {
  if (g_pool.mostSet) return;
  g_pool.most = kDefaultMost;
  if (const char* v = std::getenv("VZK_KEYFILE_POOL_MAX"); v != nullptr && *v != 0) {
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (end != nullptr && *end == 0 && n >= 0) g_pool.most = int(std::min<long>(n, 1L << 22));
  }
}

int Ceiling() {
  if (g_pool.most < 0) ReadCeilingSetting();
  return std::max(g_pool.most, std::max(g_pool.count, KF_MINBUFFERS));
}

Buf& At(int i) { return *g_pool.bufs[size_t(i)]; }

void Unlink(int i) {
  Link& b = g_pool.links[size_t(i)];
  if (b.prev >= 0) g_pool.links[size_t(b.prev)].next = b.next; else g_pool.head = b.next;
  if (b.next >= 0) g_pool.links[size_t(b.next)].prev = b.prev; else g_pool.tail = b.prev;
  b.prev = b.next = -1;
}

void PushFront(int i) {
  Link& b = g_pool.links[size_t(i)];
  b.prev = -1;
  b.next = g_pool.head;
  if (g_pool.head >= 0) g_pool.links[size_t(g_pool.head)].prev = i;
  g_pool.head = i;
  if (g_pool.tail < 0) g_pool.tail = i;
}

// Unused buffers go to the least recently used end: they are taken first.
void PushBack(int i) {
  Link& b = g_pool.links[size_t(i)];
  b.next = -1;
  b.prev = g_pool.tail;
  if (g_pool.tail >= 0) g_pool.links[size_t(g_pool.tail)].next = i;
  g_pool.tail = i;
  if (g_pool.head < 0) g_pool.head = i;
}

void MoveFront(int i) {
  if (g_pool.head == i) return;
  Unlink(i);
  PushFront(i);
}

// Adds n buffers; false when memory runs out (the pool stays as it was).
bool AddBuffers(int n) {
  if (n <= 0) return true;
  std::unique_ptr<Buf[]> chunk(new (std::nothrow) Buf[size_t(n)]);
  if (!chunk) return false;
  try {
    g_pool.bufs.reserve(g_pool.bufs.size() + size_t(n));
    g_pool.links.reserve(g_pool.links.size() + size_t(n));
    g_pool.chunks.reserve(g_pool.chunks.size() + 1);
  } catch (...) {
    return false;
  }
  for (int i = 0; i < n; ++i) {
    g_pool.bufs.push_back(&chunk[size_t(i)]);
    g_pool.links.push_back(Link{});
    PushBack(g_pool.size++);
  }
  g_pool.chunks.push_back(std::move(chunk));
  return true;
}

// Every buffer is taken: the pool grows, doubling, towards the size of the file that needs
// one more, up to the ceiling.
void MaybeGrow(const FileState& f) {
  const int want = std::min(Ceiling(), f.hdr.nodesPresent + KF_MINBUFFERS);
  if (g_pool.size >= want) return;
  AddBuffers(std::min(want, std::max(g_pool.size * 2, g_pool.size + KF_MINBUFFERS)) - g_pool.size);
}

void Detach(Buf& b) {
  if (b.owner != nullptr) {
    auto& map = b.owner->nodeBuf;
    if (b.node >= 0 && size_t(b.node) < map.size()) map[size_t(b.node)] = -1;
    --b.owner->buffersHeld;
    if (b.held) --b.owner->log.heldCount;
  }
  b.held = false;
  b.heldPages = 0;
  b.owner = nullptr;
  b.fd = -1;
  b.node = -1;
  b.dirty = false;
  b.offsValid = false;
  b.shadowValid = false;
}

// The least recently used buffer that nobody works on, written back when dirty. Held
// buffers stay (the file does not have their nodes yet); when only they and pinned ones
// are left, the pool grows past its ceiling, by as many as the checkpoints let files hold.
int TakeVictim(int* out) {
  for (int round = 0; round < 2; ++round) {
    for (int i = g_pool.tail; i >= 0; i = g_pool.links[size_t(i)].prev) {
      Buf& b = At(i);
      if (b.pins > 0 || b.held) continue;
      if (b.dirty) {
        if (int rc = BufWrite(*b.owner, &b); rc != 0) return rc;
      }
      Detach(b);
      *out = i;
      return 0;
    }
    if (round == 0 && !AddBuffers(KF_MINBUFFERS)) break;
  }
  return KF_NOMEMORY;
}

int Claim(FileState& f, int32_t n, int* out) {
  if (g_pool.bufs.empty() && PoolCreate() != 0) return KF_NOMEMORY;
  if (At(g_pool.tail).owner != nullptr) MaybeGrow(f);
  int i;
  if (int rc = TakeVictim(&i); rc != 0) return rc;
  if (f.nodeBuf.size() <= size_t(n)) f.nodeBuf.resize(std::max(size_t(n) + 1, f.nodeBuf.size() * 2), -1);
  Buf& b = At(i);
  b.owner = &f;
  ++f.buffersHeld;
  b.fd = f.fd;
  b.node = n;
  b.dirty = false;
  b.offsValid = false;
  b.shadowValid = false;
  f.nodeBuf[size_t(n)] = i;
  MoveFront(i);
  *out = i;
  return 0;
}

Buf* Lookup(FileState& f, int32_t n) {
  if (n < 0 || size_t(n) >= f.nodeBuf.size()) return nullptr;
  int i = f.nodeBuf[size_t(n)];
  if (i < 0) return nullptr;
  MoveFront(i);
  return &At(i);
}

// Calls fn(buffer) for each buffer that f holds.
template <class Fn>
void ForEachOf(FileState& f, Fn&& fn) {
  if (f.buffersHeld <= 0) return;
  for (int32_t i : f.nodeBuf) {
    if (i < 0) continue;
    fn(At(i));
    if (f.buffersHeld <= 0) return;
  }
}

}  // namespace

bool PoolExists() { return !g_pool.bufs.empty(); }

int PoolCreate() {
  if (!g_pool.bufs.empty()) return 0;
  ReadCeilingSetting();  // a program may set it before it opens its files again
  g_pool.head = g_pool.tail = -1;
  if (!AddBuffers(std::max(g_pool.count, KF_MINBUFFERS))) {
    PoolRelease();
    return 222;
  }
  return 0;
}

int PoolRelease() {
  if (g_pool.bufs.empty()) return 0;
  for (Buf* b : g_pool.bufs)
    if (b->owner != nullptr) return -1;
  g_pool.bufs.clear();
  g_pool.bufs.shrink_to_fit();
  g_pool.links.clear();
  g_pool.links.shrink_to_fit();
  g_pool.chunks.clear();
  g_pool.size = 0;
  g_pool.shadows = 0;
  g_pool.head = g_pool.tail = -1;
  return 0;
}

int PoolSetCount(int count) {
  if (PoolRelease() != 0) return -1;
  g_pool.count = std::max(count, KF_MINBUFFERS);
  return PoolCreate() == 0 ? 0 : -1;
}

void PoolSetCeiling(int count) {
  g_pool.most = std::max(count, 0);
  g_pool.mostSet = true;
}

int PoolCount() { return g_pool.count; }
int PoolSize() { return g_pool.size; }

void PoolReserve(int count) {
  if (!PoolExists() && PoolCreate() != 0) return;
  if (count > g_pool.size) AddBuffers(count - g_pool.size);
}

int NodeRead(FileState& f, int32_t n, Pin* out) {
  if (n < 0) return KF_BADNODE;
  if (Buf* b = Lookup(f, n)) {
    *out = Pin(b);
    return 0;
  }
  if (n >= f.hdr.nodesPresent) return KF_SHORTREAD;
  int i;
  if (int rc = Claim(f, n, &i); rc != 0) return rc;
  Buf& b = At(i);
  if (int rc = diskread(f, b.data, n); rc != 0) {
    Detach(b);
    return rc;
  }
  std::memset(b.data + kNodeSize, 0, kBufSlack);
  *out = Pin(&b);
  return 0;
}

namespace {
// The buffer that holds node n of f, claimed (unread) when none does.
int Hold(FileState& f, int32_t n, Buf** out) {
  Buf* b = Lookup(f, n);
  if (b == nullptr) {
    int i;
    if (int rc = Claim(f, n, &i); rc != 0) return rc;
    b = &At(i);
  }
  *out = b;
  return 0;
}
}  // namespace

int NodeFresh(FileState& f, int32_t n, Pin* out) {
  if (n < 0) return KF_BADNODE;
  Buf* b = nullptr;
  if (int rc = Hold(f, n, &b); rc != 0) return rc;
  std::memset(b->data, 0, sizeof b->data);
  b->offsValid = false;
  *out = Pin(b);
  return 0;
}

int BufWrite(FileState& f, Buf* b) {
  // A change under way is the log's until it commits: the file in place never holds a
  // part of it.
  if (f.log.enabled && !f.log.applying) {
    if (LogSpill(f, b->node, b->data) != 0) return KF_WRITEFAIL;
  } else if (diskwrte(f, b->data, b->node) != 0) {
    return KF_WRITEFAIL;
  }
  b->dirty = false;
  return 0;
}

int NodeWrite(FileState& f, Buf* b) {
  const uint8_t* d = b->data;
  if (NFree(d) < 0 || NCount(d) > kMaxEntries || b->node >= f.hdr.nodesPresent) return KF_DAMAGED;
  f.hdrDirty = true;
  if (!f.log.enabled && (f.fileMode == 3 || (f.fileMode == 2 && NLevel(d) == 0))) return BufWrite(f, b);
  if (!b->dirty) {
    // Buffers written back when reused stay listed until a commit: the list is kept to
    // about what the pool can hold dirty.
    if (f.dirtyNodes.size() >= 2 * size_t(g_pool.size) + 64) {
      std::erase_if(f.dirtyNodes, [&](int32_t n) {
        return size_t(n) >= f.nodeBuf.size() || f.nodeBuf[size_t(n)] < 0 || !At(f.nodeBuf[size_t(n)]).dirty;
      });
    }
    f.dirtyNodes.push_back(b->node);
  }
  b->dirty = true;
  return 0;
}

void PoolDirtyBuffers(FileState& f, std::vector<Buf*>* out) {
  out->clear();
  if (g_pool.bufs.empty()) return;
  for (int32_t n : f.dirtyNodes) {
    if (n < 0 || size_t(n) >= f.nodeBuf.size() || f.nodeBuf[size_t(n)] < 0) continue;
    Buf& b = At(f.nodeBuf[size_t(n)]);
    if (!b.dirty) continue;
    out->push_back(&b);
  }
  // A node listed twice (dirty again after a write-back) is handed once.
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
  std::sort(out->begin(), out->end(), [](const Buf* a, const Buf* b) { return a->node < b->node; });
}

const uint8_t* PoolShadow(const Buf* b) { return b->shadowValid ? b->shadow.get() : nullptr; }

bool PoolEnsureShadow(Buf* b) {
  if (b->shadow) return true;
  if (g_pool.shadows >= kMostShadows + kMostHeld) return false;
  b->shadow.reset(new (std::nothrow) uint8_t[kNodeSize]);
  if (!b->shadow) return false;
  ++g_pool.shadows;
  return true;
}

void PoolHold(FileState& f, Buf* b, uint32_t pages) {
  if (!b->held) {
    b->held = true;
    ++f.log.heldCount;
    f.log.heldNodes.push_back(b->node);
  }
  b->heldPages = uint8_t(b->heldPages | (pages & kAllPages));
}

void PoolHeldBuffers(FileState& f, std::vector<Buf*>* out) {
  out->clear();
  if (g_pool.bufs.empty()) return;
  for (int32_t n : f.log.heldNodes) {
    if (n < 0 || size_t(n) >= f.nodeBuf.size() || f.nodeBuf[size_t(n)] < 0) continue;
    Buf& b = At(f.nodeBuf[size_t(n)]);
    if (b.held) out->push_back(&b);
  }
  std::sort(out->begin(), out->end(), [](const Buf* a, const Buf* b) { return a->node < b->node; });
  out->erase(std::unique(out->begin(), out->end()), out->end());
}

// Three quarters of the pool at most (the rest serves the changes and the reads), and at
// most as many as have shadows (the held nodes' last committed bytes).
int PoolHeldLimit() { return std::max(1, std::min(kMostHeld, Ceiling() / 4 * 3)); }

void PoolKeepShadow(Buf* b, int from, int to) {
  if (!b->shadow && (g_pool.shadows >= kMostShadows || !PoolEnsureShadow(b))) return;
  // A shadow that held the node before the change needs only the bytes it changed.
  if (!b->shadowValid) from = 0, to = kNodeSize;
  std::memcpy(b->shadow.get() + from, b->data + from, size_t(to - from));
  b->shadowValid = true;
}

Buf* PoolPeek(FileState& f, int32_t n) {
  if (g_pool.bufs.empty() || n < 0 || size_t(n) >= f.nodeBuf.size() || f.nodeBuf[size_t(n)] < 0) return nullptr;
  return &At(f.nodeBuf[size_t(n)]);
}

int PoolPut(FileState& f, int32_t n, const uint8_t* node) {
  if (n < 0) return KF_BADNODE;
  Buf* b = nullptr;
  if (int rc = Hold(f, n, &b); rc != 0) return rc;
  std::memcpy(b->data, node, kNodeSize);
  std::memset(b->data + kNodeSize, 0, kBufSlack);
  Touched(b);
  if (!b->dirty) f.dirtyNodes.push_back(n);
  b->dirty = true;
  return 0;
}

void PoolForgetFile(FileState& f, bool keepHeld) {
  ++f.refreshGen;
  f.dirtyNodes.clear();
  if (!keepHeld || f.log.heldCount == 0) f.log.heldNodes.clear();
  if (g_pool.bufs.empty()) return;
  ForEachOf(f, [&](Buf& b) {
    if (keepHeld && b.held && b.shadowValid) {
      std::memcpy(b.data, b.shadow.get(), kNodeSize);
      std::memset(b.data + kNodeSize, 0, kBufSlack);
      b.dirty = false;
      Touched(&b);
      return;
    }
    Detach(b);
  });
  if (f.log.heldCount == 0) f.log.heldNodes.clear();
}

bool EnsureOffsets(Buf* b) {
  if (b->offsValid) return true;
  const uint8_t* d = b->data;
  int cnt = NCount(d);
  if (cnt > kMaxEntries + 1) return false;
  int used = kEntryArea - NFree(d);
  int end = kEntryStart + used;
  if (used < 0 || end > kNodeSize + kBufSlack) return false;
  int off = kEntryStart;
  for (int i = 0; i < cnt; ++i) {
    if (off >= end) return false;
    int len = d[off];
    if (len < 6) return false;
    b->offs[i] = uint16_t(off);
    off += len + 1;
  }
  if (off != end) return false;
  b->offs[cnt] = uint16_t(off);
  b->offsValid = true;
  return true;
}

}  // namespace tsl::kf

int cibufnum(int count) { return tsl::kf::PoolSetCount(count); }

void cibufmax(int count) { tsl::kf::PoolSetCeiling(count); }
