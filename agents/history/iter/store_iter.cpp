// Store iterators: one key index iterator per partition, merged by key with ties to the
// lower partition. Moving forward, every partition other than the current one stands at its
// first record after the current one (or past its end); moving back, at its last record
// before it (or before its first). When the direction turns, the others are placed anew by
// searches around the current key, which stays right while the writer appends between two
// steps.
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "history/tstore_iter.h"
#include "iter_internal.h"
#include "store/tcatalog.h"
#include "store/tkeyindex.h"
#include "store/tpartition.h"
#include "store/tstore.h"
#include "tsl/result.h"

using namespace storeiter;

namespace {

constexpr long M = kStoreModule;
enum Fn : long {
  kBegin = 501, kEnd = 502, kAtLeast = 503, kGreaterThan = 504, kRange = 505, kNext = 510, kPrevious = 511,
  kCurrent = 512, kWriteBack = 514, kCopy = 515, kGather = 520, kKeep = 521
};

struct ResultFree {
  void operator()(TRESULT* r) const {
    if (r != nullptr) TRESULT_destroy(r);
  }
};
using ResultPtr = std::unique_ptr<TRESULT, ResultFree>;

// A checked-out partition with the key indexes opened on it, one per key field walked.
// Closed with its last user: the iterators that walk it and, when the handle keeps its
// partitions, the handle.
struct Held {
  long number = 0;
  TPARTITION* partition = nullptr;
  std::vector<TKEYINDEX*> indexes;  // by key field; NULL until walked
  bool complete = false;  // its key indexes were complete after it closed: they stay so
  // The smallest and greatest key of each walked key field's index, learned once the
  // partition was closed and complete, when nothing is written to its indexes any more: a
  // search beyond the greatest places the partition's iterator at its end without reading
  // the file, one before the smallest leaves it to be placed at its first record when the
  // walk gets there.
  struct Ends {
    bool known = false;
    bool empty = false;  // no key at all
    std::vector<unsigned char> first, last;
  };
  std::vector<Ends> ends;

  Held(long n, TPARTITION* p) : number(n), partition(p) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    for (TKEYINDEX* i : indexes) {
      if (i != nullptr) TKEYINDEX_Close(i);
    }
    if (partition != nullptr) TPARTITION_Close(partition);  // the check-in
  }
};

// The partitions a handle keeps for the iterators made on it later, by number, with the
// catalog header they were last gathered under. At most the newest kKeptMost (each holds a
// descriptor or more): the iterators check older ones out for themselves.
constexpr size_t kKeptMost = 32;

struct Kept {
  std::map<long, std::shared_ptr<Held>> parts;
  bool seen = false;
  TCATALOG_HEADER header{};

  // Forgets the partitions that retention deleted, and all of them when the header shows
  // the store made anew: a roll-over only raises these fields and sets a new close time,
  // a store made anew at the path starts them again.
  void Follow(const TCATALOG_HEADER& h) {
    const TCATALOG_HEADER& was = header;
    const bool anew = seen && (h.currentPartition < was.currentPartition || h.lastDeleted < was.lastDeleted ||
                               h.lastRollOver < was.lastRollOver ||
                               (h.currentPartition == was.currentPartition &&
                                (h.closeTime != was.closeTime || h.lastRollOver != was.lastRollOver)));
    if (anew) parts.clear();
    while (!parts.empty() && parts.begin()->first <= long(h.lastDeleted)) parts.erase(parts.begin());
    while (!parts.empty() && std::prev(parts.end())->first > long(h.currentPartition))
      parts.erase(std::prev(parts.end()));
    header = h;
    seen = true;
  }
};

Kept* KeptOf(TSTORE* store) {
  std::shared_ptr<void>* slot = TSTORE_ReaderState(store);
  return slot != nullptr ? static_cast<Kept*>(slot->get()) : nullptr;
}

struct Partition {
  long number = 0;
  TPARTITION* partition = nullptr;
  TKEYINDEX* index = nullptr;
  std::shared_ptr<Held> held;
};

