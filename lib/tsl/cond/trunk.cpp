#include "tsl/cond/trunk.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "tcache_slots.h"
#include "tsl/bytes.h"
#include "tsl/status.h"

struct TRBTRUNK {
  TRBTRUNK_COMPAREFN compare = nullptr;
  void* store = nullptr;
  int32_t root = 0;
  int32_t nextAdd = 0;
  long position = 0;
  TCACHE_WRITEFN write = nullptr;
  TCACHE_READFN read = nullptr;
  TCACHE* cache = nullptr;
  unsigned long updates = 0;
  unsigned long rootUpdates = 0;
};

namespace {

enum Fn {
  kAddNode = 1, kWriteNode = 2, kReadNode = 3, kSetRoot = 4, kMinimum = 5, kMaximum = 6,
  kSuccessor = 7, kPredecessor = 8, kRotateLeft = 9, kRotateRight = 10, kSubtreeHeight = 11,
  kIterEquals = 12, kIterNext = 13, kIterPrevious = 14, kIterDestroy = 15, kIterSet = 16,
  kIterGet = 17, kIterClone = 18, kOpen = 19, kClose = 20, kGetStore = 21,
  kGetNextAddPosition = 22, kSetStoreSize = 23, kInsert = 24, kFindEqual = 26,
  kFindAtOrAbove = 27, kHeight = 28, kIterBegin = 29, kIterEnd = 30, kIterAtEqual = 31,
  kIterAtOrAbove = 32, kIterKey = 33, kRepair = 34, kReload = 35, kSaveHead = 36,
  kFindAbove = 37, kIterAbove = 38, kGetNodeData = 301, kGetNodeKey = 302,
};

constexpr int32_t kMaxPosition = INT32_MAX - int32_t(TRBTRUNK_NODE_SIZE);

template <class... A>
void Push(int fn, int site, long rc, const char* fmt, const A&... a) {
  TSL_PushStatus(27000000L + fn * 1000L + site, rc, 0, fmt, a...);
}

template <class... A>
void Fail(int fn, int site, const char* fmt, const A&... a) {
  Push(fn, site, -1, fmt, a...);
}

void Encode(const TRBNODE& n, unsigned char* b) {
  tsl::Store32(b, 0, n.colour);
  tsl::Store32(b, 4, n.left);
  tsl::Store32(b, 8, n.right);
  tsl::Store32(b, 12, n.parent);
  tsl::Store32(b, 16, n.key);
  tsl::Store32(b, 20, n.data);
}

TRBNODE Decode(const unsigned char* b) {
  return TRBNODE{tsl::Load32(b), tsl::Load32(b, 4), tsl::Load32(b, 8), tsl::Load32(b, 12), tsl::Load32(b, 16),
                 tsl::Load32(b, 20)};
}

bool Load(TRBTRUNK* t, long pos, TRBNODE& n) {
  unsigned char b[TRBTRUNK_NODE_SIZE];
  if (pos <= 0 || !tcache::Get(t->cache, pos, b)) return false;
  n = Decode(b);
  return true;
}

bool Store(TRBTRUNK* t, long pos, const TRBNODE& n) {
  unsigned char b[TRBTRUNK_NODE_SIZE];
  Encode(n, b);
  if (pos <= 0 || !TCACHE_put(t->cache, pos, b)) return false;
  ++t->updates;
  return true;
}

bool WriteHead(TRBTRUNK* t) {
  unsigned char b[TRBTRUNK_NODE_SIZE] = {};
  tsl::Store32(b, 0, t->root);
  tsl::Store32(b, 4, t->nextAdd);
  return t->write(t->store, t->position, TRBTRUNK_NODE_SIZE, b) != 0;
}

bool ReadHead(TRBTRUNK* t, int32_t& root, int32_t& nextAdd) {
  unsigned char b[TRBTRUNK_NODE_SIZE];
  if (!t->read(t->store, t->position, TRBTRUNK_NODE_SIZE, b)) return false;
  root = tsl::Load32(b);
  nextAdd = tsl::Load32(b, 4);
  return true;
}

// No walk can take more steps than there are nodes; more means the links form a loop.
long MaxSteps(const TRBTRUNK* t) { return (long(t->nextAdd) - t->position) / TRBTRUNK_NODE_SIZE + 1; }

bool SetRoot(TRBTRUNK* t, long pos) {
  const int32_t old = t->root;
  t->root = static_cast<int32_t>(pos);
  ++t->rootUpdates;
  if (!WriteHead(t)) {
    t->root = old;
    Fail(kSetRoot, 200, "Could not update head structure in trunk store.");
    return false;
  }
  return true;
}

long AddNode(TRBTRUNK* t, const TRBNODE& n) {
  if (t->nextAdd <= 0 || t->nextAdd > kMaxPosition) {
    Fail(kAddNode, 75, "Trunk store is full at position %ld.", long(t->nextAdd));
    return 0;
  }
  const long pos = t->nextAdd;
  if (!Store(t, pos, n)) {
    Fail(kAddNode, 200, "Could not update node at position %ld.", pos);
    return 0;
  }
  t->nextAdd += int32_t(TRBTRUNK_NODE_SIZE);
  return pos;
}

enum class Side { Left, Right };

// A walk going from p towards child found that the child's links do not agree with p.
// When p names the child on both sides, the link on the other side is dropped.
void Repair(TRBTRUNK* t, long p, long child, Side side) {
  TRBNODE parent;
  if (!Load(t, p, parent)) {
    Push(kRepair, 100, 0, "Could not load parent node %ld in trunk node fix.", p);
    return;
  }
  TRBNODE c;
  if (!Load(t, child, c)) {
    Push(kRepair, 200, 0, "Could not load %s child node %ld in trunk node fix.",
         side == Side::Left ? "left" : "right", child);
    return;
  }
  if (side == Side::Left && parent.right == child) {
    parent.right = 0;
    TSL_PushStatus(0, 0, 0, "Fixing double link to child, with preference on left.");
  } else if (side == Side::Right && parent.left == child) {
    parent.left = 0;
    TSL_PushStatus(0, 0, 0, "Fixing double link to child, with preference on right.");
  } else {
    return;
  }
  if (!Store(t, p, parent))
    Push(kRepair, 300, 0, "Could not update parent node %ld in trunk.", p);
}

// Follows p's link on one side after checking that the child agrees; 0 when the link is
// missing, -1 after reporting a corrupted link (the walk must stop).
long Follow(TRBTRUNK* t, long p, const TRBNODE& pn, Side side, int fn) {
  const long child = side == Side::Left ? pn.left : pn.right;
  if (child == 0) return 0;
  TRBNODE c;
  if (!Load(t, child, c)) {
    Push(fn, 200, fn == kMinimum ? 0 : -1, "Could not load node at position %ld.", child);
    return -1;
  }
  if (c.parent != p || pn.left == pn.right) {
    Repair(t, p, child, side);
    if (side == Side::Left)
      Push(fn, 300, 0, "Left child %ld of %ld is corrupted in trunk.  Skipping some records.",
           child, p);
    else
      Push(fn, 300, 0, "Right child %ld of %ld is corrupted in trunk.  Skipping some records.",
           child, p);
    return -1;
  }
  return child;
}

// The leftmost (or rightmost) node below pos; 0 when the walk could not finish.
long Extreme(TRBTRUNK* t, long pos, Side side) {
  const int fn = side == Side::Left ? kMinimum : kMaximum;
  const long rc = side == Side::Left ? 0 : -1;
  for (long steps = MaxSteps(t); steps > 0; --steps) {
    TRBNODE n;
    if (!Load(t, pos, n)) {
      Push(fn, 100, rc, "Could not load node at position %ld.", pos);
      return 0;
    }
    const long child = Follow(t, pos, n, side, fn);
    if (child < 0) return 0;
    if (child == 0) return pos;
    pos = child;
  }
  Push(fn, 400, rc, "Trunk links form a loop below position %ld.", pos);
  return 0;
}

// The next node in key order (Side::Right) or the previous one (Side::Left); 0 for none.
long Neighbour(TRBTRUNK* t, long pos, Side side) {
  const int fn = side == Side::Right ? kSuccessor : kPredecessor;
  TRBNODE n;
  if (!Load(t, pos, n)) {
    Fail(fn, 100, "Could not load node at position %ld.", pos);
    return 0;
  }
  if ((side == Side::Right ? n.right : n.left) != 0) {
    const long child = Follow(t, pos, n, side, fn);
    if (child <= 0) return 0;
    return Extreme(t, child, side == Side::Right ? Side::Left : Side::Right);
  }
  long c = pos;
  long p = n.parent;
  for (long steps = MaxSteps(t); p != 0 && steps > 0; --steps) {
    TRBNODE pn;
    if (!Load(t, p, pn)) {
      Fail(fn, 200, "Could not load node at position %ld.", p);
      return 0;
    }
    if ((side == Side::Right ? pn.left : pn.right) == c) return p;
    c = p;
    p = pn.parent;
  }
  return 0;
}

bool Rotate(TRBTRUNK* t, long x, Side side) {
  // Rotating left moves x's right child y into x's place; rotating right is the mirror.
  const int fn = side == Side::Left ? kRotateLeft : kRotateRight;
  TRBNODE X;
  if (!Load(t, x, X)) {
    Fail(fn, 100, "Could not load node at position %ld.", x);
    return false;
  }
  const long y = side == Side::Left ? X.right : X.left;
  TRBNODE Y;
  if (!Load(t, y, Y)) {
    Fail(fn, 110, "Could not load node at position %ld.", y);
    return false;
  }
  const long inner = side == Side::Left ? Y.left : Y.right;
  (side == Side::Left ? X.right : X.left) = static_cast<int32_t>(inner);
  if (inner) {
    TRBNODE B;
    if (!Load(t, inner, B)) {
      Fail(fn, 120, "Could not load node at position %ld.", inner);
      return false;
    }
    B.parent = static_cast<int32_t>(x);
    if (!Store(t, inner, B)) {
      Fail(fn, 200, "Could not update node at position %ld.", inner);
      return false;
    }
  }
  Y.parent = X.parent;
  if (X.parent == 0) {
    if (!SetRoot(t, y)) {
      Fail(fn, 300, "Could not set root to position %ld.", y);
      return false;
    }
  } else {
    TRBNODE P;
    if (!Load(t, X.parent, P)) {
      Fail(fn, 130, "Could not load node at position %ld.", long(X.parent));
      return false;
    }
    if (P.left == x)
      P.left = static_cast<int32_t>(y);
    else
      P.right = static_cast<int32_t>(y);
    if (!Store(t, X.parent, P)) {
      Fail(fn, 210, "Could not update node at position %ld.", long(X.parent));
      return false;
    }
  }
  (side == Side::Left ? Y.left : Y.right) = static_cast<int32_t>(x);
  X.parent = static_cast<int32_t>(y);
  if (!Store(t, y, Y)) {
    Fail(fn, 220, "Could not update node at position %ld.", y);
    return false;
  }
  if (!Store(t, x, X)) {
    Fail(fn, 230, "Could not update node at position %ld.", x);
    return false;
  }
  return true;
}

bool IsRed(TRBTRUNK* t, long pos, bool& ok) {
  if (pos == 0) return false;
  TRBNODE n;
  ok = Load(t, pos, n);
  return ok && n.colour == TRBTRUNK_RED;
}

bool Recolour(TRBTRUNK* t, long pos, int32_t colour) {
  TRBNODE n;
  if (!Load(t, pos, n)) return false;
  if (n.colour == colour) return true;
  n.colour = colour;
  return Store(t, pos, n);
}

bool FixUp(TRBTRUNK* t, long x) {
  for (long steps = MaxSteps(t); x != t->root && steps > 0; --steps) {
    TRBNODE X, P, G;
    if (!Load(t, x, X) || !Load(t, X.parent, P)) {
      Fail(kInsert, 400, "Could not load node at position %ld.", x);
      return false;
    }
    if (P.colour != TRBTRUNK_RED) break;
    const long p = X.parent;
    const long g = P.parent;
    if (!Load(t, g, G)) {
      Fail(kInsert, 410, "Could not load node at position %ld.", g);
      return false;
    }
    const Side parentSide = G.left == p ? Side::Left : Side::Right;
    const long u = parentSide == Side::Left ? G.right : G.left;
    bool ok = true;
    const bool uncleRed = IsRed(t, u, ok);
    if (!ok) {
      Fail(kInsert, 420, "Could not load node at position %ld.", u);
      return false;
    }
    if (uncleRed) {
      if (!Recolour(t, p, TRBTRUNK_BLACK) || !Recolour(t, u, TRBTRUNK_BLACK) ||
          !Recolour(t, g, TRBTRUNK_RED)) {
        Fail(kInsert, 500, "Could not update node at one or more of these positions: %ld, %ld, %ld.",
             p, u, g);
        return false;
      }
      x = g;
      continue;
    }
    const Side inner = parentSide == Side::Left ? Side::Right : Side::Left;
    const bool xIsInner = (inner == Side::Right ? P.right : P.left) == x;
    if (xIsInner) {
      x = p;
      if (!Rotate(t, x, parentSide)) {
        if (parentSide == Side::Left)
          Fail(kInsert, 600, "Could not left-rotate node at position %ld.", x);
        else
          Fail(kInsert, 610, "Could not right-rotate node at position %ld.", x);
        return false;
      }
    }
    if (!Load(t, x, X) || !Recolour(t, X.parent, TRBTRUNK_BLACK) || !Recolour(t, g, TRBTRUNK_RED)) {
      Fail(kInsert, 510, "Could not update node at one or more of these positions: %ld, %ld, %ld.",
           long(X.parent), u, g);
      return false;
    }
    if (!Rotate(t, g, inner)) {
      if (inner == Side::Left)
        Fail(kInsert, 620, "Could not left-rotate node at position %ld.", g);
      else
        Fail(kInsert, 630, "Could not right-rotate node at position %ld.", g);
      return false;
    }
  }
  if (!Recolour(t, t->root, TRBTRUNK_BLACK)) {
    Fail(kInsert, 700, "Could not update node at position %ld.", long(t->root));
    return false;
  }
  return true;
}

// The first node in key order that compares at or above key (strictly above when
// `above`), found in one descent: equal keys may sit on both sides after rotations.
// `equal` tells whether that node compared equal.
long Bound(TRBTRUNK* t, long key, bool above, int fn, bool* equal = nullptr) {
  long found = 0;
  bool foundEqual = false;
  long pos = t->root;
  for (long steps = MaxSteps(t); pos != 0; --steps) {
    TRBNODE n;
    if (steps <= 0 || !Load(t, pos, n)) {
      Fail(fn, 100, "Could not load node at position %ld.", pos);
      return 0;
    }
    const int c = t->compare(t, key, n.key);
    if (c < 0 || (c == 0 && !above)) {
      found = pos;
      foundEqual = c == 0;
      pos = n.left;
    } else {
      pos = n.right;
    }
  }
  if (equal) *equal = foundEqual;
  return found;
}

long SubtreeHeight(TRBTRUNK* t, long pos, long depthLeft) {
  if (pos == 0) return 0;
  TRBNODE n;
  if (depthLeft <= 0 || !Load(t, pos, n)) {
    Fail(kSubtreeHeight, 100, "Could not load node at position %ld.", pos);
    return 0;
  }
  return 1 + std::max(SubtreeHeight(t, n.left, depthLeft - 1), SubtreeHeight(t, n.right, depthLeft - 1));
}

// Iterators.

int IterEquals(const TRBTRUNK_ITER* a, const TRBTRUNK_ITER* b) {
  if (!a || !b) {
    Fail(kIterEquals, 50, "Invalid function argument. %p", static_cast<const void*>(a ? b : a));
    return 0;
  }
  return a->position == b->position;
}

void IterNext(TRBTRUNK_ITER* it) {
  if (!it) {
    Fail(kIterNext, 50, "Invalid function argument. %p", static_cast<void*>(it));
    return;
  }
  if (it->position) it->position = Neighbour(it->trunk, it->position, Side::Right);
}

void IterPrevious(TRBTRUNK_ITER* it) {
  if (!it) {
    Fail(kIterPrevious, 50, "Invalid function argument. %p", static_cast<void*>(it));
    return;
  }
  if (it->position == 0) {
    if (it->trunk->root) it->position = Extreme(it->trunk, it->trunk->root, Side::Right);
    return;
  }
  const long prev = Neighbour(it->trunk, it->position, Side::Left);
  if (prev) it->position = prev;
}

void IterDestroy(TRBTRUNK_ITER* it) {
  if (!it) {
    Fail(kIterDestroy, 50, "Invalid function argument. %p", static_cast<void*>(it));
    return;
  }
  delete it;
}

int IterSet(TRBTRUNK_ITER* it) {
  if (!it) {
    Fail(kIterSet, 50, "Invalid function argument. %p", static_cast<void*>(it));
    return 0;
  }
  if (it->position == 0 || it->data == it->loadedData) return 1;
  TRBNODE n;
  if (!Load(it->trunk, it->position, n)) {
    Fail(kIterSet, 100, "Could not load node at position %ld.", it->position);
    return 0;
  }
  n.data = it->data;
  if (!Store(it->trunk, it->position, n)) {
    Fail(kIterSet, 200, "Could not update node at position %ld.", it->position);
    return 0;
  }
  it->loadedData = it->data;
  return 1;
}

int32_t* IterGet(TRBTRUNK_ITER* it) {
  if (!it) {
    Fail(kIterGet, 50, "Invalid function argument. %p", static_cast<void*>(it));
    return nullptr;
  }
  it->key = it->data = it->loadedData = 0;
  if (it->position) {
    TRBNODE n;
    if (!Load(it->trunk, it->position, n)) {
      Fail(kIterGet, 100, "Could not load node at position %ld.", it->position);
      return nullptr;
    }
    it->key = n.key;
    it->data = it->loadedData = n.data;
  }
  return &it->data;
}

TRBTRUNK_ITER* IterClone(const TRBTRUNK_ITER* it) {
  if (!it) {
    Fail(kIterClone, 50, "Invalid function argument. %p", static_cast<const void*>(it));
    return nullptr;
  }
  auto* copy = new (std::nothrow) TRBTRUNK_ITER(*it);
  if (!copy)
    Fail(kIterClone, 100, "Could not allocate %u bytes for structure.", unsigned(sizeof(TRBTRUNK_ITER)));
  return copy;
}

TRBTRUNK_ITER* MakeIter(TRBTRUNK* t, long pos, int fn) {
  if (!t) {
    Fail(fn, 50, "Invalid function argument. %p", static_cast<void*>(t));
    return nullptr;
  }
  auto* it = new (std::nothrow) TRBTRUNK_ITER{};
  if (!it) {
    Fail(fn, 100, "Could not allocate %u bytes for a structure.", unsigned(sizeof(TRBTRUNK_ITER)));
    return nullptr;
  }
  it->equals = IterEquals;
  it->next = IterNext;
  it->previous = IterPrevious;
  it->destroy = IterDestroy;
  it->set = IterSet;
  it->get = IterGet;
  it->clone = IterClone;
  it->position = pos;
  it->trunk = t;
  return it;
}

}  // namespace

