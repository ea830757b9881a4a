// Key index iterators: a position in the trunk of distinct keys and a pod of that key's
// chain. The trunk's own moves answer "the end" (next) or "no move" (previous) when a node
// cannot be read, so every edge they report is checked against the trunk's first or last
// node, and every search answer against its neighbour: a damaged or unreadable file then
// fails the walk instead of ending it early.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "history/tkeyindex_iter.h"
#include "iter_internal.h"
#include "store/tkeyindex.h"

using namespace storeiter;

namespace {

// Walks a key index by pairing a trunk iterator, which stands at one distinct key, with a pod in
// that key's chain of records. A move first stores a changed data position, then either uses a
// step read ahead or takes the read lock, finds its record again if the file's generation changed,
// and steps. The locked steps push the reason of a failure and their callers mark the iterator
// failed, after which it refuses to move. Key, pod position and data position describe one record
// and must agree whenever an operation ends well.
constexpr long M = kKeyIndexModule;
// The function part of a status location: module * 1000000 + function * 1000 + site. Site 400 in
// kNext is 28205400.
enum Fn : long {
  kBegin = 201, kEnd = 202, kAtLeast = 203, kGreaterThan = 204, kNext = 205, kPrevious = 206, kCurrent = 208,
  kWriteBack = 209, kCopy = 210, kPlace = 213, kRefind = 214
};

const char* Name(const KeyIter* it) { return TKEYINDEX_GetFileName(it->index); }

// Sets both flags: atEnd stops loops that test for the end, and failed tells this stop from a real
// end.
void MarkFailed(KeyIter* it) {
  it->failed = 1;
  it->atEnd = 1;
}

// Holds the index lock for one scope. The destructor unlocks only if the lock was had, so an early
// return needs no cleanup.
class IndexLock {
 public:
  IndexLock(TKEYINDEX* index, bool write) : index_(index), write_(write) {
    ok_ = TKEYINDEX_Lock(index, write ? 1 : 0) == 0;
  }
  ~IndexLock() {
    if (ok_) TKEYINDEX_Unlock(index_, write_ ? 1 : 0, abandon_ ? 1 : 0);
  }
  IndexLock(const IndexLock&) = delete;
  IndexLock& operator=(const IndexLock&) = delete;
  bool ok() const { return ok_; }
  // Makes the coming unlock pass the abandon flag; used after a pod write that failed.
  void Abandon() { abandon_ = true; }
  // Unlocks now, writing what was changed; false after a push.
  bool Release() {
    // Cleared before the unlock, so the destructor does not unlock a second time, even if this one
    // fails.
    ok_ = false;
    return TKEYINDEX_Unlock(index_, write_ ? 1 : 0, abandon_ ? 1 : 0) == 0;
  }