// What an iterator and its copies share: the checked-out partitions, oldest first, with
// their key indexes of the walked key field.
struct Shared {
  std::string store;
  long keyField = 0;
  std::vector<Partition> parts;
};

enum class Where { kAt, kBefore, kAfter };
enum class Dir { kForward, kBackward };

// Steps a partition's iterator takes per lock (at first, and at most while it walks on in one
// direction), and the bytes of records read ahead with the current one under one lock of the
// partition.
constexpr long kReadAhead = 32, kReadAheadMost = 512;
constexpr size_t kReadAheadBytes = size_t(256) << 10;

struct Sub {
  KeyIterPtr it;
  Where where = Where::kAfter;
  // At the partition's first record, whose key it holds, but not placed in the file yet:
  // it is when it becomes the current one or the walk turns.
  bool deferred = false;
  // Records read for the positions the iterator reaches next, in walking order.
  std::deque<std::pair<int32_t, ResultPtr>> records;
};

struct StoreIter : TSTORE_ITERATOR {
  std::shared_ptr<Shared> shared;
  std::vector<Sub> subs;  // one per partition, in the order of shared->parts
  int cur = -1;           // the sub holding the current record; -1 at the end
  Dir dir = Dir::kForward;
  ResultPtr result;                  // the current record as read
  std::vector<unsigned char> saved;  // and as it was read, for the write back
};

const char* StoreName(const StoreIter* s) { return s->shared ? s->shared->store.c_str() : "?"; }
long PartitionOf(const StoreIter* s, int j) { return s->shared->parts[size_t(j)].number; }

void FailIter(StoreIter* s) {
  s->failed = 1;
  s->cur = -1;
  s->result.reset();
}

int CompareSubs(const StoreIter* s, int a, int b) {
  const KeyIter* x = s->subs[size_t(a)].it.get();
  return CompareKeys(x, x->key.data(), s->subs[size_t(b)].it->key.data());
}

// The sub with the smallest key (the lowest partition among equals), or with the greatest
// (the highest partition among equals); -1 when none stands at a record.
int Pick(const StoreIter* s, bool greatest) {
  int best = -1;
  for (int j = 0; j < int(s->subs.size()); ++j) {
    if (s->subs[size_t(j)].where != Where::kAt) continue;
    if (best < 0) {
      best = j;
      continue;
    }
    const int c = CompareSubs(s, j, best);
    if (greatest ? c >= 0 : c < 0) best = j;
  }
  return best;
}

void WalkFailed(StoreIter* s, int j, long fn) {
  Fail(M, fn, 300, "Walk of partition %ld of store %s failed.", PartitionOf(s, j), StoreName(s));
  FailIter(s);
}

// The current sub placed in its file, if it was left to be; false when that failed.
bool PlaceCurrent(StoreIter* s, long fn) {
  if (s->cur < 0) return true;
  Sub& c = s->subs[size_t(s->cur)];
  if (!c.deferred) return true;
  c.deferred = false;
  if (!PlaceKeyIter(c.it.get(), Seek::kBegin, nullptr) || c.it->atEnd) {
    WalkFailed(s, s->cur, fn);
    return false;
  }
  return true;
}

// A walk that leaves a partition at either end has seen it whole only if its indexes still
// hold every record.
bool CheckWhole(StoreIter* s, int j, long fn) {
  const int c = TPARTITION_KeyIndexesComplete(s->shared->parts[size_t(j)].partition);
  if (c == 1) return true;
  if (c == 0)
    Fail(M, fn, 310, "Key indexes of partition %ld of store %s are incomplete; a writer rebuilds them at its next append.",
         PartitionOf(s, j), StoreName(s));
  else
    Fail(M, fn, 320, "Could not check the key indexes of partition %ld of store %s.", PartitionOf(s, j), StoreName(s));
  FailIter(s);
  return false;
}

