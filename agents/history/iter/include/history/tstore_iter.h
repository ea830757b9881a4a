#pragma once
// Reading a data store (store/tstore.h) back: store iterators walk the records of all its
// partitions in the order of one key field, forward and backward; searches place them at
// the first record whose key is at least, or greater than, a key; a range gives the pair
// of iterators around the records between two keys. The query agent, the repository's
// catalog list and the store exporter stand on these calls.
//
// Order. Records are ordered by their key (text keys without regard to case over the key
// size, numbers by type, a NaN above every number); records with equal keys by partition
// (the older, lower-numbered partition first) and within one partition in writing order.
// Key field 0 of the stores the repository writes is the time key: a 32-bit time value.
// A key is given as key-size bytes, a text key NUL-terminated unless it fills them all.
//
// Walking. Iterators are new objects owned by the caller; their operations are called
// through them, with the iterator first:
//   TSTORE_ITERATOR* it = TSTORE_getBeginIterator(store, 0);
//   TSTORE_ITERATOR* end = TSTORE_getEndIterator(store, 0);
//   for (; !it->equals(it, end); it->next(it)) {
//     const TRESULT* r = it->current(it);   // owned by the iterator until its next move
//     ...
//   }
//   if (it->failed || end->failed) ... report the status stack: the walk broke off
//   it->free(it); end->free(end);
// Backward: start from (a copy of) the end iterator, step with previous() and read each
// record, until the iterator equals the begin iterator (whose record is read last).
// previous() at the first record of the store stays there; next() at the end stays there;
// previous() from the end reaches the record with the greatest key.
//
// Failure. An iterator is failed, not at its end, when a lock could not be had within the
// store's lock time-out, a read failed, a file is damaged, or a partition's key indexes are
// marked incomplete (a writer died while entering keys; the next append of a writer
// rebuilds them). A failed iterator has no current record (current() gives NULL), equals
// every iterator without one (so that a loop up to the end stops), stays failed, and sets
// failed; the status stack says why, naming the store and partition. Callers check failed
// after a walk and report the failure instead of a short result. The reports carry
// locations of module 23 (store level) and 28 (key index level).
//
// Concurrency. A store iterator checks every partition of the store out (oldest kept to
// current, as the catalog names them when it is made) and keeps the partitions and their
// key indexes open until it is freed (or, after TSTORE_KeepPartitions, until the handle
// closes), but takes the files' locks only inside each operation, so the writer keeps
// appending between two steps. A record appended after an
// iterator was made is met only if its key lies ahead of the position, in a partition that
// the iterator covers; a partition that a roll-over opened later is not covered. Each
// iterator belongs to one thread. Free every iterator before closing its store.
#include <cstdint>

struct TSTORE;
struct TRESULT;
struct TDICT;
struct TPARTITION;
struct TKEYINDEX;

struct TSTORE_ITERATOR {
  int32_t failed;  // an operation failed: see above
  // The record at the position, read from its partition; NULL at the end or on failure.
  // The iterator keeps it until its next move.
  TRESULT* (*current)(TSTORE_ITERATOR* it);
  // 1 when both stand at the same record, or neither has one (end, failed).
  int (*equals)(const TSTORE_ITERATOR* a, const TSTORE_ITERATOR* b);
  void (*next)(TSTORE_ITERATOR* it);
  void (*previous)(TSTORE_ITERATOR* it);
  void (*free)(TSTORE_ITERATOR* it);
  // Writes a record changed through current() back into its partition (its snapshot is
  // rewritten in place; its keys stay). Moves do it first. 0, or -1 after a push.
  int (*writeBack)(TSTORE_ITERATOR* it);
  // An independent iterator at the same position with a copy of the current record; NULL
  // after a push.
  TSTORE_ITERATOR* (*copy)(const TSTORE_ITERATOR* it);
};

// Iterators over key field keyField (0: the time key) of a standard store. NULL after a
// push for a NULL store, a key field the store does not have, a partition whose key index
// has another key type or size than the current partition's ("Key index %u for partition
// %ld does not have correct key type (%ld) or size (%u).") or no memory; a failed
// iterator when a partition cannot be checked out, locked or read, or its key indexes are
// incomplete.
TSTORE_ITERATOR* TSTORE_getBeginIterator(TSTORE* store, long keyField);  // the first record
TSTORE_ITERATOR* TSTORE_getEndIterator(TSTORE* store, long keyField);    // past the last
// At the first record whose key is at least (greater than) the key.
TSTORE_ITERATOR* TSTORE_findAtLeast(TSTORE* store, long keyField, const void* key);
TSTORE_ITERATOR* TSTORE_findGreaterThan(TSTORE* store, long keyField, const void* key);

// The records between two keys, each bound inclusive or not: *begin at the first of them,
// *end past the last (both the end when there are none). When the bounds are crossed
// (the lower one lies after the upper one) both are the store's begin and end: the
// caller's row filter rejects what lies outside. 0, or -1 after a push with both NULL (no
// iterator could be made, or one of them failed).
int TSTORE_findRange(TSTORE* store, long keyField, const void* lower, int lowerInclusive, const void* upper,
                     int upperInclusive, TSTORE_ITERATOR** begin, TSTORE_ITERATOR** end);

// From now on the iterators of this handle leave the partitions they checked out, with
// the key indexes they opened, open in the handle, and later iterators take them from
// there instead of opening them again: for a reader that makes iterators again and again
// (the query agent, statement after statement). What they find is current all the same:
// each operation locks the files and reads what changed since (records appended, an index
// rebuilt), a partition that a roll-over opened is checked out when an iterator is made,
// one that retention deleted is let go, and all are let go when the catalog shows the store
// made anew. The handle keeps the newest 32 partitions at most, each costing a descriptor
// and one per walked key index while the handle is open. 0, or -1 after a push.
int TSTORE_KeepPartitions(TSTORE* store);
// The store's column dictionary, owned by the store; NULL for a NULL store ("Tried to get
// dictionary on null store.").
const TDICT* TSTORE_getDictionary(TSTORE* store);
// The number of results in the store: those of its closed partitions still kept and those
// of the current one, taken under the catalog's write lock. -1 after a push.
long TSTORE_getCollectionCount(TSTORE* store);

// The record whose snapshot is at position in the partition file, read under the
// partition's read lock: a new result (free with TRESULT_destroy), or NULL after a push
// ("Could not read result at position %ld in partition %ld.").
TRESULT* TPARTITION_ReadResultAt(TPARTITION* partition, long position);
// The key index of key field keyField of the partition, opened for the caller (who
// closes it with TKEYINDEX_Close), or NULL after a push.
TKEYINDEX* TPARTITION_GetKeyIndex(TPARTITION* partition, long keyField);