 private:
  TKEYINDEX* index_;
  bool write_;
  bool ok_ = false;
  bool abandon_ = false;
};

TRBTRUNK* Trunk(const KeyIter* it) { return TKEYINDEX_GetTrunk(it->index); }

// An index holds nothing behind its trunk head until its first key.
bool IsEmpty(const KeyIter* it) {
  // The head takes the file header, one key's bytes and one node. A next add position beyond that
  // sum means that a key was entered.
  const long lowest = TKEYINDEX_HEADER_SIZE + TKEYINDEX_GetKeySize(it->index) + TRBTRUNK_NODE_SIZE;
  return TRBTRUNK_getNextAddPosition(Trunk(it)) <= lowest;
}

// The first (last) node of the trunk: 0 for none, also when the walk to it failed.
long EdgeNode(TRBTRUNK* trunk, bool last) {
  std::unique_ptr<TRBTRUNK_ITER, TrunkIterFree> e(last ? TRBTRUNK_iterEnd(trunk) : TRBTRUNK_iterBegin(trunk));
  if (!e) return 0;
  // The end iterator stands past the last node, so one step back reaches it. Since 0 can mean an
  // empty trunk or a failed read, callers weigh it against IsEmpty or a node they know.
  if (last) e->previous(e.get());
  return e->position;
}

bool ReadPod(KeyIter* it, long position, TKEYINDEX_POD* pod, long fn) {
  if (TKEYINDEX_GetPod(it->index, position, pod) != 1) {
    Fail(M, fn, 300, "Could not read pod at offset %ld of key index %s.", position, Name(it));
    return false;
  }
  return true;
}

// Returns false in every case, so a caller can report and fail in one statement.
bool DamagedChain(KeyIter* it, long position, long fn) {
  Fail(M, fn, 310, "Pod chain at offset %ld of key index %s is damaged.", position, Name(it));
  return false;
}

// Stands at the pod at position; a key's first pod has no previous one.
bool TakePod(KeyIter* it, long position, bool first, long fn) {
  TKEYINDEX_POD pod{};
  if (!ReadPod(it, position, &pod, fn)) return false;
  if (first && pod.previous != 0) return DamagedChain(it, position, fn);
  it->podPosition = static_cast<int32_t>(position);
  // Setting both to the same value marks the pod as unchanged for WriteBack. A change not yet
  // stored is lost here, which is why moves write back first.
  it->dataPosition = it->savedDataPosition = pod.snapshot;
  return true;
}

// The key at a node into buffer.
bool NodeKey(KeyIter* it, long node, unsigned char* buffer, long fn) {
  const long keyPosition = TRBTRUNK_getNodeKey(Trunk(it), node);
  if (keyPosition == 0 || TKEYINDEX_GetKey(it->index, keyPosition, buffer) != 1) {
    Fail(M, fn, 320, "Could not read the key of node %ld of key index %s.", node, Name(it));
    return false;
  }
  return true;
}

// Stands at the trunk iterator's node: its key, and its first (or last) pod. Pods are only
// ever appended, so a chain's links lead forward: one that does not is damage.
bool TakeNode(KeyIter* it, bool lastPod, long fn) {
  // The trunk node's data is the file offset of the key's first pod.
  const int32_t* data = it->trunkIt->get(it->trunkIt.get());
  if (data == nullptr || TKEYINDEX_GetKey(it->index, it->trunkIt->key, it->key.data()) != 1) {
    Fail(M, fn, 330, "Could not read node %ld of key index %s.", it->trunkIt->position, Name(it));
    return false;
  }
  long position = *data;
  // The chain is entered at its first pod even when the last is wanted, because the node names
  // only the first. For a last pod the loop below follows the links to the one whose next is 0.
  if (!TakePod(it, position, true, fn)) return false;
  if (!lastPod) return true;
  TKEYINDEX_POD pod{};
  if (!ReadPod(it, position, &pod, fn)) return false;
  while (pod.next != 0) {
    // Each link must lead to a higher offset, so the loop cannot circle: a pod at 500 that names
    // 500 or 400 as next is refused.
    if (pod.next <= position) return DamagedChain(it, position, fn);
    position = pod.next;
    if (!ReadPod(it, position, &pod, fn)) return false;
  }
  it->podPosition = static_cast<int32_t>(position);
  it->dataPosition = it->savedDataPosition = pod.snapshot;
  return true;
}

// A rebuild replaced the file since the positions were taken: the same record (key and
// snapshot offset) is looked up in the new one. The caller holds a lock.
bool Refind(KeyIter* it, long fn) {
  it->generation = TKEYINDEX_GetGeneration(it->index);
  TRBTRUNK* trunk = Trunk(it);
  // At the end there is no record to look for; a fresh end iterator over the new trunk is enough.
  if (it->atEnd) {
    it->trunkIt.reset(TRBTRUNK_iterEnd(trunk));
    if (!it->trunkIt) {
      Fail(M, fn, 400, "Could not get end iterator of trunk.");
      return false;
    }
    return true;
  }
  // The search goes by the offset last read from the file. The caller's changed offset is not in
  // the file yet, so it is set aside and put back after the search.
  const int32_t want = it->savedDataPosition;
  const int32_t changed = it->dataPosition;
  // TakeNode overwrites the current key, so the old one is kept to confirm that the node found
  // holds the same key.
  it->scratch = it->key;
  if (TKEYINDEX_PutProbeKey(it->index, it->key.data()) != TCACHE_PROBE_KEY) {
    Fail(M, kRefind, 410, "Could not put temp key with keypos %ld to cache for find.", TCACHE_PROBE_KEY);
    return false;
  }
  it->trunkIt.reset(TRBTRUNK_iterAtEqual(trunk, TCACHE_PROBE_KEY));
  // The tests run in this order because each needs the one before: an iterator, a node to read,
  // then a key to compare.
  bool found = it->trunkIt && it->trunkIt->position != 0 && TakeNode(it, false, fn) &&
               CompareKeys(it, it->scratch.data(), it->key.data()) == 0;
  TKEYINDEX_POD pod{};
  long position = it->podPosition;
  while (found && it->savedDataPosition != want) {
    // Goes along the key's chain until the wanted offset turns up. At the last pod next is 0,
    // which is not above position, so a record that is gone ends the loop as not found.
    found = ReadPod(it, position, &pod, fn) && pod.next > position;
    position = pod.next;
    if (found) found = TakePod(it, position, false, fn);
  }
  if (!found) {
    Fail(M, kRefind, 420, "Record at offset %ld is missing from key index %s after its rebuild.", long(want),
         Name(it));
    return false;
  }
  // TakePod set both offsets to the stored value. Restoring the changed one keeps them different,
  // so WriteBack still has its change to write.
  it->dataPosition = changed;
  return true;
}

// Stores an offset that the caller changed through current(). Without a change, or at the end, it
// returns before taking a lock, so ordinary moves cost no write lock.
bool WriteBack(KeyIter* it, long fn) {
  if (it->atEnd || it->dataPosition == it->savedDataPosition) return true;
  IndexLock lock(it->index, true);
  if (!lock.ok()) {
    Fail(M, kWriteBack, 100, "Could not write-lock key index %s.", Name(it));
    return false;
  }
  // After a rebuild the old pod offset means nothing in the new file, so the record is found again
  // before a pod is written.
  if (TKEYINDEX_GetGeneration(it->index) != it->generation && !Refind(it, fn)) return false;
  std::printf("Updating pkeyindex_iterator ...\n");
  TKEYINDEX_POD pod{};
  // The whole pod is read first so that its chain links are written back as they were and only the
  // snapshot offset changes.
  if (!ReadPod(it, it->podPosition, &pod, kWriteBack)) return false;
  pod.snapshot = it->dataPosition;
  if (TKEYINDEX_PutPod(it->index, it->podPosition, &pod) != 1) {
    lock.Abandon();
    Fail(M, kWriteBack, 200, "Could not write pod at offset %ld of key index %s.", long(it->podPosition), Name(it));
    return false;
  }
  // Unlocking can still fail to write the change. An explicit release shows that result, which the
  // destructor would drop.
  if (!lock.Release()) {
    Fail(M, kWriteBack, 210, "Could not write pod at offset %ld of key index %s.", long(it->podPosition), Name(it));
    return false;
  }
  // Set only once the write has gone through, so the two offsets do not agree before the file
  // does.
  it->savedDataPosition = it->dataPosition;
  return true;
}

// Write back, read lock, and positions that belong to the file as it now is.
bool Enter(KeyIter* it, IndexLock& lock, long fn) {
  if (!lock.ok()) {
    Fail(M, fn, 100, "Could not read-lock key index %s.", Name(it));
    return false;
  }
  // With the same generation the positions still fit the file. Otherwise Refind must succeed
  // before any of them is used. Storing a pending change is left to the caller, before it takes
  // the lock.
  return TKEYINDEX_GetGeneration(it->index) == it->generation || Refind(it, fn);
}

Step Failed(KeyIter* it) {
  MarkFailed(it);
  return Step::kFailed;
}

// A search answer is the first node whose key is not before the probe: its key is not
// before it and its predecessor's is.
bool CheckFound(KeyIter* it, bool strict, long fn) {
  const std::vector<unsigned char>& probe = it->probe;
  // For a greater-than search a key equal to the probe also counts as before it. With keys 10, 20,
  // 30 and probe 20, at-least must give 20 (10 is before), greater-than must give 30 (20 is
  // before).
  auto before = [&](const unsigned char* k) {
    const int c = CompareKeys(it, k, probe.data());
    return strict ? c <= 0 : c < 0;
  };
  TRBTRUNK* trunk = Trunk(it);
  bool ok;
  // Position 0 claims that no key qualifies. That holds if the last key lies before the probe, or
  // if there is no last node and the index is empty.
  if (it->trunkIt->position == 0) {
    const long last = EdgeNode(trunk, true);
    ok = last == 0 ? IsEmpty(it) : NodeKey(it, last, it->scratch.data(), fn) && before(it->scratch.data());
  } else {
    // This also loads the key and first pod of the answer, so Place has nothing more to read after
    // a good check.
    ok = TakeNode(it, false, fn) && !before(it->key.data());
    if (ok) {
      // The neighbour is looked up with a clone, so the iterator itself stays at the answer.
      std::unique_ptr<TRBTRUNK_ITER, TrunkIterFree> pred(it->trunkIt->clone(it->trunkIt.get()));
      ok = pred != nullptr;
      if (ok) pred->previous(pred.get());
      // A step back that does not move means either the first node or a failed read; comparing
      // with the trunk's first node decides which.
      if (ok && pred->position == it->trunkIt->position)
        ok = EdgeNode(trunk, false) == pred->position;
      else if (ok)
        ok = NodeKey(it, pred->position, it->scratch.data(), fn) && before(it->scratch.data());
    }
  }
  if (!ok) Fail(M, fn, 500, "Search of key index %s gave an answer out of order.", Name(it));
  return ok;
}

// Puts the iterator at a new place, whatever it stood at before. It pushes the reason of a failure
// but leaves the marking to PlaceKeyIter; MakeKeyIter just drops the iterator.
bool Place(KeyIter* it, Seek seek, const void* key) {
  const long fn = seek == Seek::kBegin ? kBegin : seek == Seek::kEnd ? kEnd : seek == Seek::kAtLeast ? kAtLeast
                                                                                                       : kGreaterThan;
  // Must come first: the change belongs to the old position, which is given up below.
  if (!WriteBack(it, fn)) return false;
  IndexLock lock(it->index, false);
  if (!lock.ok()) {
    Fail(M, fn, 100, "Could not read-lock key index %s.", Name(it));
    return false;
  }
  // The generation is simply taken over, without Refind, because no old position is kept.
  it->generation = TKEYINDEX_GetGeneration(it->index);
  it->trunkIt.reset();
  it->ahead.clear();
  // Counts as at the end until a record is loaded, so the returns for an empty index or a search
  // past the last key need no more work.
  it->atEnd = 1;
  TRBTRUNK* trunk = Trunk(it);
  switch (seek) {
    case Seek::kBegin:
      it->trunkIt.reset(TRBTRUNK_iterBegin(trunk));
      if (!it->trunkIt) {
        Fail(M, fn, 200, "Could not get begin iterator of trunk.");
        return false;
      }
      // No first node is right for an empty index; with keys present it means that the trunk could
      // not be read.
      if (it->trunkIt->position == 0) {
        if (!IsEmpty(it)) {
          Fail(M, fn, 210, "Could not reach the first key of key index %s.", Name(it));
          return false;
        }
        return true;
      }
      if (!TakeNode(it, false, fn)) return false;
      break;
    case Seek::kEnd:
      it->trunkIt.reset(TRBTRUNK_iterEnd(trunk));
      if (!it->trunkIt) {
        Fail(M, fn, 200, "Could not get end iterator of trunk.");
        return false;
      }
      return true;
    case Seek::kAtLeast:
    case Seek::kGreaterThan: {
      const bool atLeast = seek == Seek::kAtLeast;
      // The key is put into the cache's probe slot and read back, so the copy in probe has the
      // form in which the index compares it. CheckFound relies on that copy.
      if (key == nullptr || TKEYINDEX_PutProbeKey(it->index, key) != TCACHE_PROBE_KEY ||
          TKEYINDEX_GetKey(it->index, TCACHE_PROBE_KEY, it->probe.data()) != 1) {
        Fail(M, fn, 200,
             atLeast ? "Could not put temp key with keypos %ld to cache for findAtLeast."
                     : "Could not put temp key with keypos %ld to cache for findGreaterThan.",
             TCACHE_PROBE_KEY);
        return false;
      }
      it->trunkIt.reset(atLeast ? TRBTRUNK_iterAtOrAbove(trunk, TCACHE_PROBE_KEY)
                                : TRBTRUNK_iterAbove(trunk, TCACHE_PROBE_KEY));
      if (!it->trunkIt) {
        Fail(M, fn, 210,
             atLeast ? "Could not get findAtLeast iterator of trunk with keypos %ld."
                     : "Could not get findGreaterThan iterator of trunk with keypos %ld.",
             TCACHE_PROBE_KEY);
        return false;
      }
      // Not-at-least is the strict search, where an equal key is not an answer.
      if (!CheckFound(it, !atLeast, fn)) return false;
      if (it->trunkIt->position == 0) return true;
      break;
    }
  }
  it->atEnd = 0;
  return true;
}

// ---- Steps ----

// One step forward while the caller holds the read lock. Pushes the reason of a failure;
// the caller marks the iterator.
Step ForwardLocked(KeyIter* it) {
  if (it->atEnd) return Step::kEdge;
  TKEYINDEX_POD pod{};
  if (!ReadPod(it, it->podPosition, &pod, kNext)) return Step::kFailed;
  // Records that share the key come first; the trunk moves on only after the last pod of the
  // chain.
  if (pod.next != 0) {
    if (pod.next <= it->podPosition) {
      DamagedChain(it, it->podPosition, kNext);
      return Step::kFailed;
    }
    return TakePod(it, pod.next, false, kNext) ? Step::kMoved : Step::kFailed;
  }
  // The trunk iterator forgets its node when it moves, so the node and its key are kept for the
  // checks after the step.
  const long from = it->trunkIt->position;
  it->scratch = it->key;
  it->trunkIt->next(it->trunkIt.get());
  if (it->trunkIt->position == 0) {
    // The trunk answers 0 at its end and also when a node cannot be read. It is the true end only
    // if the node just left is the last one.
    if (EdgeNode(Trunk(it), true) != from) {
      Fail(M, kNext, 400, "Could not step forward from node %ld of key index %s.", from, Name(it));
      return Step::kFailed;
    }
    it->atEnd = 1;
    return Step::kEdge;
  }
  if (!TakeNode(it, false, kNext)) return Step::kFailed;
  // Keys must rise strictly, since equal keys share one node. This also keeps a damaged trunk from
  // leading the walk round in a circle.
  if (CompareKeys(it, it->scratch.data(), it->key.data()) >= 0) {
    Fail(M, kNext, 410, "Keys of key index %s are out of order after node %ld.", Name(it), from);
    return Step::kFailed;
  }
  return Step::kMoved;
}

// The mirror of ForwardLocked, called with the read lock held. At the first record it changes
// nothing and reports an edge.
Step BackLocked(KeyIter* it) {
  if (it->atEnd) {
    it->trunkIt->previous(it->trunkIt.get());
    if (it->trunkIt->position == 0) {
      // Staying at 0 is right only for an empty index; otherwise the last node could not be read.
      if (!IsEmpty(it)) {
        Fail(M, kPrevious, 400, "Could not reach the last key of key index %s.", Name(it));
        return Step::kFailed;
      }
      return Step::kEdge;
    }
    // Enters the key at its last pod, since walking back meets a key's records from newest to
    // oldest.
    if (!TakeNode(it, true, kPrevious)) return Step::kFailed;
    it->atEnd = 0;
    return Step::kMoved;
  }
  TKEYINDEX_POD pod{};
  if (!ReadPod(it, it->podPosition, &pod, kPrevious)) return Step::kFailed;
  if (pod.previous != 0) {
    // Links back must lead to lower offsets, the reverse of the check going forward.
    if (pod.previous >= it->podPosition) {
      DamagedChain(it, it->podPosition, kPrevious);
      return Step::kFailed;
    }
    return TakePod(it, pod.previous, false, kPrevious) ? Step::kMoved : Step::kFailed;
  }
  const long from = it->trunkIt->position;
  it->scratch = it->key;
  it->trunkIt->previous(it->trunkIt.get());
  // The trunk stays put both at its first node and on a failed read, so the first node is looked
  // up to tell them apart.
  if (it->trunkIt->position == from) {
    if (EdgeNode(Trunk(it), false) != from) {
      Fail(M, kPrevious, 410, "Could not step back from node %ld of key index %s.", from, Name(it));
      return Step::kFailed;
    }
    return Step::kEdge;
  }
  if (!TakeNode(it, true, kPrevious)) return Step::kFailed;
  if (CompareKeys(it, it->key.data(), it->scratch.data()) >= 0) {
    Fail(M, kPrevious, 420, "Keys of key index %s are out of order before node %ld.", Name(it), from);
    return Step::kFailed;
  }
  return Step::kMoved;
}

KeyIter::Ahead Capture(const KeyIter* it, Step step) {
  return KeyIter::Ahead{it->trunkIt->position, it->podPosition, it->dataPosition, it->atEnd, it->key, step};
}

// Makes a captured step the current state. It swaps the key out of the step, so a step can be
// applied only once. Both data offsets are set, so nothing counts as changed.
void Apply(KeyIter* it, KeyIter::Ahead& a) {
  it->trunkIt->position = a.node;
  it->podPosition = a.pod;
  it->dataPosition = it->savedDataPosition = a.data;
  it->atEnd = a.atEnd;
  it->key.swap(a.key);
}

// The steps after this one, taken under the same lock and kept for the moves to come. An
// edge is not kept: the step that meets it looks at the file again, and so meets what was
// appended in the meantime.
void ReadAhead(KeyIter* it, bool forward) {
  // The steps below really move the iterator, so its state is captured here and put back at the
  // end.
  KeyIter::Ahead here = Capture(it, Step::kMoved);
  it->aheadFull = false;
  // Starts at 1 because the caller has already taken one step under this lock: a readAhead of 4
  // queues up to 3 more.
  for (long i = 1; i < it->readAhead; ++i) {
    const Step s = forward ? ForwardLocked(it) : BackLocked(it);
    if (s == Step::kEdge) break;
    // A failed step is queued as well, as the last one, so the records before it are still
    // delivered and the failure shows when the walk gets there.
    it->ahead.push_back(Capture(it, s));
    if (s != Step::kMoved) break;
    // True only if the last of the planned steps moved. With 4 that is i = 3; a stop before it
    // leaves the flag false.
    it->aheadFull = i + 1 == it->readAhead;
  }
  Apply(it, here);
  it->aheadForward = forward;
}

// Both directions pass through here: write back, serve from the queue if it fits the direction,
// otherwise lock and step in the file.
Step Move(KeyIter* it, bool forward) {
  const long fn = forward ? kNext : kPrevious;
  if (it->failed) return Step::kFailed;
  if (!WriteBack(it, fn)) return Failed(it);
  // Queued steps were read under an earlier lock, so this path takes none. They are of use only in
  // the direction they were read in.
  if (!it->ahead.empty() && it->aheadForward == forward) {
    KeyIter::Ahead a = std::move(it->ahead.front());
    it->ahead.pop_front();
    if (a.step == Step::kFailed) {
      Fail(M, fn, 500, "Could not step %s in key index %s.", forward ? "forward" : "back", Name(it));
      return Failed(it);
    }
    Apply(it, a);
    return a.step;
  }
  // A turn starts again from the first size. A walk that goes on doubles it, but only after a full
  // read-ahead: a first of 4 and a most of 32 give 4, 8, 16, 32 and then 32 again. The inner max
  // keeps a smaller most from shrinking it.
  if (it->aheadForward != forward) {
    it->readAhead = it->readAheadFirst;
  } else if (it->aheadFull) {
    it->readAhead = std::min(it->readAhead * 2, std::max(it->readAheadMost, it->readAheadFirst));
  }
  it->aheadFull = false;
  // Steps left over from the other direction are dropped; the iterator's own state is the position
  // to step from.
  it->ahead.clear();
  IndexLock lock(it->index, false);
  if (!Enter(it, lock, fn)) return Failed(it);
  const Step s = forward ? ForwardLocked(it) : BackLocked(it);
  if (s == Step::kFailed) return Failed(it);
  if (s == Step::kMoved && it->readAhead > 1) ReadAhead(it, forward);
  return s;
}

// ---- The operations ----

int OpEquals(const TKEYINDEX_ITERATOR* a, const TKEYINDEX_ITERATOR* b) {
  if (a == nullptr || b == nullptr) return 0;
  // A failed iterator has atEnd set too, so it equals one at the end and a loop up to an end
  // iterator stops.
  if (a->atEnd || b->atEnd) return a->atEnd && b->atEnd;
  const auto* x = static_cast<const KeyIter*>(a);
  const auto* y = static_cast<const KeyIter*>(b);
  // Node and pod offsets can be compared only within one index object and one file generation.
  if (x->index == y->index && x->generation == y->generation)
    return x->trunkIt->position == y->trunkIt->position && x->podPosition == y->podPosition;
  // Positions of other objects or of another file generation: the record itself.
  return std::strcmp(Name(x), Name(y)) == 0 && x->savedDataPosition == y->savedDataPosition;
}

void OpNext(TKEYINDEX_ITERATOR* it) {
  if (it != nullptr) StepForward(static_cast<KeyIter*>(it));
}

void OpPrevious(TKEYINDEX_ITERATOR* it) {
  if (it != nullptr) StepBack(static_cast<KeyIter*>(it));
}

void OpFree(TKEYINDEX_ITERATOR* it) { FreeKeyIter(static_cast<KeyIter*>(it)); }

int OpWriteBack(TKEYINDEX_ITERATOR* it) {
  if (it == nullptr) return -1;
  auto* k = static_cast<KeyIter*>(it);
  if (k->failed) return -1;
  if (!WriteBack(k, kWriteBack)) {
    MarkFailed(k);
    return -1;
  }
  return 0;
}

// Reads the pod again at each call and returns the address of the offset inside the iterator. A
// value the caller writes there reaches the file with writeBack or the next move; calling current
// again before that replaces it with the stored one.
int32_t* OpCurrent(TKEYINDEX_ITERATOR* it) {
  if (it == nullptr || it->atEnd) return nullptr;
  auto* k = static_cast<KeyIter*>(it);
  IndexLock lock(k->index, false);
  if (!Enter(k, lock, kCurrent) || !TakePod(k, k->podPosition, false, kCurrent)) {
    MarkFailed(k);
    return nullptr;
  }
  return &k->dataPosition;
}

TKEYINDEX_ITERATOR* OpCopy(const TKEYINDEX_ITERATOR* it) {
  if (it == nullptr) return nullptr;
  const auto* k = static_cast<const KeyIter*>(it);
  try {
    auto copy = std::make_unique<KeyIter>();
    // Copies just the public part: the flags and the operation pointers. The private fields follow
    // one by one because the trunk iterator has a single owner and must be cloned.
    static_cast<TKEYINDEX_ITERATOR&>(*copy) = *k;
    copy->index = k->index;
    copy->generation = k->generation;
    copy->key = k->key;
    copy->probe = k->probe;
    copy->scratch = k->scratch;
    copy->dataPosition = k->dataPosition;
    copy->savedDataPosition = k->savedDataPosition;
    copy->podPosition = k->podPosition;
    // The queue goes along, so the copy can continue from it without a lock, as the source would.
    copy->ahead = k->ahead;
    copy->aheadForward = k->aheadForward;
    copy->readAhead = k->readAhead;
    copy->readAheadFirst = k->readAheadFirst;
    copy->readAheadMost = k->readAheadMost;
    copy->aheadFull = k->aheadFull;
    if (k->trunkIt) {
      copy->trunkIt.reset(k->trunkIt->clone(k->trunkIt.get()));
      if (!copy->trunkIt) return nullptr;
    }
    return copy.release();
  } catch (const std::bad_alloc&) {
    Fail(M, kCopy, 999, "Could not allocate memory.");
    return nullptr;
  }
}

}  // namespace

