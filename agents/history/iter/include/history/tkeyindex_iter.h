#pragma once
// Key index iterators: one walk over one key index file of one partition (store/tkeyindex.h),
// in key order, and for each key along its chain of records in writing order. Walking back
// meets the records of one key in the reverse of that order.
//
// An iterator holds no lock between two operations: each operation takes the index's read
// lock (the write back its write lock) for its own duration, so a writer keeps appending
// while the walk goes on. A record appended later is met only when it lies ahead of the
// position. When a writer's rebuild replaced the index file in between, the iterator finds
// its record again in the new file.
//
// The operations are called through the iterator, with the iterator first:
//   it->next(it), it->previous(it), it->equals(a, b), it->current(it), it->writeBack(it),
//   it->copy(it), it->free(it).
// previous() at the first record stays there; from the end it reaches the last record.
// next() at the end stays at the end.
//
// A failed operation (a lock not had, a read that failed, a damaged file) sets both failed
// and atEnd, so that a walk up to the end stops there; only failed tells it from a walk
// that is over. The reason is on the status stack (locations of module 28). The iterator
// then stays failed. The key index is not owned: free its iterators before closing it.
#include <cstdint>

struct TKEYINDEX;

struct TKEYINDEX_ITERATOR {
  int32_t atEnd;   // past the last record, or failed
  int32_t failed;  // an operation failed: the walk broke off
  // 1 when both stand at the same record of the same index file, or both at the end.
  int (*equals)(const TKEYINDEX_ITERATOR* a, const TKEYINDEX_ITERATOR* b);
  void (*next)(TKEYINDEX_ITERATOR* it);
  void (*previous)(TKEYINDEX_ITERATOR* it);
  void (*free)(TKEYINDEX_ITERATOR* it);
  // Stores a data position changed through current() into its pod. 0, or -1 after a push.
  int (*writeBack)(TKEYINDEX_ITERATOR* it);
  // The position of the current record's snapshot in the partition file, read from its
  // pod; NULL at the end.
  int32_t* (*current)(TKEYINDEX_ITERATOR* it);
  // An independent iterator at the same position, or NULL after a push.
  TKEYINDEX_ITERATOR* (*copy)(const TKEYINDEX_ITERATOR* it);
};

// New iterators owned by the caller, or NULL after a push. A key is given as for
// TKEYINDEX_Insert: key-size bytes, a text key NUL-terminated unless it fills them.
TKEYINDEX_ITERATOR* TKEYINDEX_getBeginIterator(TKEYINDEX* index);  // the first record
TKEYINDEX_ITERATOR* TKEYINDEX_getEndIterator(TKEYINDEX* index);    // past the last record
// The first record of the smallest key at least (greater than) the key.
TKEYINDEX_ITERATOR* TKEYINDEX_findAtLeast(TKEYINDEX* index, const void* key);
TKEYINDEX_ITERATOR* TKEYINDEX_findGreaterThan(TKEYINDEX* index, const void* key);

// The current keys of two iterators over indexes of one key type and size, compared in the
// index's order (text keys without regard to case over the key size, numbers by type, a
// NaN above every number): below 0, 0 or above 0; -100 when a key cannot be read (an
// iterator at the end or failed, or indexes of different key types or sizes).
int TKEYINDEX_compareIterKeys(const TKEYINDEX_ITERATOR* a, const TKEYINDEX_ITERATOR* b);
// The current key (TKEYINDEX_GetKeyBufferSize bytes, a text key NUL-terminated), owned by
// the iterator and valid until its next move; NULL at the end.
const void* TKEYINDEX_getIterKey(const TKEYINDEX_ITERATOR* it);

// The key type code and key size of an index; -1 for NULL.
long TKEYINDEX_getKeyType(const TKEYINDEX* index);
long TKEYINDEX_getKeySize(const TKEYINDEX* index);