// Places every sub but the current one on the side of the current record that a walk in
// direction `to` goes on to.
bool Turn(StoreIter* s, Dir to, long fn) {
  const std::vector<unsigned char> key = s->subs[size_t(s->cur)].it->key;
  for (int j = 0; j < int(s->subs.size()); ++j) {
    if (j == s->cur) continue;
    Sub& sub = s->subs[size_t(j)];
    sub.records.clear();
    // Equal keys of a lower partition come before the current record, of a higher one after.
    sub.deferred = false;
    if (!PlaceKeyIter(sub.it.get(), j < s->cur ? Seek::kGreaterThan : Seek::kAtLeast, key.data())) {
      WalkFailed(s, j, fn);
      return false;
    }
    if (to == Dir::kForward) {
      sub.where = sub.it->atEnd ? Where::kAfter : Where::kAt;
      continue;
    }
    switch (StepBack(sub.it.get())) {
      case Step::kMoved:
        sub.where = Where::kAt;
        break;
      case Step::kEdge:
        sub.where = Where::kBefore;
        break;
      case Step::kFailed:
        WalkFailed(s, j, fn);
        return false;
    }
  }
  s->dir = to;
  return true;
}

bool WriteBackResult(StoreIter* s) {
  if (!s->result) return true;
  const unsigned size = TRESULT_getSize(s->result.get());
  if (size == s->saved.size() && std::memcmp(s->result.get(), s->saved.data(), size) == 0) return true;
  std::printf("Updating P_RESULT . . . \n");
  const Partition& p = s->shared->parts[size_t(s->cur)];
  const long position = s->subs[size_t(s->cur)].it->dataPosition;
  TPARTCONTEXT* ctx = TPARTITION_CreateContext(p.partition);
  const int rc = ctx != nullptr ? TPARTITION_WriteSnapshot(p.partition, s->result.get(), position, ctx) : -1;
  if (ctx != nullptr) TPARTITION_DestroyContext(ctx);
  if (rc != 0) {
    Fail(M, kWriteBack, 200, "Could not write the result at position %ld of partition %ld of store %s back.", position,
         p.number, StoreName(s));
    return false;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(s->result.get());
  s->saved.assign(bytes, bytes + size);
  return true;
}

// ---- The operations ----

// The record at the current position: read ahead with earlier ones, or read now together
// with those at the positions the partition's iterator reaches next.
TRESULT* OpCurrent(TSTORE_ITERATOR* base) {
  auto* s = static_cast<StoreIter*>(base);
  if (s == nullptr || s->failed || s->cur < 0) return nullptr;
  if (s->result) return s->result.get();
  try {
    Sub& c = s->subs[size_t(s->cur)];
    const Partition& p = s->shared->parts[size_t(s->cur)];
    const int32_t position = c.it->dataPosition;
    while (!c.records.empty() && c.records.front().first != position) c.records.pop_front();
    if (c.records.empty()) {
      std::vector<int32_t> positions = {position};
      for (const KeyIter::Ahead& a : c.it->ahead)
        if (a.step == Step::kMoved) positions.push_back(a.data);
      std::vector<TRESULT*> got;
      if (!ReadResults(p.partition, positions, kReadAheadBytes, &got)) {
        Fail(M, kCurrent, 100, "Could not read the record at position %ld of partition %ld of store %s.",
             long(position), p.number, StoreName(s));
        FailIter(s);
        return nullptr;
      }
      for (size_t i = 0; i < got.size(); ++i) c.records.emplace_back(positions[i], ResultPtr(got[i]));
    }
    s->result = std::move(c.records.front().second);
    c.records.pop_front();
    const auto* bytes = reinterpret_cast<const unsigned char*>(s->result.get());
    s->saved.assign(bytes, bytes + TRESULT_getSize(s->result.get()));
    return s->result.get();
  } catch (const std::bad_alloc&) {
    Fail(M, kCurrent, 999, "Could not allocate memory.");
    FailIter(s);
    return nullptr;
  }
}

int OpEquals(const TSTORE_ITERATOR* a, const TSTORE_ITERATOR* b) {
  const auto* x = static_cast<const StoreIter*>(a);
  const auto* y = static_cast<const StoreIter*>(b);
  if (x == nullptr || y == nullptr) return 0;
  if (x->cur < 0 || y->cur < 0) return x->cur < 0 && y->cur < 0;
  if (x->shared != y->shared && x->shared->store != y->shared->store) return 0;
  return PartitionOf(x, x->cur) == PartitionOf(y, y->cur) &&
         x->subs[size_t(x->cur)].it->savedDataPosition == y->subs[size_t(y->cur)].it->savedDataPosition;
}

void OpNext(TSTORE_ITERATOR* base) {
  auto* s = static_cast<StoreIter*>(base);
  if (s == nullptr || s->failed || s->cur < 0) return;
  try {
    if (!WriteBackResult(s)) return FailIter(s);
    s->result.reset();
    if (s->dir == Dir::kBackward && !Turn(s, Dir::kForward, kNext)) return;
    Sub& c = s->subs[size_t(s->cur)];
    switch (StepForward(c.it.get())) {
      case Step::kMoved:
        break;
      case Step::kEdge:
        c.where = Where::kAfter;
        if (!CheckWhole(s, s->cur, kNext)) return;
        break;
      case Step::kFailed:
        return WalkFailed(s, s->cur, kNext);
    }
    s->cur = Pick(s, false);
    PlaceCurrent(s, kNext);
  } catch (const std::bad_alloc&) {
    Fail(M, kNext, 999, "Could not allocate memory.");
    FailIter(s);
  }
}

void OpPrevious(TSTORE_ITERATOR* base) {
  auto* s = static_cast<StoreIter*>(base);
  if (s == nullptr || s->failed) return;
  try {
    if (s->cur < 0) {
      // From the end every partition goes back to its last record.
      for (int j = 0; j < int(s->subs.size()); ++j) {
        Sub& sub = s->subs[size_t(j)];
        if (!sub.it->atEnd) continue;  // a step back from the end found it empty before
        switch (StepBack(sub.it.get())) {
          case Step::kMoved:
            sub.where = Where::kAt;
            break;
          case Step::kEdge:
            sub.where = Where::kBefore;
            break;
          case Step::kFailed:
            return WalkFailed(s, j, kPrevious);
        }
      }
      s->dir = Dir::kBackward;
      s->cur = Pick(s, true);
      PlaceCurrent(s, kPrevious);
      return;
    }
    if (!WriteBackResult(s)) return FailIter(s);
    s->result.reset();
    if (s->dir == Dir::kForward && !Turn(s, Dir::kBackward, kPrevious)) return;
    Sub& c = s->subs[size_t(s->cur)];
    switch (StepBack(c.it.get())) {
      case Step::kMoved:
        break;
      case Step::kEdge: {
        bool others = false;
        for (const Sub& sub : s->subs) others = others || (&sub != &c && sub.where == Where::kAt);
        if (!others) return;  // the first record of the store: it stays there
        c.where = Where::kBefore;
        if (!CheckWhole(s, s->cur, kPrevious)) return;
        break;
      }
      case Step::kFailed:
        return WalkFailed(s, s->cur, kPrevious);
    }
    s->cur = Pick(s, true);
    PlaceCurrent(s, kPrevious);
  } catch (const std::bad_alloc&) {
    Fail(M, kPrevious, 999, "Could not allocate memory.");
    FailIter(s);
  }
}

void OpFree(TSTORE_ITERATOR* base) { std::unique_ptr<StoreIter> gone(static_cast<StoreIter*>(base)); }

int OpWriteBack(TSTORE_ITERATOR* base) {
  auto* s = static_cast<StoreIter*>(base);
  if (s == nullptr || s->failed) return -1;
  if (s->cur < 0) return 0;
  try {
    return WriteBackResult(s) ? 0 : -1;
  } catch (const std::bad_alloc&) {
    Fail(M, kWriteBack, 999, "Could not allocate memory.");
    return -1;
  }
}

std::unique_ptr<StoreIter> NewIter();

TSTORE_ITERATOR* OpCopy(const TSTORE_ITERATOR* base) {
  const auto* s = static_cast<const StoreIter*>(base);
  if (s == nullptr) return nullptr;
  try {
    std::unique_ptr<StoreIter> c = NewIter();
    c->failed = s->failed;
    c->shared = s->shared;
    c->cur = s->cur;
    c->dir = s->dir;
    for (const Sub& sub : s->subs) {
      Sub copy;
      copy.it.reset(static_cast<KeyIter*>(sub.it->copy(sub.it.get())));
      if (!copy.it) return nullptr;
      copy.where = sub.where;
      copy.deferred = sub.deferred;
      c->subs.push_back(std::move(copy));
    }
    if (s->result) {
      c->result.reset(TRESULT_dup(s->result.get()));
      if (!c->result) {
        Fail(M, kCopy, 100, "Could not copy the current record of store %s.", StoreName(s));
        return nullptr;
      }
      c->saved = s->saved;
    }
    return c.release();
  } catch (const std::bad_alloc&) {
    Fail(M, kCopy, 999, "Could not allocate memory.");
    return nullptr;
  }
}

std::unique_ptr<StoreIter> NewIter() {
  auto s = std::make_unique<StoreIter>();
  s->failed = 0;
  s->current = OpCurrent;
  s->equals = OpEquals;
  s->next = OpNext;
  s->previous = OpPrevious;
  s->free = OpFree;
  s->writeBack = OpWriteBack;
  s->copy = OpCopy;
  return s;
}

// ---- Making iterators ----

enum class Outcome { kOk, kFailed, kRefused };

class CatalogReadLock {
 public:
  explicit CatalogReadLock(TCATALOG* c) : c_(c), ok_(TCATALOG_Lock(c, 0) == 0) {}
  ~CatalogReadLock() {
    if (ok_) TCATALOG_Unlock(c_, 0);
  }
  CatalogReadLock(const CatalogReadLock&) = delete;
  CatalogReadLock& operator=(const CatalogReadLock&) = delete;
  bool ok() const { return ok_; }

 private:
  TCATALOG* c_;
  bool ok_;
};

// Notes the smallest and greatest key of a closed partition's index of the key field, when
// they are not known yet; a failure to read them (on the status stack) leaves them unknown,
// and the iterators place themselves by the file.
void LearnEnds(Held& held, long keyField) {
  if (held.ends.size() <= size_t(keyField)) held.ends.resize(size_t(keyField) + 1);
  Held::Ends& ends = held.ends[size_t(keyField)];
  if (ends.known) return;
  TKEYINDEX* index = held.indexes[size_t(keyField)];
  KeyIterPtr first(MakeKeyIter(index, Seek::kBegin, nullptr));
  if (!first) return;
  if (first->atEnd) {
    ends.empty = ends.known = true;
    return;
  }
  KeyIterPtr last(MakeKeyIter(index, Seek::kEnd, nullptr));
  if (!last || StepBack(last.get()) != Step::kMoved) return;
  ends.first = first->key;
  ends.last = last->key;
  ends.known = true;
}

// Checks out every live partition and opens its key index of the key field, or takes
// them from those the handle keeps. The catalog's read lock is held throughout, so that no
// roll-over deletes a partition in between.
Outcome Gather(TSTORE* store, long keyField, long fn, std::shared_ptr<Shared>* out) {
  auto sh = std::make_shared<Shared>();
  TCATALOG* catalog = TSTORE_GetCatalog(store);
  sh->store = TSTORE_GetPath(store) != nullptr ? TSTORE_GetPath(store) : "";
  sh->keyField = keyField;
  if (catalog == nullptr) {
    Fail(M, fn, 100, "Null catalog handle.");
    return Outcome::kRefused;
  }
  CatalogReadLock lock(catalog);
  TCATALOG_HEADER h{};
  if (!lock.ok() || TCATALOG_GetHeader(catalog, &h) != 0) {
    Fail(M, fn, 110, "Could not read-lock the catalog of store %s.", sh->store);
    return Outcome::kFailed;
  }
  Kept* kept = KeptOf(store);
  if (kept != nullptr) kept->Follow(h);
  for (long n = long(h.lastDeleted) + 1; n <= h.currentPartition; ++n) {
    std::shared_ptr<Held> held;
    if (kept != nullptr) {
      auto at = kept->parts.find(n);
      if (at != kept->parts.end()) held = at->second;
    }
    if (!held) {
      TPARTITION* p = TCATALOG_CheckOutUnlocked(catalog, n, TCATALOG_MODE_READ);
      if (p == nullptr) {
        Fail(M, fn, 120, "Could not check out partition %ld of store %s.", n, sh->store);
        return Outcome::kFailed;
      }
      held = std::make_shared<Held>(n, p);
      if (kept != nullptr) kept->parts[n] = held;
    }
    sh->parts.push_back(Partition{n, held->partition, nullptr, held});
  }
  if (kept != nullptr) {
    while (kept->parts.size() > kKeptMost) kept->parts.erase(kept->parts.begin());
  }
  if (sh->parts.empty()) {
    Fail(M, fn, 130, "Store %s has no partition.", sh->store);
    return Outcome::kFailed;
  }
  for (const Partition& p : sh->parts) {
    if (keyField < 0 || keyField >= TPARTITION_GetKeyFieldList(p.partition)->count) {
      Fail(M, fn, 140, "Partition %ld of store %s has no key field %ld.", p.number, sh->store, keyField);
      return Outcome::kRefused;
    }
  }
  for (Partition& p : sh->parts) {
    Held& held = *p.held;
    // Asked before the index is opened: opening makes a missing index file. Only the
    // writer's appends leave keys outstanding, and it appends to the current partition.
    if (!held.complete) {
      const int complete = TPARTITION_KeyIndexesComplete(p.partition);
      if (complete != 1) {
        if (complete == 0)
          Fail(M, fn, 150,
               "Key indexes of partition %ld of store %s are incomplete; a writer rebuilds them at its next append.",
               p.number, sh->store);
        else
          Fail(M, fn, 160, "Could not check the key indexes of partition %ld of store %s.", p.number, sh->store);
        return Outcome::kFailed;
      }
      held.complete = p.number < h.currentPartition;
    }
    if (held.indexes.size() <= size_t(keyField)) held.indexes.resize(size_t(keyField) + 1, nullptr);
    TKEYINDEX*& index = held.indexes[size_t(keyField)];
    if (index == nullptr) index = TPARTITION_GetKeyIndex(p.partition, keyField);
    p.index = index;
    if (p.index == nullptr) {
      Fail(M, fn, 170, "Could not open key index %ld of partition %ld of store %s.", keyField, p.number, sh->store);
      return Outcome::kFailed;
    }
    if (kept != nullptr && held.complete) {
      auto at = kept->parts.find(p.number);
      if (at != kept->parts.end() && at->second.get() == &held) LearnEnds(held, keyField);
    }
  }
  // The current partition's key field is the store's.
  const long type = TKEYINDEX_getKeyType(sh->parts.back().index);
  const long size = TKEYINDEX_getKeySize(sh->parts.back().index);
  for (const Partition& p : sh->parts) {
    if (TKEYINDEX_getKeyType(p.index) != type || TKEYINDEX_getKeySize(p.index) != size) {
      Fail(M, fn, 180, "Key index %u for partition %ld does not have correct key type (%ld) or size (%u).",
           static_cast<unsigned>(keyField), p.number, type, static_cast<unsigned>(size));
      return Outcome::kRefused;
    }
  }
  *out = std::move(sh);
  return Outcome::kOk;
}

enum class Placed { kBySearch, kAtEnd, kAtFirst };

// Where a placement as asked puts the partition's iterator when that is known without the
// file: the end for the end, and for a search beyond the greatest key; the first record for
// a search before the smallest.
Placed PlaceOf(const Partition& p, long keyField, Seek seek, const void* key, std::vector<unsigned char>* probe) {
  if (seek == Seek::kEnd) return Placed::kAtEnd;
  if (seek == Seek::kBegin || size_t(keyField) >= p.held->ends.size()) return Placed::kBySearch;
  const Held::Ends& ends = p.held->ends[size_t(keyField)];
  if (!ends.known) return Placed::kBySearch;
  if (ends.empty) return Placed::kAtEnd;
  if (probe->empty() && !SearchKey(p.index, key, probe)) {
    probe->clear();
    return Placed::kBySearch;
  }
  const bool atLeast = seek == Seek::kAtLeast;
  const int last = TKEYINDEX_CompareKeyValues(p.index, ends.last.data(), probe->data());
  if (atLeast ? last < 0 : last <= 0) return Placed::kAtEnd;
  const int first = TKEYINDEX_CompareKeyValues(p.index, ends.first.data(), probe->data());
  return (atLeast ? first >= 0 : first > 0) ? Placed::kAtFirst : Placed::kBySearch;
}

// An iterator over the gathered partitions, placed as asked: failed when a placement failed.
StoreIter* MakeOver(const std::shared_ptr<Shared>& shared, Seek seek, const void* key, long fn) {
  std::unique_ptr<StoreIter> s = NewIter();
  s->shared = shared;
  std::vector<unsigned char> probe;
  for (size_t j = 0; j < shared->parts.size(); ++j) {
    Sub sub;
    const Placed placed = PlaceOf(shared->parts[j], shared->keyField, seek, key, &probe);
    if (placed == Placed::kBySearch) {
      sub.it.reset(MakeKeyIter(shared->parts[j].index, seek, key));
    } else {
      sub.it.reset(MakeKeyIterAtEnd(shared->parts[j].index));
      if (sub.it && placed == Placed::kAtFirst) {
        sub.it->atEnd = 0;
        sub.it->key = shared->parts[j].held->ends[size_t(shared->keyField)].first;
        sub.deferred = true;
      }
    }
    if (!sub.it) {
      Fail(M, fn, 200, "Could not place an iterator in partition %ld of store %s.", shared->parts[j].number,
           shared->store);
      s->subs.clear();
      FailIter(s.get());
      return s.release();
    }
    sub.it->readAhead = sub.it->readAheadFirst = kReadAhead;
    sub.it->readAheadMost = kReadAheadMost;
    sub.where = sub.it->atEnd ? Where::kAfter : Where::kAt;
    s->subs.push_back(std::move(sub));
  }
  s->cur = seek == Seek::kEnd ? -1 : Pick(s.get(), false);
  PlaceCurrent(s.get(), fn);
  return s.release();
}

bool Usable(TSTORE* store, long fn) {
  if (store == nullptr) {
    Fail(M, fn, 50, "Invalid function arguments. %p", static_cast<const void*>(store));
    return false;
  }
  if (TSTORE_GetStoreType(store) != TSTORE_TYPE_STANDARD) {
    Fail(M, fn, 60, "Unknown store type %ld in getting a store iterator.", TSTORE_GetStoreType(store));
    return false;
  }
  return true;
}

TSTORE_ITERATOR* Make(TSTORE* store, long keyField, Seek seek, const void* key, long fn) {
  if (!Usable(store, fn)) return nullptr;
  if ((seek == Seek::kAtLeast || seek == Seek::kGreaterThan) && key == nullptr) {
    Fail(M, fn, 70, "Null key to search store %s.", TSTORE_GetPath(store));
    return nullptr;
  }
  try {
    std::shared_ptr<Shared> shared;
    switch (Gather(store, keyField, fn, &shared)) {
      case Outcome::kOk:
        return MakeOver(shared, seek, key, fn);
      case Outcome::kFailed: {
        std::unique_ptr<StoreIter> s = NewIter();
        FailIter(s.get());
        return s.release();
      }
      case Outcome::kRefused:
        break;
    }
    return nullptr;
  } catch (const std::bad_alloc&) {
    Fail(M, fn, 999, "Could not allocate memory.");
    return nullptr;
  }
}

}  // namespace