TRBTRUNK* TRBTRUNK_open(void* store, long storeLength, long position, TRBTRUNK_COMPAREFN compare,
                        TCACHE_READFN read, TCACHE_WRITEFN write, int writeBack,
                        unsigned long cacheSlots) {
  if (position <= 0 || position > kMaxPosition || !store || !compare || !read || !write) {
    Fail(kOpen, 50, "Invalid function arguments. %p, %ld", store, position);
    return nullptr;
  }
  auto* t = new (std::nothrow) TRBTRUNK;
  if (!t) {
    Fail(kOpen, 100, "Could not allocate %u bytes for a structure.", unsigned(sizeof(TRBTRUNK)));
    return nullptr;
  }
  t->compare = compare;
  t->store = store;
  t->position = position;
  t->read = read;
  t->write = write;
  t->cache = TCACHE_create(cacheSlots, store, TRBTRUNK_NODE_SIZE, read, write, writeBack);
  if (!t->cache) {
    Fail(kOpen, 200, "Could not create cache of size %lu for TRBTRUNK object.", cacheSlots);
    delete t;
    return nullptr;
  }
  bool ok;
  if (storeLength == position) {
    t->root = 0;
    t->nextAdd = static_cast<int32_t>(position + TRBTRUNK_NODE_SIZE);
    ok = WriteHead(t);
    if (!ok) Fail(kOpen, 300, "Could not create a trunk in store (%p) at pos %ld.", store, position);
  } else {
    int32_t root = 0, nextAdd = 0;
    ok = ReadHead(t, root, nextAdd) && root >= 0 && nextAdd >= 0;
    if (ok) {
      t->root = root;
      t->nextAdd = static_cast<int32_t>(std::min<long>(std::max<long>(nextAdd, storeLength), INT32_MAX));
    } else {
      Fail(kOpen, 400, "Could not open an existing trunk in store (%p) at pos %ld.", store, position);
    }
  }
  if (!ok) {
    TCACHE_destroy(t->cache);
    delete t;
    return nullptr;
  }
  return t;
}

