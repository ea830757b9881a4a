// The time-ordered walk over a store's partitions for the export.
#include "store_walk.h"

#include <string>

#include "store/tcatalog.h"
#include "store/tkeyindex.h"
#include "store/tpartition.h"
#include "store/tstore.h"
#include "tsl/bytes.h"
#include "tsl/cond/trunk.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace storedump {

namespace {

constexpr long kLocCatalog = 45020010;
constexpr long kLocCheckOut = 45020020;
constexpr long kLocNoTimeKey = 45020030;
constexpr long kLocIncomplete = 45020040;
constexpr long kLocIndex = 45020050;
constexpr long kLocLock = 45020060;
constexpr long kLocRebuilt = 45020070;
constexpr long kLocKeys = 45020080;
constexpr long kLocRead = 45020090;

// Entries fetched from a key index in one lock, and records read in one partition lock.
constexpr size_t kFetch = 512;
constexpr size_t kReadAhead = 256;

struct TrunkIterFree {
  void operator()(TRBTRUNK_ITER* it) const {
    if (it != nullptr) it->destroy(it);
  }
};
using TrunkIter = std::unique_ptr<TRBTRUNK_ITER, TrunkIterFree>;

}  // namespace

struct StoreWalk::Part {
  long number = 0;
  TPARTITION* partition = nullptr;
  TKEYINDEX* index = nullptr;
  long generation = 0;
  bool started = false;    // a position was taken in the index
  bool exhausted = false;  // no key left in the range
  int32_t lastKey = 0;     // the key of the last pod fetched
  long lastPod = 0;        // its position
  int32_t lastSnapshot = -1;  // the newest record when the walk began: later ones are left out
  struct Entry {
    int32_t key;
    int32_t snapshot;
  };
  std::vector<Entry> entries;
  size_t head = 0;
  bool HasHead() const { return head < entries.size(); }
};

StoreWalk::StoreWalk() = default;
StoreWalk::~StoreWalk() { Close(); }

bool StoreWalk::Open(TSTORE* store, int64_t start, int64_t end) {
  store_ = store;
  // Record times are 32-bit: bounds beyond them are clamped, a range beyond them is empty.
  if (start > INT32_MAX || end < INT32_MIN || end < start) {
    start_ = 1;
    end_ = 0;
  } else {
    start_ = start < INT32_MIN ? INT32_MIN : static_cast<int32_t>(start);
    end_ = end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end);
  }
  TCATALOG* catalog = TSTORE_GetCatalog(store);
  const std::string name = TSTORE_GetPath(store) != nullptr ? TSTORE_GetPath(store) : "";
  if (catalog == nullptr || TCATALOG_Lock(catalog, 0) != 0) {
    TSL_PushStatus(kLocCatalog, -1, 0, "Could not read-lock the catalog of store %s.", name);
    return false;
  }
  TCATALOG_HEADER h{};
  bool ok = TCATALOG_GetHeader(catalog, &h) == 0;
  if (!ok) TSL_PushStatus(kLocCatalog, -1, 0, "Could not read the catalog of store %s.", name);
  for (long n = long(h.lastDeleted) + 1; ok && n <= h.currentPartition; ++n) {
    TPARTITION* p = TCATALOG_CheckOutUnlocked(catalog, n, TCATALOG_MODE_READ);
    if (p == nullptr) {
      TSL_PushStatus(kLocCheckOut, -1, 0, "Could not check out partition %ld of store %s.", n, name);
      ok = false;
      break;
    }
    auto part = std::make_unique<Part>();
    part->number = n;
    part->partition = p;
    parts_.push_back(std::move(part));
  }
  TCATALOG_Unlock(catalog, 0);
  if (!ok) return false;

  for (auto& part : parts_) {
    const TKEYFIELDLIST* keys = TPARTITION_GetKeyFieldList(part->partition);
    long timeKey = -1;
    for (long i = 0; keys != nullptr && i < keys->count; ++i)
      if (keys->fields[size_t(i)].kind == TKEYFIELD_TIME) {
        timeKey = i;
        break;
      }
    if (timeKey < 0) {
      TSL_PushStatus(kLocNoTimeKey, -1, 0, "Partition %ld of store %s has no time key.", part->number, name);
      return false;
    }
    // Asked before the index is opened: opening would make a missing index file.
    const int complete = TPARTITION_KeyIndexesComplete(part->partition);
    if (complete != 1) {
      TSL_PushStatus(kLocIncomplete, -1, 0,
                     complete == 0 ? "Key indexes of partition %ld of store %s are incomplete; a writer rebuilds "
                                     "them at its next append."
                                   : "Could not check the key indexes of partition %ld of store %s.",
                     part->number, name);
      return false;
    }
    part->index = TPARTITION_OpenKeyIndex(part->partition, timeKey);
    if (part->index == nullptr || TKEYINDEX_GetKeySize(part->index) != 4) {
      TSL_PushStatus(kLocIndex, -1, 0, "Could not open the time key index of partition %ld of store %s.",
                     part->number, name);
      return false;
    }
    part->generation = TKEYINDEX_GetGeneration(part->index);
    // Snapshots are appended in writing order: the offset of the newest one bounds the walk
    // to what the store held at its start, so that a busy writer cannot keep it going.
    if (TPARTITION_Lock(part->partition, 0) != 0) {
      TSL_PushStatus(kLocLock, -1, 0, "Could not read-lock partition %s.", TPARTITION_GetFileName(part->partition));
      return false;
    }
    part->lastSnapshot = static_cast<int32_t>(TPARTITION_GetLastSnapshot(part->partition));
    TPARTITION_Unlock(part->partition, 0);
    if (start_ > end_) part->exhausted = true;
  }
  return true;
}

