#pragma once
// Data stores: a time series of results (TRESULT) kept on disk, one record per written
// result, in partitions that roll over at a fixed interval and are deleted beyond a
// retention count. The repository agent writes one store per history collection, the
// alerter keeps its event and incident logs in two stores, the query agent and the store
// exporter read them.
//
// A store is named by its path, a directory and a base name; every file of the store is
// the path and a suffix:
//   catalog                 PATH.cat        (tcatalog.h)
//   partition n             PATH_nnn.dat    (tpartition.h; four digits from 1000 on)
//   key index of a column   PATH_nnn_C.ndx  (tkeyindex.h; C the column number in hex)
//   key index of the time   PATH_nnn_T.ndx
// A backslash in a path is taken as a "/". A path must be shorter than 128 characters.
//
// Calling order: TSTORE_Create or TSTORE_Open, any number of TSTORE_WriteResult and
// TSTORE_GetStoreName, then TSTORE_Close. TSTORE_Destroy, TSTORE_Exists, TSTORE_GetType
// and TSTORE_CheckVersion work on a path. A handle belongs to one thread; several
// processes use one store at once (one writer, any number of readers) through the
// files' locks, which wait up to the lock time-out (below).
//
// Every function reports its failures on the status stack (tsl/status.h) with locations
// of module 23, and throws nothing.
//
// Readers (store iterators, the store exporter) reach the partitions through the
// handle's catalog: TSTORE_GetCatalog, then TCATALOG_Lock / TCATALOG_GetHeader for the
// live partition numbers (last deleted + 1 to current) and TCATALOG_CheckOut /
// TCATALOG_CheckIn for each; before walking a partition's key index they ask
// TPARTITION_KeyIndexesComplete.
#include <cstdint>
#include <memory>

#include "store/tstore_types.h"

struct TSTORE;  // an open store
struct TDICT;
struct TRESULT;
struct TCATALOG;

// A new store of type 4 at the definition's path (its directory is made when missing), with
// one key index per key field, partition 0 current and closing after the partition
// interval. An existing store at the path is overwritten: callers test TSTORE_Exists and
// open an existing store instead. The definition and the dictionary are copied. The handle,
// or NULL ("Cannot create TSTORE type %ld.", "Dictionary given has no data blocks.",
// "No key fields are defined for TSTORE %s." ...). An interval whose close time would not
// fit the files' 32-bit times is refused.
TSTORE* TSTORE_Create(const TSTOREDEF* definition, const TDICT* dict);

// Opens the store at path. A store of the older format is converted first, reporting
// through progress (which may be NULL; it is copied). The access mode is kept and read by
// nothing: the repository passes 2, the alerter 3, readers 0 or 1. The handle, or NULL
// ("Null path used to open store.", "Cannot open TSTORE type %ld.", "Could not open
// catalog for path %s." ...).
TSTORE* TSTORE_Open(const char* path, long accessMode, const TSTORE_DELAYCALLBACK* progress);

// Appends the result as the next record of the current partition, rolling the store over
// first when the current partition's close time has passed; the time key is the result's
// time stamp. Data blocks the result leaves out are taken over from the record before.
// 0, or -1 ("Result object to write to TSTORE is null.", "Could not add result to end of
// store %s." ...).
int TSTORE_WriteResult(TSTORE* store, const TRESULT* result);
// Appends count results in their order as count records, as TSTORE_WriteResult would one
// after another, with the files locked once for all of them. 0, or -1 (none of them stored).
int TSTORE_WriteResults(TSTORE* store, const TRESULT* const* results, long count);

// Frees the handle. 0 or -1.
int TSTORE_Close(TSTORE* store);

// Deletes every file of the store of that type (only 4) at path. 0, or -1 when it could
// not act (bad path, unknown type, a store that cannot be opened, a file left behind).
int TSTORE_Destroy(long storeType, const char* path);

// The store name of the current partition's registry (at most 31 characters), kept in
// the handle until its next call; "<unknown TSTORE name>" when it cannot be read.
const char* TSTORE_GetStoreName(TSTORE* store);

// 4 (current format), 1 (older format) or 0 (none could be determined: a bad path or a
// catalog of neither format). A path without a catalog answers 4.
long TSTORE_GetType(const char* path);

// 1 when the catalog file of path exists, else 0 (1 also for a path that is too long, so
// that the caller goes on to TSTORE_Open, which reports it).
int TSTORE_Exists(const char* path);

// 0 current format (also for a missing store or a bad path, after a report), 1 older
// format, -1 for a catalog of neither format ("Catalog file %s is of no known store
// format.").
int TSTORE_CheckVersion(const char* path);

// The time at which a partition started at base closes: base + number x unit for a text
// of a number, a blank and a unit ("week(s)", "day(s)", "hour(s)", "minute(s)", any case:
// "1 DAY", "2 weeks"). 0 (never) for a text without a blank, an unknown unit ("Unknown
// units %s.") or NULL. Computed in 64 bits.
int64_t TSTORE_GetNextPartitionTime(const char* interval, int64_t base);

// Converts the older-format store at path into the current format in place (see
// tstore_convert.h for the layout). Its files are first moved aside under the base name
// with "_old" added, where they stay; a failure or an abort by the progress routine
// (answering -2) removes the partial new store and gives the old files their names back.
// 0 or -1.
int TSTORE_Convert(const char* path, const TSTORE_DELAYCALLBACK* progress);

// ---- What readers of an open store use ----
TCATALOG* TSTORE_GetCatalog(TSTORE* store);
// The handle's copy of the dictionary of the partition that was current at the open.
const TDICT* TSTORE_GetStoreDictionary(const TSTORE* store);
long TSTORE_GetStoreType(const TSTORE* store);
long TSTORE_GetAccessMode(const TSTORE* store);
const char* TSTORE_GetPath(const TSTORE* store);
// What a reader keeps with the handle from one call to the next (the store iterators keep
// the partitions they checked out there, history/tstore_iter.h); empty until a reader puts
// something there, released when the handle closes, before its catalog.
std::shared_ptr<void>* TSTORE_ReaderState(TSTORE* store);

// ---- Settings every store of a process shares ----

// Seconds a lock on a store file is waited for before the operation fails; 30 by default.
// A process started with VZK_STORE_LOCK_TIMEOUT=<seconds> in its environment begins with
// that value. 0, or -1 for a negative value.
int TSTORE_SetLockTimeout(long seconds);
long TSTORE_GetLockTimeout();
