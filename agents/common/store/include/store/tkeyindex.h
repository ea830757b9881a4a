#pragma once
// Key index files: one per key field of a partition. Each maps the distinct key values
// (a time stamp, or a column's value in the first row of its block) to the chain of
// snapshot offsets of the records that carry them, in writing order. The keys are kept
// in key order in a trunk (a red-black tree, tsl/cond/trunk.h) whose nodes live in the
// same file; each node's data word is the position of its key's first pod.
//
// File layout (32-bit little-endian numbers; position 0 means "none"):
//   0   header, 76 bytes: version 2, byte-order flag 0, locale name (32), 1, key size,
//       key type, table method 1, header size 76, position of the trunk head, 12 zeros
//   76  key size bytes, never written
//   76 + key size: trunk head (24 bytes: root, next add position, four zeros)
//   behind it: pods (12 bytes: previous pod, next pod, snapshot offset), key records
//       (text keys: a length word and that many characters; others: key size bytes) and
//       trunk nodes, appended in writing order. A new key adds its first pod, its key
//       record and its node; a repeated key adds one pod.
//
// Every access happens between TKEYINDEX_Lock and TKEYINDEX_Unlock. Read locks are
// shared between readers; write locks exclude everything. The lock order of a store is
// catalog, partition, key index. A key index object belongs to one thread.
//
// Failures are pushed on the status stack with locations of module 28.
#include <cstdint>

#include "store/tstore_types.h"
#include "tsl/cond/trunk.h"

struct TDICT;
struct TKEYINDEX;

inline constexpr long TKEYINDEX_HEADER_SIZE = 76;
inline constexpr long TKEYINDEX_POD_SIZE = 12;
inline constexpr int32_t TKEYINDEX_VERSION = 2;
inline constexpr int32_t TKEYINDEX_METHOD_TRUNK = 1;
inline constexpr long TKEYINDEX_MAX_KEY_SIZE = 65535;

// One pod as read from the file.
struct TKEYINDEX_POD {
  int32_t previous;  // 0 for a key's first pod
  int32_t next;      // 0 for its last
  int32_t snapshot;  // offset of the record's snapshot in the partition file
};

// Writes a new file (an existing one is emptied) holding only the header. The key size
// and type come from the dictionary's column for a column key, 4 and 10 for the time key.
// 1 or 0.
int TKEYINDEX_Create(const TKEYFIELD* keyField, const TDICT* dict, const char* fileName);

// Opens the file, creating it when missing, and keeps it open until Close. The header
// must agree with the key field and the dictionary. The index or NULL.
TKEYINDEX* TKEYINDEX_Open(const TKEYFIELD* keyField, const TDICT* dict, const char* fileName);
void TKEYINDEX_Close(TKEYINDEX* index);

// Enters one record: key points at key-size bytes (a text key: a text inside them,
// NUL-terminated unless it fills them all). Locks and unlocks the index itself; a failed
// insertion leaves the file as it was. 1 or 0.
int TKEYINDEX_Insert(TKEYINDEX* index, const void* key, long snapshotOffset);
// Appends a pod for the record to the chain of the key the iterator stands at; the caller
// holds the write lock. 1 or 0.
int TKEYINDEX_AddPod(TKEYINDEX* index, TRBTRUNK_ITER* at, long snapshotOffset);

// write 1: the write lock, 0: a read lock. Changes that other processes made since the
// last lock are seen: a file replaced by a rebuild is opened again (the generation then
// grows), and the caches are emptied when the trunk changed. 0 or -1.
int TKEYINDEX_Lock(TKEYINDEX* index, int write);
// After a write lock the trunk head and every change are written unless abandon is set,
// which drops them. 0 or -1.
int TKEYINDEX_Unlock(TKEYINDEX* index, int write, int abandon);

// The trunk's order: text keys (type 11) compare over at most the key size without regard
// to the case of a to z, stopping where both texts end; others by their type as
// TSL_Compare does (a NaN sorts above every number). A key that cannot be read gives 0.
int TKEYINDEX_CompareKeys(TRBTRUNK* trunk, long firstKey, long secondKey);
// The trunk's node store functions (the store handle is the key index).
int TKEYINDEX_ReadAt(void* index, long position, unsigned long size, void* buffer);
int TKEYINDEX_WriteAt(void* index, long position, unsigned long size, const void* buffer);

// ---- For readers that walk an index (store iterators, tools) ----

// The trunk of the open index; its iterators give node positions, key positions
// (TRBTRUNK_ITER::key) and first pods (TRBTRUNK_ITER::data).
TRBTRUNK* TKEYINDEX_GetTrunk(TKEYINDEX* index);
long TKEYINDEX_GetKeySize(const TKEYINDEX* index);
long TKEYINDEX_GetKeyType(const TKEYINDEX* index);
// Bytes a key is read into: the key size, one more for a text key (its NUL).
long TKEYINDEX_GetKeyBufferSize(const TKEYINDEX* index);
// Grows each time the object had to open its file again after a rebuild replaced it:
// positions taken before belong to the old file.
long TKEYINDEX_GetGeneration(const TKEYINDEX* index);
const char* TKEYINDEX_GetFileName(const TKEYINDEX* index);
// Reads the key record at a position (TCACHE_PROBE_KEY: the probe key) into a buffer of
// TKEYINDEX_GetKeyBufferSize bytes. 1 or 0.
int TKEYINDEX_GetKey(TKEYINDEX* index, long keyPosition, void* buffer);
// Places a search key (key-size bytes, as for Insert) where the trunk's searches find it
// under TCACHE_PROBE_KEY. TCACHE_PROBE_KEY, or 0 on failure.
long TKEYINDEX_PutProbeKey(TKEYINDEX* index, const void* key);
// One pod; its positions are checked against the file. 1 or 0.
int TKEYINDEX_GetPod(TKEYINDEX* index, long position, TKEYINDEX_POD* pod);
// Writes one pod back (under the write lock). 1 or 0.
int TKEYINDEX_PutPod(TKEYINDEX* index, long position, const TKEYINDEX_POD* pod);
// Compares two keys as read by TKEYINDEX_GetKey in the trunk's order (see
// TKEYINDEX_CompareKeys), so that walks over several indexes merge in that order.
int TKEYINDEX_CompareKeyValues(const TKEYINDEX* index, const void* a, const void* b);