void TRBTRUNK_close(TRBTRUNK* t) {
  if (!t) {
    Fail(kClose, 50, "Invalid function argument. %p", static_cast<void*>(t));
    return;
  }
  TCACHE_destroy(t->cache);
  delete t;
}

void* TRBTRUNK_getStore(const TRBTRUNK* t) {
  if (!t) {
    Fail(kGetStore, 50, "Invalid function argument. %p", static_cast<const void*>(t));
    return nullptr;
  }
  return t->store;
}

long TRBTRUNK_getNextAddPosition(const TRBTRUNK* t) {
  if (!t) {
    Fail(kGetNextAddPosition, 50, "Invalid function argument. %p", static_cast<const void*>(t));
    return 0;
  }
  return t->nextAdd;
}

int TRBTRUNK_setStoreSize(TRBTRUNK* t, long size) {
  if (!t) {
    Fail(kSetStoreSize, 50, "Invalid function argument. %p", static_cast<void*>(t));
    return 0;
  }
  if (size < t->nextAdd || size > kMaxPosition) {
    Fail(kSetStoreSize, 100, "Tried to set new store size (%ld) below next add position (%ld).",
         size, long(t->nextAdd));
    return 0;
  }
  t->nextAdd = static_cast<int32_t>(size);
  return 1;
}

