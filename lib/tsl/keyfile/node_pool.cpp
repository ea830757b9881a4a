// The node buffer pool of the process: every node of every open keyed file is read and
// written through it, least recently used first out.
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

struct Pool {
  int count = KF_MINBUFFERS;
  std::unique_ptr<Buf[]> bufs;
  std::vector<Link> links;
  int size = 0;
  int head = -1, tail = -1;
};
Pool g_pool;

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

void MoveFront(int i) {
  if (g_pool.head == i) return;
  Unlink(i);
  PushFront(i);
}

void Detach(Buf& b) {
  if (b.owner != nullptr) {
    auto& map = b.owner->nodeBuf;
    if (b.node >= 0 && size_t(b.node) < map.size()) map[size_t(b.node)] = -1;
  }
  b.owner = nullptr;
  b.fd = -1;
  b.node = -1;
  b.dirty = false;
  b.offsValid = false;
}

// The least recently used buffer that nobody works on, written back when dirty.
int TakeVictim(int* out) {
  for (int i = g_pool.tail; i >= 0; i = g_pool.links[size_t(i)].prev) {
    Buf& b = g_pool.bufs[i];
    if (b.pins > 0) continue;
    if (b.dirty) {
      if (int rc = BufWrite(*b.owner, &b); rc != 0) return rc;
    }
    Detach(b);
    *out = i;
    return 0;
  }
  return KF_NOMEMORY;
}

int Claim(FileState& f, int32_t n, int* out) {
  if (!g_pool.bufs && PoolCreate() != 0) return KF_NOMEMORY;
  int i;
  if (int rc = TakeVictim(&i); rc != 0) return rc;
  if (f.nodeBuf.size() <= size_t(n)) f.nodeBuf.resize(std::max(size_t(n) + 1, f.nodeBuf.size() * 2), -1);
  Buf& b = g_pool.bufs[i];
  b.owner = &f;
  b.fd = f.fd;
  b.node = n;
  b.dirty = false;
  b.stamp = 0;
  b.offsValid = false;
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
  return &g_pool.bufs[i];
}

}  // namespace

bool PoolExists() { return bool(g_pool.bufs); }

int PoolCreate() {
  if (g_pool.bufs) return 0;
  int n = std::max(g_pool.count, KF_MINBUFFERS);
  std::unique_ptr<Buf[]> bufs(new (std::nothrow) Buf[size_t(n)]);
  if (!bufs) return 222;
  g_pool.bufs = std::move(bufs);
  g_pool.links.assign(size_t(n), Link{});
  g_pool.size = n;
  g_pool.head = g_pool.tail = -1;
  for (int i = 0; i < n; ++i) PushFront(i);
  return 0;
}

int PoolRelease() {
  if (!g_pool.bufs) return 0;
  for (int i = 0; i < g_pool.size; ++i)
    if (g_pool.bufs[i].owner != nullptr) return -1;
  g_pool.bufs.reset();
  g_pool.links.clear();
  g_pool.size = 0;
  g_pool.head = g_pool.tail = -1;
  return 0;
}

int PoolSetCount(int count) {
  if (PoolRelease() != 0) return -1;
  g_pool.count = std::max(count, KF_MINBUFFERS);
  return PoolCreate() == 0 ? 0 : -1;
}

int PoolCount() { return g_pool.count; }

int PoolResizeFor(FileState& f, int count) {
  if (g_pool.bufs) {
    for (int i = 0; i < g_pool.size; ++i) {
      const Buf& b = g_pool.bufs[i];
      if (b.pins > 0 || (b.owner != nullptr && b.owner != &f)) return -1;
    }
    if (int rc = PoolFlushFile(f, true); rc != 0) return rc;
  }
  const int old = g_pool.count;
  if (PoolRelease() != 0) return -1;
  g_pool.count = std::max(count, KF_MINBUFFERS);
  if (PoolCreate() == 0) return 0;
  g_pool.count = old;
  PoolCreate();
  return -1;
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
  Buf& b = g_pool.bufs[i];
  if (int rc = diskread(f, b.data, n); rc != 0) {
    Detach(b);
    return rc;
  }
  std::memset(b.data + kNodeSize, 0, kBufSlack);
  *out = Pin(&b);
  return 0;
}

int NodeFresh(FileState& f, int32_t n, Pin* out) {
  if (n < 0) return KF_BADNODE;
  Buf* b = Lookup(f, n);
  if (b == nullptr) {
    int i;
    if (int rc = Claim(f, n, &i); rc != 0) return rc;
    b = &g_pool.bufs[i];
  }
  std::memset(b->data, 0, sizeof b->data);
  b->offsValid = false;
  *out = Pin(b);
  return 0;
}

int BufWrite(FileState& f, Buf* b) {
  // In a shared file the raised update counter reaches the file before any node of the
  // phase, so that others never trust their buffers over a writer that died half way.
  if (f.shareMode != 'E' && f.writeNest > 0 && !f.counterWritten && !f.opening) {
    if (hdrupdte(f) != 0) return KF_WRITEFAIL;
  }
  if (int rc = diskwrte(f, b->data, b->node); rc != 0) return KF_WRITEFAIL;
  b->dirty = false;
  if (f.tx && TxNodeWritten(f, b->node) != 0) return KF_WRITEFAIL;
  return 0;
}

int NodeWrite(FileState& f, Buf* b) {
  const uint8_t* d = b->data;
  if (NFree(d) < 0 || NCount(d) > kMaxEntries || b->node >= f.hdr.nodesPresent) return KF_DAMAGED;
  f.hdrDirty = true;
  if (f.fileMode == 3 || (f.fileMode == 2 && NLevel(d) == 0)) return BufWrite(f, b);
  b->dirty = true;
  return 0;
}

int PoolFlushFile(FileState& f, bool release) {
  if (!g_pool.bufs) return 0;
  int rc = 0;
  for (int32_t n : f.splitNodes) {
    if (n < 0 || size_t(n) >= f.nodeBuf.size() || f.nodeBuf[size_t(n)] < 0) continue;
    Buf& b = g_pool.bufs[f.nodeBuf[size_t(n)]];
    if (b.dirty && rc == 0) rc = BufWrite(f, &b);
  }
  for (int i = 0; i < g_pool.size; ++i) {
    Buf& b = g_pool.bufs[i];
    if (b.owner != &f) continue;
    if (b.dirty && rc == 0) rc = BufWrite(f, &b);
    if (release && rc == 0) Detach(b);
  }
  return rc;
}

void PoolDropNode(FileState& f, int32_t n) {
  if (!g_pool.bufs || n < 0 || size_t(n) >= f.nodeBuf.size()) return;
  int i = f.nodeBuf[size_t(n)];
  if (i >= 0) Detach(g_pool.bufs[i]);
}

void PoolForgetFile(FileState& f) {
  ++f.refreshGen;
  if (!g_pool.bufs) return;
  for (int i = 0; i < g_pool.size; ++i)
    if (g_pool.bufs[i].owner == &f) Detach(g_pool.bufs[i]);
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
