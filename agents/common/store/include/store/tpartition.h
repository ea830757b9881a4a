#pragma once
// Partition files: the records of one partition interval of a store, with the store's
// self-description in front of them, and the file names of a store.
//
// File layout (32-bit little-endian numbers):
//   0    store registry, 520 bytes (TSTOREREGISTRY below)
//   520  partition header, 48 bytes: dictionary offset (568), dictionary size, key field
//        list offset, key field list size, snapshot count, offset of the last snapshot
//        (-1: none), the offset of the first snapshot whose keys are not known to be all
//        in the key indexes (-1: all are), -1, 16 zero bytes
//   568  dictionary (TDICT: 36 + 128 x columns bytes)
//   then the key field list: count, capacity (16 below 8 fields, else twice the count),
//        0, then capacity entries of 16 bytes (TKEYFIELD), those behind the count zero
//   then raw data blocks and snapshots, appended in writing order:
//        raw block: 0, 0, block id, row count, row length, seconds, milliseconds, rows;
//                   28 + rows x length bytes, at least 32 (zero-padded)
//        snapshot:  0, offset of the previous snapshot (-1 for the first), block count,
//                   collect time, then the offset of the raw block of each block id
//
// A record is one snapshot: it points at one raw block per block id of the dictionary.
// A result that leaves a block out shares the one stored for the record before, so that
// blocks that never change are stored once per partition. A record counts from the
// moment the header is updated; its keys are entered after it. Whoever write-locks a
// partition to write and finds keys outstanding (the header's third word) rebuilds the
// partition's key index files from the snapshots before going on.
//
// Every access to the file happens between TPARTITION_Lock and TPARTITION_Unlock (read
// locks are shared, write locks exclusive); the object keeps the file open from Open to
// Close. An object belongs to one thread.
//
// Failures are pushed on the status stack with locations of module 23.
#include <cstdint>
#include <string>
#include <vector>

#include "store/tkeyindex.h"
#include "store/tstore_types.h"

struct TDICT;
struct TRESULT;
struct TDATABLOCK;
struct TFILE;
struct TPARTITION;
struct TPARTCONTEXT;
struct TSNAPSHOT;

inline constexpr long TSTOREREGISTRY_SIZE = 520;
inline constexpr long TPARTITION_HEADER_OFFSET = 520;
inline constexpr long TPARTITION_HEADER_SIZE = 48;
inline constexpr long TPARTITION_DICT_OFFSET = 568;
inline constexpr long TSTORE_RAW_BLOCK_MIN = 32;
inline constexpr long TSTORE_RAW_BLOCK_MAX = 10000000;  // larger blocks are refused both ways

// The store's self-description, the same in every partition of a store.
struct TSTOREREGISTRY {
  int32_t byteOrder;            // 0 on little-endian machines
  char storeId[8];              // "TSTORE2"
  char locale[32];              // the C run-time locale at creation
  int32_t storeType;            // 4
  int32_t one;                  // 1
  char sourceName[64];
  char storeName[32];
  char collectionName[32];
  char refreshInterval[64];
  char partitionInterval[64];   // the roll-over reads it here
  char overdueTimeout[64];
  int32_t partitionsToRetain;
  int32_t enabled;
  int32_t keepOpen;
  int32_t spare[2];
};

// 0, or -1 for a definition that cannot make one.
int TSTORE_MakeRegistry(const TSTOREDEF* def, TSTOREREGISTRY* out);
void TSTOREREGISTRY_Encode(const TSTOREREGISTRY* registry, unsigned char* out);  // 520 bytes
void TSTOREREGISTRY_Decode(const unsigned char* in, TSTOREREGISTRY* out);

// The key fields of a store as its partitions hold them.
struct TKEYFIELDLIST {
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t reserved = 0;
  std::vector<TKEYFIELD> fields;  // capacity entries; those behind count are zero
};

// 0 or -1 (no fields, or a kind other than column and time key).
int TKEYFIELDLIST_Create(const TKEYFIELD* fields, long count, TKEYFIELDLIST* out);
long TKEYFIELDLIST_GetSize(const TKEYFIELDLIST* list);  // 12 + 16 x capacity
// Encodes into TKEYFIELDLIST_GetSize bytes. 0 or -1.
int TKEYFIELDLIST_Write(const TKEYFIELDLIST* list, unsigned char* out);
// Decodes size bytes; the size must agree with the capacity and the count lie within it.
// 0 or -1.
int TKEYFIELDLIST_Read(const unsigned char* in, long size, TKEYFIELDLIST* out);

// ---- File names (directory and base name of the store + suffix) ----
std::string TSTORE_MakeCatalogName(const char* path);                // "%s.cat"
std::string TSTORE_MakePartitionName(const char* path, long number);  // "%s_%03d.dat"
// "%s_%03d_%X.ndx" for a column key, "%s_%03d_T.ndx" for the time key; "" for a bad field.
std::string TSTORE_MakeKeyIndexName(const char* path, long number, const TKEYFIELD* field);

// ---- Snapshots ----
TSNAPSHOT* TSNAPSHOT_Create(long blockCount);  // offsets 0, previous -1, collect time 0
void TSNAPSHOT_Destroy(TSNAPSHOT* snapshot);
TSNAPSHOT* TSNAPSHOT_Dup(const TSNAPSHOT* snapshot);
int TSNAPSHOT_SetPrevious(TSNAPSHOT* snapshot, long offset);
int TSNAPSHOT_SetCollectTime(TSNAPSHOT* snapshot, long time);
int TSNAPSHOT_SetBlockOffset(TSNAPSHOT* snapshot, long block, long offset);
long TSNAPSHOT_GetSize(const TSNAPSHOT* snapshot);  // 16 + 4 x block count
long TSNAPSHOT_GetBlockCount(const TSNAPSHOT* snapshot);
long TSNAPSHOT_GetPrevious(const TSNAPSHOT* snapshot);
long TSNAPSHOT_GetCollectTime(const TSNAPSHOT* snapshot);
long TSNAPSHOT_GetBlockOffset(const TSNAPSHOT* snapshot, long block);  // -1 when out of range