int TRBTRUNK_insert(TRBTRUNK* t, long key, long data) {
  if (!t) {
    Fail(kInsert, 50, "Invalid function argument. %p", static_cast<void*>(t));
    return 0;
  }
  TRBNODE node{TRBTRUNK_BLACK, 0, 0, 0, static_cast<int32_t>(key), static_cast<int32_t>(data)};
  if (t->root == 0) {
    const long pos = AddNode(t, node);
    if (pos == 0) {
      Fail(kInsert, 100, "Position of added node is NIL.");
      return 0;
    }
    if (!SetRoot(t, pos)) {
      Fail(kInsert, 110, "Could not set trunk root to position %ld.", pos);
      return 0;
    }
    return 1;
  }
  long last = 0;
  TRBNODE parent{};
  bool goLeft = false;
  long steps = MaxSteps(t);
  for (long pos = t->root; pos != 0; --steps) {
    if (steps <= 0 || !Load(t, pos, parent)) {
      Fail(kInsert, 200, "Could not load node at position %ld.", pos);
      return 0;
    }
    last = pos;
    goLeft = t->compare(t, key, parent.key) < 0;
    pos = goLeft ? parent.left : parent.right;
  }
  node.colour = TRBTRUNK_RED;
  node.parent = static_cast<int32_t>(last);
  const long pos = AddNode(t, node);
  if (pos == 0) {
    Fail(kInsert, 300, "Position of added node is NIL.");
    return 0;
  }
  (goLeft ? parent.left : parent.right) = static_cast<int32_t>(pos);
  if (!Store(t, last, parent)) {
    Fail(kInsert, 310, "Could not update node at position %ld.", last);
    return 0;
  }
  return FixUp(t, pos) ? 1 : 0;
}

