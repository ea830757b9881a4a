#pragma once
// Store catalogs: the file "%s.cat" of a store names its current partition, when that
// partition closes, which partitions are alive and how many are kept. Every access to a
// partition goes through the catalog: it is checked out (opened) under the catalog's
// lock and checked in (closed) afterwards. Appending checks the current partition out in
// append mode, which is where partitions roll over and old ones are deleted.
//
// Catalog file, 60 bytes of 32-bit little-endian numbers (times in seconds since 1970):
//   0 "TSTORE2" and a NUL   8 byte-order flag 0   12 current partition
//   16 records of the closed partitions still alive   20 first closed partition (-1)
//   24 last closed partition (-1)   28 first deleted partition (-1)
//   32 last deleted partition (-1)   36 last roll-over time   40 close time (0: never)
//   44 header size 60   48 partitions to retain   52 eight zero bytes
// The live partitions are last deleted + 1 to current.
//
// Lock order: catalog, partition, key index. Failures are pushed on the status stack with
// locations of module 23.
#include <cstdint>

#include "store/tpartition.h"

struct TCATALOG;
struct TAPPENDCURSOR;
struct TRESULT;

inline constexpr long TCATALOG_HEADER_SIZE = 60;

// Check-out modes.
inline constexpr long TCATALOG_MODE_READ = 0;      // plain access
inline constexpr long TCATALOG_MODE_APPEND = 1;    // rolls the store over first when due
inline constexpr long TCATALOG_MODE_PLAIN = 2;     // plain access
inline constexpr long TCATALOG_MODE_ROLLOVER = 3;  // the partition being closed
inline constexpr long TCATALOG_MODE_DELETE = 4;    // destroyed when checked in

// The catalog header as last read from the file.
struct TCATALOG_HEADER {
  int32_t byteOrder;
  int32_t currentPartition;
  int32_t closedRecords;
  int32_t firstClosed;
  int32_t lastClosed;
  int32_t firstDeleted;
  int32_t lastDeleted;
  int32_t lastRollOver;
  int32_t closeTime;
  int32_t headerSize;
  int32_t partitionsToRetain;
};

// Makes the catalog file and partition 0; nothing is left behind on failure.
TCATALOG* TCATALOG_Create(const char* path, const TSTOREREGISTRY* registry, const TDICT* dict,
                          const TKEYFIELDLIST* keyFields);
TCATALOG* TCATALOG_Open(const char* path);
// Closes the file and frees the object; destroys the store first when destroy-on-close is
// set. 0 or -1.
int TCATALOG_Close(TCATALOG* catalog);
// Removes every partition's files and the catalog file, and frees the object. 0, or -1
// when a file stayed behind.
int TCATALOG_Destroy(TCATALOG* catalog);
int TCATALOG_SetDestroyOnClose(TCATALOG* catalog, int flag);
// 1 while the store's path still names the catalog file the object has open, 0 once that
// file was removed or another took its place (the store was destroyed, or destroyed and
// made again), -1 on failure.
int TCATALOG_IsCurrent(TCATALOG* catalog);

// Write (1) or read (0) lock on the whole file, then the header read again. 0 or -1.
int TCATALOG_Lock(TCATALOG* catalog, int write);
int TCATALOG_Unlock(TCATALOG* catalog, int write);
// The header as of the last lock (or the open). 0 or -1.
int TCATALOG_GetHeader(const TCATALOG* catalog, TCATALOG_HEADER* out);
const char* TCATALOG_GetPath(const TCATALOG* catalog);

// Partition number (-1: the current one) in mode 0 to 2, under the catalog's write lock.
TPARTITION* TCATALOG_CheckOut(TCATALOG* catalog, long partition, long mode);
int TCATALOG_CheckIn(TCATALOG* catalog, TPARTITION* partition);
// The same while the caller holds the write lock; modes 0 to 4.
TPARTITION* TCATALOG_CheckOutUnlocked(TCATALOG* catalog, long partition, long mode);
int TCATALOG_CheckInUnlocked(TCATALOG* catalog, TPARTITION* partition);
// Closes the current partition and makes the next one current, then deletes the closed
// partitions beyond the retention count; the caller holds the write lock. 0 or -1.
int TCATALOG_RollOver(TCATALOG* catalog);

// The append cursor carries the write context from record to record, and the current
// partition open between records.
TAPPENDCURSOR* TCATALOG_GetAppendCursor(TCATALOG* catalog);
TAPPENDCURSOR* TAPPENDCURSOR_Create(TCATALOG* catalog);
int TAPPENDCURSOR_Destroy(TAPPENDCURSOR* cursor);
// Appends the result as the next record of the current partition, rolling the store over
// first when its close time has passed. 0 or -1.
int TAPPENDCURSOR_Append(TAPPENDCURSOR* cursor, const TRESULT* result);
// The same for count results, appended in their order to one partition. 0 or -1 (none of
// them stored).
int TAPPENDCURSOR_AppendMany(TAPPENDCURSOR* cursor, const TRESULT* const* results, long count);