// Fetches the next entries of the partition's time index, in key order and within one
// key in writing order, from where the last fetch stopped.
bool StoreWalk::Fill(Part& p) {
  p.entries.clear();
  p.head = 0;
  if (p.exhausted) return true;
  const char* file = TPARTITION_GetFileName(p.partition);
  if (TPARTITION_Lock(p.partition, 0) != 0) {
    TSL_PushStatus(kLocLock, -1, 0, "Could not read-lock partition %s.", file);
    return false;
  }
  const int complete = TPARTITION_KeyIndexesComplete(p.partition);
  if (complete != 1) {
    TPARTITION_Unlock(p.partition, 0);
    TSL_PushStatus(kLocIncomplete, -1, 0, "Key indexes of partition %s are incomplete.", file);
    return false;
  }
  if (TKEYINDEX_Lock(p.index, 0) != 0) {
    TPARTITION_Unlock(p.partition, 0);
    TSL_PushStatus(kLocLock, -1, 0, "Could not read-lock key index %s.", TKEYINDEX_GetFileName(p.index));
    return false;
  }
  bool ok = true;
  auto fail = [&](long location, const char* text, long position) {
    TSL_PushStatus(location, -1, 0, text, position, std::string(TKEYINDEX_GetFileName(p.index)));
    ok = false;
  };
  if (TKEYINDEX_GetGeneration(p.index) != p.generation) {
    // Positions taken before belong to the file that a rebuild replaced.
    fail(kLocRebuilt, "Key index rebuilt after %ld entries were read: %s.", static_cast<long>(p.lastPod));
  }
  TRBTRUNK* trunk = TKEYINDEX_GetTrunk(p.index);
  const long lowest = TKEYINDEX_HEADER_SIZE + TKEYINDEX_GetKeySize(p.index) + TRBTRUNK_NODE_SIZE;
  const bool empty = trunk == nullptr || TRBTRUNK_getNextAddPosition(trunk) <= lowest;
  long pod = 0;  // the next pod to take in the current key's chain
  int32_t key = p.lastKey;
  TrunkIter node;  // the key whose chain is being taken
  if (ok && empty) {
    p.exhausted = true;
  } else if (ok && p.started) {
    // Continue the last key's chain: pods are only ever appended.
    TKEYINDEX_POD last{};
    if (TKEYINDEX_GetPod(p.index, p.lastPod, &last) != 1)
      fail(kLocKeys, "Could not read pod at offset %ld of key index %s.", p.lastPod);
    else
      pod = last.next;
  }
  size_t steps = 0;
  while (ok && !p.exhausted && p.entries.size() < kFetch && ++steps < 8 * kFetch) {
    if (pod == 0) {
      // The next key: its first pod, or the end of the index or of the range.
      if (node) {
        node->next(node.get());
      } else {
        unsigned char probe[4];
        tsl::StoreLE32(probe, 0, p.started ? p.lastKey : start_);
        if (TKEYINDEX_PutProbeKey(p.index, probe) != TCACHE_PROBE_KEY) {
          fail(kLocKeys, "Could not place search key %ld in key index %s.", long(tsl::LoadLE32(probe)));
          break;
        }
        node.reset(p.started ? TRBTRUNK_iterAbove(trunk, TCACHE_PROBE_KEY)
                             : TRBTRUNK_iterAtOrAbove(trunk, TCACHE_PROBE_KEY));
        if (!node) {
          fail(kLocKeys, "Could not search for key %ld in key index %s.", long(tsl::LoadLE32(probe)));
          break;
        }
      }
      if (node->position == 0) {
        p.exhausted = true;
        break;
      }
      const int32_t* data = node->get(node.get());
      unsigned char buffer[8] = {};
      if (data == nullptr || TKEYINDEX_GetKey(p.index, node->key, buffer) != 1) {
        fail(kLocKeys, "Could not read node %ld of key index %s.", node->position);
        break;
      }
      key = tsl::LoadLE32(buffer);
      if (key > end_) {
        p.exhausted = true;
        break;
      }
      pod = *data;
    }
    TKEYINDEX_POD entry{};
    if (TKEYINDEX_GetPod(p.index, pod, &entry) != 1) {
      fail(kLocKeys, "Could not read pod at offset %ld of key index %s.", pod);
      break;
    }
    if (entry.next != 0 && entry.next <= pod) {
      fail(kLocKeys, "Pod chain at offset %ld of key index %s is damaged.", pod);
      break;
    }
    if (entry.snapshot <= p.lastSnapshot) p.entries.push_back({key, entry.snapshot});
    p.started = true;
    p.lastKey = key;
    p.lastPod = pod;
    pod = entry.next;
  }
  node.reset();
  TKEYINDEX_Unlock(p.index, 0, 0);
  TPARTITION_Unlock(p.partition, 0);
  return ok;
}

