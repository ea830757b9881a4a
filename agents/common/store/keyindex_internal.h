#pragma once
// What the partition layer does with key indexes beyond the public calls: many keys
// entered under one lock (a rebuild), and the key value of a record.
#include <cstdint>
#include <vector>

#include "store/tkeyindex.h"

struct TDICT;
struct TRESULT;

namespace tstore {

// Enters one key while the caller holds the write lock; on failure the caller unlocks
// with abandon. true or false.
bool KeyIndexInsertLocked(TKEYINDEX* index, const void* key, long snapshotOffset);
// Writes what the inserts so far changed, keeping the write lock. true or false.
bool KeyIndexFlush(TKEYINDEX* index);

// The key size and type a key field gives, from the dictionary; false after a push.
bool KeySpec(const TKEYFIELD* field, const TDICT* dict, int32_t* size, int32_t* type, long module,
             long function);

// The key of a record for a key field: the time stamp, or the column's value in the first
// row of its block (zeros when the block has no rows). false after a push naming fileName.
bool KeyValue(const TKEYFIELD* field, const TDICT* dict, const TRESULT* result, const char* fileName,
              std::vector<unsigned char>* key);

}  // namespace tstore
