#pragma once
// What the store iterators use of the key index iterators beyond the public calls: moves
// that say whether they reached an edge, and placing an existing iterator anew.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "history/tkeyindex_iter.h"
#include "store/tpartition.h"
#include "tsl/cond/trunk.h"
#include "tsl/status.h"

namespace storeiter {

inline constexpr long kStoreModule = 23;
inline constexpr long kKeyIndexModule = 28;

template <class... A>
void Fail(long module, long function, long site, const char* fmt, const A&... a) {
  TSL_PushStatus(module * 1000000L + function * 1000L + site, -1, 0, fmt, a...);
}

// Where an iterator is placed in its index.
enum class Seek { kBegin, kEnd, kAtLeast, kGreaterThan };

// What a move did: went to another record, stayed at an edge (next at the end, previous at
// the first record), or failed (the iterator is failed then).
enum class Step { kMoved, kEdge, kFailed };

struct TrunkIterFree {
  void operator()(TRBTRUNK_ITER* it) const {
    if (it != nullptr) it->destroy(it);
  }
};

struct KeyIter : TKEYINDEX_ITERATOR {
  TKEYINDEX* index = nullptr;
  std::unique_ptr<TRBTRUNK_ITER, TrunkIterFree> trunkIt;
  long generation = 0;              // of the index file the positions belong to
  std::vector<unsigned char> key;   // the current key, valid while not at the end
  std::vector<unsigned char> probe;    // the key of the last search, as the index holds it
  std::vector<unsigned char> scratch;  // the key before a move
  int32_t dataPosition = 0;         // the current record's snapshot offset
  int32_t savedDataPosition = 0;    // as read from the pod
  int32_t podPosition = 0;

  // Moves read ahead: the positions the next steps in one direction reach, taken under the
  // lock of the step before. A record appended meanwhile between them is not met, which
  // is allowed (it is met only if it lies ahead of the position, never promised).
  struct Ahead {
    long node;
    int32_t pod;
    int32_t data;
    int32_t atEnd;
    std::vector<unsigned char> key;
    Step step;
  };
  long readAhead = 1;  // steps per lock (1: each step locks)
  // A walk that goes on in one direction takes more steps per lock, doubling up to the
  // most; one that turns starts again from the first.
  long readAheadFirst = 1, readAheadMost = 1;
  bool aheadFull = false;  // the last read-ahead took all its steps
  std::deque<Ahead> ahead;
  bool aheadForward = true;
};

// A new iterator placed as asked, or NULL after a push (the caller tells what failed).
KeyIter* MakeKeyIter(TKEYINDEX* index, Seek seek, const void* key);
// A new iterator at the end, placed without the file: the end is no record. NULL after a
// push.
KeyIter* MakeKeyIterAtEnd(TKEYINDEX* index);
// A search key (key-size bytes, as the searches take it) as the index holds and compares
// it, into out; false after a push.
bool SearchKey(TKEYINDEX* index, const void* key, std::vector<unsigned char>* out);
// Places the iterator anew; false (it is failed then) after a push.
bool PlaceKeyIter(KeyIter* it, Seek seek, const void* key);
Step StepForward(KeyIter* it);
Step StepBack(KeyIter* it);
// Compares two keys of the index in its order.
int CompareKeys(const KeyIter* it, const void* a, const void* b);
void FreeKeyIter(KeyIter* it);

// Reads the records at positions of a partition under one read lock: the first always,
// the others as long as the results read so far stay within byteLimit. New results (free
// them with TRESULT_destroy); false after a push when the first could not be read.
bool ReadResults(TPARTITION* partition, const std::vector<int32_t>& positions, size_t byteLimit,
                 std::vector<TRESULT*>* out);

struct KeyIterFree {
  void operator()(KeyIter* it) const {
    if (it != nullptr) FreeKeyIter(it);
  }
};
using KeyIterPtr = std::unique_ptr<KeyIter, KeyIterFree>;

}  // namespace storeiter