namespace storeiter {

namespace {

// A new iterator, not yet placed.
KeyIterPtr NewKeyIter(TKEYINDEX* index) {
  KeyIterPtr it(std::make_unique<KeyIter>().release());
  // Until it is placed the iterator counts as at the end, so the write-back at the start of Place
  // finds nothing to do.
  it->atEnd = 1;
  it->failed = 0;
  it->equals = OpEquals;
  it->next = OpNext;
  it->previous = OpPrevious;
  it->free = OpFree;
  it->writeBack = OpWriteBack;
  it->current = OpCurrent;
  it->copy = OpCopy;
  it->index = index;
  // Key reads write straight into these buffers, so they must have the index's full key buffer
  // size before the first read.
  const size_t bytes = static_cast<size_t>(TKEYINDEX_GetKeyBufferSize(index));
  it->key.assign(bytes, 0);
  it->probe.assign(bytes, 0);
  it->scratch.assign(bytes, 0);
  return it;
}

bool Usable(TKEYINDEX* index) {
  if (index == nullptr || TKEYINDEX_GetTrunk(index) == nullptr) {
    Fail(M, kPlace, 50, "Invalid function arguments. %p", static_cast<const void*>(index));
    return false;
  }
  return true;
}

}  // namespace

// The owning pointer frees the iterator if placing fails; on success the caller takes it over.
// Running out of memory becomes a status and null instead of an exception.
KeyIter* MakeKeyIter(TKEYINDEX* index, Seek seek, const void* key) {
  if (!Usable(index)) return nullptr;
  try {
    KeyIterPtr it = NewKeyIter(index);
    if (!Place(it.get(), seek, key)) return nullptr;
    return it.release();
  } catch (const std::bad_alloc&) {
    Fail(M, kPlace, 999, "Could not allocate memory.");
    return nullptr;
  }
}

KeyIter* MakeKeyIterAtEnd(TKEYINDEX* index) {
  if (!Usable(index)) return nullptr;
  try {
    KeyIterPtr it = NewKeyIter(index);
    // No lock is taken. The generation is noted so that the first move can tell whether the file
    // was rebuilt since.
    it->generation = TKEYINDEX_GetGeneration(index);
    it->trunkIt.reset(TRBTRUNK_iterEnd(Trunk(it.get())));
    if (!it->trunkIt) {
      Fail(M, kEnd, 200, "Could not get end iterator of trunk.");
      return nullptr;
    }
    return it.release();
  } catch (const std::bad_alloc&) {
    Fail(M, kPlace, 999, "Could not allocate memory.");
    return nullptr;
  }
}

// Sends the key through the index's probe slot and reads it back, so out has the form in which the
// index compares keys. The slot is overwritten by the next search.
bool SearchKey(TKEYINDEX* index, const void* key, std::vector<unsigned char>* out) {
  out->assign(size_t(TKEYINDEX_GetKeyBufferSize(index)), 0);
  return TKEYINDEX_PutProbeKey(index, key) == TCACHE_PROBE_KEY &&
         TKEYINDEX_GetKey(index, TCACHE_PROBE_KEY, out->data()) == 1;
}

bool PlaceKeyIter(KeyIter* it, Seek seek, const void* key) {
  // A failed iterator stays failed: a new placement does not revive it.
  if (it->failed) return false;
  if (!Place(it, seek, key)) {
    MarkFailed(it);
    return false;
  }
  return true;
}

Step StepForward(KeyIter* it) { return Move(it, true); }
Step StepBack(KeyIter* it) { return Move(it, false); }

int CompareKeys(const KeyIter* it, const void* a, const void* b) {
  return TKEYINDEX_CompareKeyValues(it->index, a, b);
}

// The smart pointer destroys the iterator and, through it, the trunk iterator. Null is accepted,
// and a change not written back is dropped.
void FreeKeyIter(KeyIter* it) { std::unique_ptr<KeyIter> gone(it); }

}  // namespace storeiter