long TRBTRUNK_findEqual(TRBTRUNK* t, long key) {
  if (!t) {
    Fail(kFindEqual, 50, "Invalid function argument. %p", static_cast<void*>(t));
    return 0;
  }
  bool equal = false;
  const long pos = Bound(t, key, false, kFindEqual, &equal);
  return equal ? pos : 0;
}

long TRBTRUNK_findAtOrAbove(TRBTRUNK* t, long key) {
  if (!t) {
    Fail(kFindAtOrAbove, 50, "Invalid function argument. %p", static_cast<void*>(t));
    return 0;
  }
  return Bound(t, key, false, kFindAtOrAbove);
}

long TRBTRUNK_findAbove(TRBTRUNK* t, long key) {
  if (!t) {
    Fail(kFindAbove, 50, "Invalid function argument. %p", static_cast<void*>(t));
    return 0;
  }
  return Bound(t, key, true, kFindAbove);
}

long TRBTRUNK_height(TRBTRUNK* t) {
  if (!t) {
    Fail(kHeight, 50, "Invalid function argument. %p", static_cast<void*>(t));
    return 0;
  }
  return SubtreeHeight(t, t->root, MaxSteps(t));
}

int TRBTRUNK_reload(TRBTRUNK* t) {
  if (!t) {
    Fail(kReload, 50, "Null trunk.");
    return -1;
  }
  int32_t root = 0, nextAdd = 0;
  if (!ReadHead(t, root, nextAdd) || root < 0 || nextAdd < 0) {
    Fail(kReload, 100, "Could not get updated head structure in trunk store.");
    return -1;
  }
  t->root = root;
  t->nextAdd = nextAdd;
  if (TCACHE_invalidate(t->cache) != 0) {
    Fail(kReload, 200, "Could not invalidate cache in trunk.");
    return -1;
  }
  return 1;
}