// Reads the partition's records whose keys come before bound (or equal it), in one lock.
bool StoreWalk::ReadBatch(Part& p, int32_t bound, bool takeEqual) {
  if (TPARTITION_Lock(p.partition, 0) != 0) {
    TSL_PushStatus(kLocLock, -1, 0, "Could not read-lock partition %s.", TPARTITION_GetFileName(p.partition));
    return false;
  }
  bool ok = true;
  while (p.HasHead() && ready_.size() < kReadAhead) {
    const Part::Entry& e = p.entries[p.head];
    if (e.key > bound || (e.key == bound && !takeEqual)) break;
    TRESULT* r = TPARTITION_GetSnapshotAt(p.partition, e.snapshot);
    if (r == nullptr) {
      TSL_PushStatus(kLocRead, -1, 0, "Could not read result at position %ld in partition %ld.", long(e.snapshot),
                     p.number);
      ok = false;
      break;
    }
    ready_.push_back(r);
    ++p.head;
  }
  TPARTITION_Unlock(p.partition, 0);
  return ok;
}

const TRESULT* StoreWalk::Next() {
  if (current_ != nullptr) {
    TRESULT_destroy(current_);
    current_ = nullptr;
  }
  if (failed_) return nullptr;
  if (readyAt_ >= ready_.size()) {
    ready_.clear();
    readyAt_ = 0;
    for (auto& part : parts_)
      while (!part->HasHead() && !part->exhausted)
        if (!Fill(*part)) {
          failed_ = true;
          return nullptr;
        }
    // The smallest head key; on equal keys the older partition.
    Part* chosen = nullptr;
    size_t chosenAt = 0;
    for (size_t i = 0; i < parts_.size(); ++i) {
      Part& q = *parts_[i];
      if (q.HasHead() && (chosen == nullptr || q.entries[q.head].key < chosen->entries[chosen->head].key)) {
        chosen = &q;
        chosenAt = i;
      }
    }
    if (chosen == nullptr) return nullptr;
    // It may go on up to the next other head key; to an equal one only when it is older.
    int32_t bound = INT32_MAX;
    bool takeEqual = true;
    for (size_t i = 0; i < parts_.size(); ++i) {
      Part& q = *parts_[i];
      if (i == chosenAt || !q.HasHead()) continue;
      const int32_t k = q.entries[q.head].key;
      if (k < bound) {
        bound = k;
        takeEqual = chosenAt < i;
      } else if (k == bound && i < chosenAt) {
        takeEqual = false;
      }
    }
    if (!ReadBatch(*chosen, bound, takeEqual)) {
      failed_ = true;
      return nullptr;
    }
    if (ready_.empty()) return nullptr;
  }
  current_ = ready_[readyAt_];
  ready_[readyAt_++] = nullptr;
  return current_;
}

void StoreWalk::Close() {
  if (current_ != nullptr) TRESULT_destroy(current_);
  current_ = nullptr;
  for (TRESULT* r : ready_)
    if (r != nullptr) TRESULT_destroy(r);
  ready_.clear();
  readyAt_ = 0;
  TCATALOG* catalog = store_ != nullptr ? TSTORE_GetCatalog(store_) : nullptr;
  for (auto& part : parts_) {
    if (part->index != nullptr) TKEYINDEX_Close(part->index);
    if (part->partition != nullptr && catalog != nullptr) TCATALOG_CheckIn(catalog, part->partition);
  }
  parts_.clear();
  store_ = nullptr;
}

}  // namespace storedump