TSTORE_ITERATOR* TSTORE_getBeginIterator(TSTORE* store, long keyField) {
  return Make(store, keyField, Seek::kBegin, nullptr, kBegin);
}

TSTORE_ITERATOR* TSTORE_getEndIterator(TSTORE* store, long keyField) {
  return Make(store, keyField, Seek::kEnd, nullptr, kEnd);
}

TSTORE_ITERATOR* TSTORE_findAtLeast(TSTORE* store, long keyField, const void* key) {
  return Make(store, keyField, Seek::kAtLeast, key, kAtLeast);
}

TSTORE_ITERATOR* TSTORE_findGreaterThan(TSTORE* store, long keyField, const void* key) {
  return Make(store, keyField, Seek::kGreaterThan, key, kGreaterThan);
}

int TSTORE_findRange(TSTORE* store, long keyField, const void* lower, int lowerInclusive, const void* upper,
                     int upperInclusive, TSTORE_ITERATOR** begin, TSTORE_ITERATOR** end) {
  if (begin == nullptr || end == nullptr || lower == nullptr || upper == nullptr) {
    Fail(M, kRange, 50, "Invalid function arguments. %p, %p, %p, %p", lower, upper, static_cast<void*>(begin),
         static_cast<void*>(end));
    return -1;
  }
  *begin = *end = nullptr;
  if (!Usable(store, kRange)) return -1;
  try {
    std::shared_ptr<Shared> shared;
    if (Gather(store, keyField, kRange, &shared) != Outcome::kOk) return -1;
    std::unique_ptr<StoreIter> b(MakeOver(shared, lowerInclusive ? Seek::kAtLeast : Seek::kGreaterThan, lower, kRange));
    std::unique_ptr<StoreIter> e(MakeOver(shared, upperInclusive ? Seek::kGreaterThan : Seek::kAtLeast, upper, kRange));
    // Crossed bounds: begin lies after end, also when no record lies past the lower bound
    // but one does past the upper (a walk from begin would never meet end). The whole
    // store then, for the caller's filter to sift.
    bool crossed = false;
    if (!b->failed && !e->failed && e->cur >= 0) {
      const KeyIter* y = e->subs[size_t(e->cur)].it.get();
      crossed = b->cur < 0 || CompareKeys(y, b->subs[size_t(b->cur)].it->key.data(), y->key.data()) > 0;
    }
    if (crossed) {
      b.reset(MakeOver(shared, Seek::kBegin, nullptr, kRange));
      e.reset(MakeOver(shared, Seek::kEnd, nullptr, kRange));
    }
    if (b->failed || e->failed) {
      Fail(M, kRange, 300, "Could not get the range iterators of store %s.", shared->store);
      return -1;
    }
    *begin = b.release();
    *end = e.release();
    return 0;
  } catch (const std::bad_alloc&) {
    Fail(M, kRange, 999, "Could not allocate memory.");
    return -1;
  }
}

int TSTORE_KeepPartitions(TSTORE* store) {
  std::shared_ptr<void>* slot = TSTORE_ReaderState(store);
  if (slot == nullptr) {
    Fail(M, kKeep, 50, "Invalid function arguments. %p", static_cast<const void*>(store));
    return -1;
  }
  try {
    if (!*slot) *slot = std::make_shared<Kept>();
    return 0;
  } catch (const std::bad_alloc&) {
    Fail(M, kKeep, 999, "Could not allocate memory.");
    return -1;
  }
}