int TRBTRUNK_saveHead(TRBTRUNK* t) {
  if (!t) {
    Fail(kSaveHead, 50, "Null trunk.");
    return -1;
  }
  if (!WriteHead(t)) {
    Fail(kSaveHead, 100, "Could not update head structure in trunk store.");
    return -1;
  }
  return 1;
}

long TRBTRUNK_getNodeData(TRBTRUNK* t, long position) {
  TRBNODE n;
  if (!t || !Load(t, position, n)) {
    Fail(kGetNodeData, 100, "Could not load node at position %ld.", position);
    return 0;
  }
  return n.data;
}

long TRBTRUNK_getNodeKey(TRBTRUNK* t, long position) {
  TRBNODE n;
  if (!t || !Load(t, position, n)) {
    Fail(kGetNodeKey, 100, "Could not load node at position %ld.", position);
    return 0;
  }
  return n.key;
}

TRBTRUNK_ITER* TRBTRUNK_iterBegin(TRBTRUNK* t) {
  const long pos = (t && t->root) ? Extreme(t, t->root, Side::Left) : 0;
  return MakeIter(t, pos, kIterBegin);
}

TRBTRUNK_ITER* TRBTRUNK_iterEnd(TRBTRUNK* t) { return MakeIter(t, 0, kIterEnd); }