// ---- Raw data blocks ----
// The stored size of a block (28 + rows x length, at least 32), or -1 (pushed) for a
// block with negative counts or one above TSTORE_RAW_BLOCK_MAX.
long TSTORE_RawBlockSize(const TDATABLOCK* block);
// Appends the stored form to out. 0 or -1.
int TSTORE_BlockToRaw(const TDATABLOCK* block, std::vector<unsigned char>* out);
// The in-memory block (20-byte header and rows) of a stored one of size bytes; NULL after
// a push when the sizes do not agree. Free it with free().
TDATABLOCK* TSTORE_RawToBlock(const unsigned char* raw, long size);
// Appends a block at the end of a locked file: its offset, or -1.
long TSTORE_WriteRawBlock(TFILE* file, const TDATABLOCK* block);
// Reads the block stored at offset of a locked file of fileSize bytes, reading guess
// bytes at first (0: 32) and raising the guess when the block is larger. NULL after a
// push for a block that does not fit the file or the limits. Free it with free().
TDATABLOCK* TSTORE_ReadRawBlock(TFILE* file, long offset, long fileSize, int32_t* guess);

// ---- Partition objects ----

// Makes the file (an existing one is emptied) and its key index files. The object or NULL;
// nothing is left behind on failure.
TPARTITION* TPARTITION_Create(const char* path, long number, const TSTOREREGISTRY* registry, const TDICT* dict,
                              const TKEYFIELDLIST* keyFields);
// The next partition, with the registry, dictionary and key fields of current.
TPARTITION* TPARTITION_CreateNext(const char* path, long number, TPARTITION* current);
// An existing partition, its description read and checked against the file.
TPARTITION* TPARTITION_Open(const char* path, long number);
// Frees the object; destroys the partition when its flag is set. 0 or -1.
int TPARTITION_Close(TPARTITION* partition);
// Removes the key index files and the partition file and frees the object. 0 or -1.
int TPARTITION_Destroy(TPARTITION* partition);
int TPARTITION_SetDestroyOnClose(TPARTITION* partition, int flag);

const TSTOREREGISTRY* TPARTITION_GetRegistry(const TPARTITION* partition);
const TDICT* TPARTITION_GetDictionary(const TPARTITION* partition);
const TKEYFIELDLIST* TPARTITION_GetKeyFieldList(const TPARTITION* partition);
// As of the last lock (or the open).
long TPARTITION_GetCount(const TPARTITION* partition);
long TPARTITION_GetLastSnapshot(const TPARTITION* partition);
long TPARTITION_GetNumber(const TPARTITION* partition);
const char* TPARTITION_GetFileName(const TPARTITION* partition);

// write 1: exclusive, 0: shared. Reads the header again. 0 or -1.
int TPARTITION_Lock(TPARTITION* partition, int write);
int TPARTITION_Unlock(TPARTITION* partition, int write);

// The write context that an appender carries from record to record.
TPARTCONTEXT* TPARTITION_CreateContext(TPARTITION* partition);
int TPARTITION_DestroyContext(TPARTCONTEXT* context);
// Appends a record: the offset of its snapshot, or -1 when it was not stored. Once the
// record is stored the answer is its offset even when a key could not be entered (the
// failure is on the status stack; the next writer rebuilds the indexes).
long TPARTITION_AddResult(TPARTITION* partition, const TRESULT* result, TPARTCONTEXT* context);
// Appends count records in their order under one lock, each as AddResult would: the offset
// of the last one's snapshot, or -1 when none was stored.
long TPARTITION_AddResults(TPARTITION* partition, const TRESULT* const* results, long count, TPARTCONTEXT* context);
// offset -1 appends (as AddResult); another offset names an existing record whose
// snapshot is rewritten in place to point at the result's blocks (the count, the chain
// and the keys stay as they were). 0 or -1.
int TPARTITION_WriteSnapshot(TPARTITION* partition, const TRESULT* result, long offset, TPARTCONTEXT* context);
// The record whose snapshot is at offset, as a new result (free with TRESULT_destroy);
// the caller holds a lock. NULL after a push.
TRESULT* TPARTITION_GetSnapshotAt(TPARTITION* partition, long offset);
// The snapshot offsets of every record, oldest first, walked back from the last one;
// the caller holds a lock. 0 or -1 for a chain that does not agree with the header.
int TPARTITION_ListSnapshots(TPARTITION* partition, std::vector<int32_t>* offsets);

// The key index of key field i (the caller closes it).
TKEYINDEX* TPARTITION_OpenKeyIndex(TPARTITION* partition, long keyField);
int TPARTITION_CreateKeyIndex(TPARTITION* partition, long keyField);  // 1 or 0
int TPARTITION_RemoveKeyIndexes(TPARTITION* partition);              // 0 or -1
// 1 when every record of the partition is in every key index, 0 when keys are
// outstanding or an index file is missing, -1 on failure. Takes a read lock unless the
// caller holds one. Store readers ask it before they walk an index.
int TPARTITION_KeyIndexesComplete(TPARTITION* partition);
// Builds every key index file of the partition anew from its snapshots and clears the
// outstanding mark; the caller holds the write lock. 0 or -1.
int TPARTITION_RebuildKeyIndexes(TPARTITION* partition);
