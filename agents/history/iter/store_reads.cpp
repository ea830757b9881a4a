// The small reads of a store around its iterators: a record at a position of a partition,
// a partition's key index, the store's dictionary and its collection count.
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "history/tstore_iter.h"
#include "iter_internal.h"
#include "store/tcatalog.h"
#include "store/tpartition.h"
#include "store/tstore.h"
#include "tsl/result.h"

using namespace storeiter;

namespace {

constexpr long M = kStoreModule;
enum Fn : long { kDictionary = 506, kCount = 507, kReadAt = 530, kGetKeyIndex = 531 };

}  // namespace

// Reads records in the order of positions under one partition lock and hands the caller raw
// pointers. The size test comes after the push, so the record that reaches byteLimit is still
// returned: with a limit of 100 and records of 60 bytes each, two come back.
bool storeiter::ReadResults(TPARTITION* partition, const std::vector<int32_t>& positions, size_t byteLimit,
                            std::vector<TRESULT*>* out) {
  out->clear();
  // Returns without setting a status, and keeps positions.front() valid in the failure message
  // below.
  if (positions.empty()) return false;
  if (TPARTITION_Lock(partition, 0) == 0) {
    size_t bytes = 0;
    for (int32_t position : positions) {
      TRESULT* r = TPARTITION_GetSnapshotAt(partition, position);
      // Stops at the first unreadable position instead of skipping it, so out always matches a
      // leading run of positions.
      if (r == nullptr) break;
      out->push_back(r);
      bytes += TRESULT_getSize(r);
      if (bytes >= byteLimit) break;
    }
    TPARTITION_Unlock(partition, 0);
  }
  // A failed lock also ends up here, since out is then still empty. A partly filled out counts as
  // success.
  if (out->empty()) {
    Fail(M, kReadAt, 100, "Could not read result at position %ld in partition %ld.", long(positions.front()),
         TPARTITION_GetNumber(partition));
    return false;
  }
  return true;
}

TRESULT* TPARTITION_ReadResultAt(TPARTITION* partition, long position) {
  // The range check must precede the narrowing to int32_t, which could otherwise turn a large
  // position into a different one.
  if (partition == nullptr || position < 0 || position > INT32_MAX) {
    Fail(M, kReadAt, 50, "Invalid function arguments. %p, %ld", static_cast<const void*>(partition), position);
    return nullptr;
  }
  try {
    std::vector<TRESULT*> got;
    // A byte limit of 0 is reached by the first record, whatever its size.
    return ReadResults(partition, {static_cast<int32_t>(position)}, 0, &got) ? got.front() : nullptr;
  } catch (const std::bad_alloc&) {
    Fail(M, kReadAt, 999, "Could not allocate memory.");
    return nullptr;
  }
}

TKEYINDEX* TPARTITION_GetKeyIndex(TPARTITION* partition, long keyField) {
  TKEYINDEX* index = TPARTITION_OpenKeyIndex(partition, keyField);
  if (index == nullptr)
    Fail(M, kGetKeyIndex, 100, "Could not get key index %ld of partition %ld.", keyField,
         TPARTITION_GetNumber(partition));
  return index;
}

const TDICT* TSTORE_getDictionary(TSTORE* store) {
  if (store == nullptr) {
    Fail(M, kDictionary, 50, "Tried to get dictionary on null store.");
    return nullptr;
  }
  return TSTORE_GetStoreDictionary(store);
}

long TSTORE_getCollectionCount(TSTORE* store) {
  if (store == nullptr) {
    Fail(M, kCount, 50, "Invalid function arguments. %p", static_cast<const void*>(store));
    return -1;
  }
  if (TSTORE_GetStoreType(store) != TSTORE_TYPE_STANDARD) {
    Fail(M, kCount, 60, "Unknown store type %ld in getting collection count.", TSTORE_GetStoreType(store));
    return -1;
  }
  TCATALOG* c = TSTORE_GetCatalog(store);
  if (c == nullptr) {
    Fail(M, kCount, 100, "Null catalog handle.");
    return -1;
  }
  const std::string file = TSTORE_MakeCatalogName(TCATALOG_GetPath(c));
  if (TCATALOG_Lock(c, 1) != 0) {
    Fail(M, kCount, 200, "Could not write-lock catalog file %s.", file);
    return -1;
  }
  // Header and current partition are read under the same catalog lock, so a rollover that takes
  // this lock cannot come between them and skew the sum.
  TCATALOG_HEADER h{};
  TCATALOG_GetHeader(c, &h);
  long count = -1;
  if (TPARTITION* p = TCATALOG_CheckOutUnlocked(c, h.currentPartition, TCATALOG_MODE_READ)) {
    const long current = TPARTITION_GetCount(p);
    // With 500 closed records and 20 in the current partition the result is 520. A negative
    // partition count leaves -1.
    if (current >= 0) count = long(h.closedRecords) + current;
    TCATALOG_CheckInUnlocked(c, p);
  } else {
    Fail(M, kCount, 300, "Could not check out current partition %ld in catalog file %s.", long(h.currentPartition),
         file);
  }
  TCATALOG_Unlock(c, 1);
  return count;
}