TKEYINDEX_ITERATOR* TKEYINDEX_getBeginIterator(TKEYINDEX* index) { return MakeKeyIter(index, Seek::kBegin, nullptr); }
TKEYINDEX_ITERATOR* TKEYINDEX_getEndIterator(TKEYINDEX* index) { return MakeKeyIter(index, Seek::kEnd, nullptr); }
TKEYINDEX_ITERATOR* TKEYINDEX_findAtLeast(TKEYINDEX* index, const void* key) {
  return MakeKeyIter(index, Seek::kAtLeast, key);
}
TKEYINDEX_ITERATOR* TKEYINDEX_findGreaterThan(TKEYINDEX* index, const void* key) {
  return MakeKeyIter(index, Seek::kGreaterThan, key);
}

int TKEYINDEX_compareIterKeys(const TKEYINDEX_ITERATOR* a, const TKEYINDEX_ITERATOR* b) {
  if (a == nullptr || b == nullptr || a->atEnd || b->atEnd) return -100;
  const auto* x = static_cast<const KeyIter*>(a);
  const auto* y = static_cast<const KeyIter*>(b);
  // Keys of different type or size have no common order, so they get the same answer as a missing
  // key. Otherwise the first iterator's index does the comparing.
  if (TKEYINDEX_GetKeyType(x->index) != TKEYINDEX_GetKeyType(y->index) ||
      TKEYINDEX_GetKeySize(x->index) != TKEYINDEX_GetKeySize(y->index))
    return -100;
  return CompareKeys(x, x->key.data(), y->key.data());
}

const void* TKEYINDEX_getIterKey(const TKEYINDEX_ITERATOR* it) {
  if (it == nullptr || it->atEnd) return nullptr;
  // Points into the iterator's own buffer, which the next move overwrites or swaps out, so a
  // caller that needs the key longer must copy it.
  return static_cast<const KeyIter*>(it)->key.data();
}

long TKEYINDEX_getKeyType(const TKEYINDEX* index) { return TKEYINDEX_GetKeyType(index); }
long TKEYINDEX_getKeySize(const TKEYINDEX* index) { return TKEYINDEX_GetKeySize(index); }