TRBTRUNK_ITER* TRBTRUNK_iterAtEqual(TRBTRUNK* t, long key) {
  return MakeIter(t, t ? TRBTRUNK_findEqual(t, key) : 0, kIterAtEqual);
}

TRBTRUNK_ITER* TRBTRUNK_iterAtOrAbove(TRBTRUNK* t, long key) {
  return MakeIter(t, t ? TRBTRUNK_findAtOrAbove(t, key) : 0, kIterAtOrAbove);
}

TRBTRUNK_ITER* TRBTRUNK_iterAbove(TRBTRUNK* t, long key) {
  return MakeIter(t, t ? TRBTRUNK_findAbove(t, key) : 0, kIterAbove);
}

long TRBTRUNK_iterKey(const TRBTRUNK_ITER* it) {
  if (!it) {
    Fail(kIterKey, 50, "Invalid function argument. %p", static_cast<const void*>(it));
    return 0;
  }
  return it->key;
}

void TRBTRUNK_dump(TRBTRUNK* t, TRBTRUNK_KEYTEXTFN keyText, TRBTRUNK_DATANUMFN dataNumber,
                   FILE* out) {
  if (!t || !out) {
    std::printf("Error: Invalid function arguments. %p, %p\n", static_cast<void*>(t),
                static_cast<void*>(out));
    return;
  }
  int total = 0;
  long x = t->root ? Extreme(t, t->root, Side::Left) : 0;
  for (long steps = MaxSteps(t); x != 0 && steps > 0; --steps) {
    TRBNODE n;
    if (!Load(t, x, n)) {
      std::fprintf(out, "Error loading x=%ld\n", x);
      break;
    }
    ++total;
    if (keyText || dataNumber) {
      char text[1025] = {};
      if (keyText) {
        if (!keyText(t->store, n.key, sizeof text, text))
          std::printf("error in getKeyAsString (%ld)\n", long(n.key));
        text[sizeof text - 1] = '\0';
      } else {
        std::snprintf(text, sizeof text, "%ld", long(n.key));
      }
      int32_t value = n.data;
      if (dataNumber && !dataNumber(t->store, n.data, 4, &value))
        std::printf("error in getDataAsInt (%ld)\n", long(n.data));
      std::fprintf(out, "%ld: s=%s (%ld), data = %ld\n", x, text, long(n.key), long(value));
    }
    x = Neighbour(t, x, Side::Right);
  }
  std::fprintf(out, "Total: %d entries\n", total);
  std::fprintf(out, "Hits = %lu; misses = %lu; updates = %lu; root_updates = %lu\n",
               TCACHE_getHits(t->cache), TCACHE_getMisses(t->cache), t->updates, t->rootUpdates);
  std::fprintf(out, "Miss collisions = %lu, percentage free slot = %u\n",
               TCACHE_getWriteBacks(t->cache), unsigned(TCACHE_getFreeSlotPercent(t->cache)));
}
