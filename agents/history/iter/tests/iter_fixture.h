#pragma once
// What the store iterator tests share: stores written in the test's own process through
// the store layer (records of the store tests' layout with time keys of the test's
// choosing, partitions rolled over by moving the clock), the ordered model of such a store,
// and walks that read and check every record they meet.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "history/tkeyindex_iter.h"
#include "history/tstore_iter.h"
#include "store_fixture.h"
#include "tsl/clock.h"

namespace itertest {

using namespace storetest;

struct IterFree {
  void operator()(TSTORE_ITERATOR* it) const {
    if (it != nullptr) it->free(it);
  }
};
using IterPtr = std::unique_ptr<TSTORE_ITERATOR, IterFree>;

struct KeyIterFree {
  void operator()(TKEYINDEX_ITERATOR* it) const {
    if (it != nullptr) it->free(it);
  }
};
using KeyIterPtr = std::unique_ptr<TKEYINDEX_ITERATOR, KeyIterFree>;

// Record r at a chosen time: the changing block always, the static block every tenth record
// (the others share the one stored before, also across partitions).
inline ResultPtr MakeRecord(long r, int32_t time) {
  ResultPtr res(TRESULT_create(time));
  if (r % 10 == 0) AddBlock(res, StaticBlock(r));
  AddBlock(res, ChangingBlock(r));
  return res;
}

// "" when res is record r, written at time, whole.
inline std::string CheckRecordAt(const TRESULT* res, long r, int32_t time) {
  if (res == nullptr) return "no result";
  if (TRESULT_getTimeStamp(res) != time) return "time stamp of record " + std::to_string(r);
  if (TRESULT_getBlockCount(res) != 2) return "block count of record " + std::to_string(r);
  const TDATABLOCK* s = CONST_TRESULT_getBlockById(res, 0);
  const TDATABLOCK* c = CONST_TRESULT_getBlockById(res, 1);
  if (s == nullptr || c == nullptr) return "missing block in record " + std::to_string(r);
  const auto want0 = StaticBlock(r), want1 = ChangingBlock(r);
  if (TDATABLOCK_getSize(s) != want0.size() || std::memcmp(tsl::BlockRows(s), want0.data() + 20, want0.size() - 20) != 0)
    return "static block of record " + std::to_string(r);
  if (TDATABLOCK_getSize(c) != want1.size() || std::memcmp(c, want1.data(), want1.size()) != 0)
    return "changing block of record " + std::to_string(r);
  return "";
}

// ---- The model ----

struct Rec {
  long r;
  int32_t time;
  long partition;
};

// The key of a record for key field kf (0 time, 1 Seq, 2 Label), as bytes: a 32-bit number
// or the text of the label. A record without rows has zeros (an empty label).
inline std::string KeyOf(const Rec& rec, int kf) {
  int32_t v = kf == 0 ? rec.time : (RecordRows(rec.r) > 0 ? RecordSeq(rec.r) : 0);
  if (kf == 2) return RecordRows(rec.r) > 0 ? RecordLabel(rec.r) : std::string();
  return std::string(reinterpret_cast<const char*>(&v), 4);
}

inline std::string NumberKey(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

inline int CompareKey(int kf, const std::string& a, const std::string& b) {
  if (kf != 2) {
    int32_t x, y;
    std::memcpy(&x, a.data(), 4);
    std::memcpy(&y, b.data(), 4);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  auto up = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  for (size_t i = 0; i < size_t(kLabelSize); ++i) {
    const int x = i < a.size() ? up(a[i]) : 0, y = i < b.size() ? up(b[i]) : 0;
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) break;
  }
  return 0;
}

// The records of the store in the order a walk over key field kf must meet them: by key,
// equal keys by partition, then in writing order.
inline std::vector<Rec> Ordered(std::vector<Rec> recs, int kf) {
  std::stable_sort(recs.begin(), recs.end(), [kf](const Rec& a, const Rec& b) {
    const int c = CompareKey(kf, KeyOf(a, kf), KeyOf(b, kf));
    if (c != 0) return c < 0;
    if (a.partition != b.partition) return a.partition < b.partition;
    return a.r < b.r;
  });
  return recs;
}

// The index of the first record whose key is at least (greater than) the key.
inline size_t Bound(const std::vector<Rec>& ordered, int kf, const std::string& key, bool greater) {
  size_t i = 0;
  while (i < ordered.size()) {
    const int c = CompareKey(kf, KeyOf(ordered[i], kf), key);
    if (greater ? c > 0 : c >= 0) break;
    ++i;
  }
  return i;
}

inline std::vector<long> Numbers(const std::vector<Rec>& recs, size_t from = 0, size_t to = SIZE_MAX) {
  std::vector<long> out;
  for (size_t i = from; i < std::min(to, recs.size()); ++i) out.push_back(recs[i].r);
  return out;
}

// A search key as the store takes it: the 4 bytes of a number, or a NUL-terminated text.
inline const void* KeyArg(const std::string& key) { return key.c_str(); }

// ---- Stores written here ----

class StoreBuilder {
 public:
  explicit StoreBuilder(const std::string& path, int32_t retain = 100) : path_(path) {
    TSTOREDEF def = StoreDefinition(path, "1 hour", retain, &fields_);
    DictPtr dict = MakeDict();
    store_.reset(TSTORE_Create(&def, dict.get()));
  }
  ~StoreBuilder() { TSL_ClockSetOffset(0); }
  bool ok() const { return store_ != nullptr; }
  TSTORE* store() { return store_.get(); }
  const std::string& path() const { return path_; }

  // Appends the next record at the time key; false when the store refused it.
  bool Add(int32_t time) {
    const long r = next_++;
    ResultPtr rec = MakeRecord(r, time);
    if (TSTORE_WriteResult(store_.get(), rec.get()) != 0) return false;
    TCATALOG_HEADER h{};
    TCATALOG_GetHeader(TSTORE_GetCatalog(store_.get()), &h);
    recs_.push_back(Rec{r, time, long(h.currentPartition)});
    return true;
  }
  // The next record goes into a new partition.
  void RollOver() {
    offset_ += 3600;
    TSL_ClockSetOffset(offset_);
  }
  // A new current partition at once, left empty until the next record.
  bool EmptyPartition() {
    TCATALOG* c = TSTORE_GetCatalog(store_.get());
    if (TCATALOG_Lock(c, 1) != 0) return false;
    const bool ok = TCATALOG_RollOver(c) == 0;
    return TCATALOG_Unlock(c, 1) == 0 && ok;
  }
  // The records of the partitions still kept.
  std::vector<Rec> Live() const {
    TCATALOG_HEADER h{};
    TCATALOG_GetHeader(TSTORE_GetCatalog(store_.get()), &h);
    std::vector<Rec> out;
    for (const Rec& r : recs_)
      if (r.partition > h.lastDeleted) out.push_back(r);
    return out;
  }
  const std::vector<Rec>& All() const { return recs_; }
  std::map<long, int32_t> Times() const {
    std::map<long, int32_t> t;
    for (const Rec& r : recs_) t[r.r] = r.time;
    return t;
  }

 private:
  std::string path_;
  std::vector<TKEYFIELD> fields_;
  StorePtr store_;
  long next_ = 0;
  int64_t offset_ = 0;
  std::vector<Rec> recs_;
};

// ---- Walks ----

struct Walked {
  std::vector<long> rs;
  std::string error;  // a record that is not whole, a failed iterator, a walk that does not end
};

// The record at the iterator, checked whole against its time.
inline long ReadAt(TSTORE_ITERATOR* it, const std::map<long, int32_t>& times, std::string* error) {
  const TRESULT* res = it->current(it);
  if (res == nullptr) {
    *error = it->failed ? "failed: " + LastStatusText() : "no current record";
    return -1;
  }
  const long r = RecordNumber(res);
  auto t = times.find(r);
  const std::string bad = t == times.end() ? "unknown record " + std::to_string(r) : CheckRecordAt(res, r, t->second);
  if (!bad.empty()) *error = bad;
  return r;
}

// From it up to end, reading each record; at most limit steps.
inline Walked WalkForward(TSTORE_ITERATOR* it, const TSTORE_ITERATOR* end, const std::map<long, int32_t>& times,
                          size_t limit) {
  Walked w;
  while (!it->equals(it, end)) {
    if (w.rs.size() > limit) {
      w.error = "walk does not end";
      break;
    }
    w.rs.push_back(ReadAt(it, times, &w.error));
    if (!w.error.empty()) break;
    it->next(it);
  }
  if (w.error.empty() && (it->failed || end->failed)) w.error = "failed: " + LastStatusText();
  return w;
}

// Back from it until it equals begin, reading each record stepped onto.
inline Walked WalkBack(TSTORE_ITERATOR* it, const TSTORE_ITERATOR* begin, const std::map<long, int32_t>& times,
                       size_t limit) {
  Walked w;
  while (!it->equals(it, begin)) {
    if (w.rs.size() > limit) {
      w.error = "walk does not end";
      break;
    }
    it->previous(it);
    if (it->failed) break;
    w.rs.push_back(ReadAt(it, times, &w.error));
    if (!w.error.empty()) break;
  }
  if (w.error.empty() && (it->failed || begin->failed)) w.error = "failed: " + LastStatusText();
  return w;
}

// "" when walked is order with nothing left out but some of the optional records (those
// appended during the walk, which it meets only if they lie ahead of its position).
inline std::string SameWalk(const std::vector<long>& walked, const std::vector<long>& order,
                            const std::vector<long>& optional) {
  size_t i = 0;
  for (long r : order) {
    if (i < walked.size() && walked[i] == r) {
      ++i;
    } else if (std::find(optional.begin(), optional.end(), r) == optional.end()) {
      return "record " + std::to_string(r) + " missing after " + std::to_string(i) + " records";
    }
  }
  return i == walked.size() ? "" : "record " + std::to_string(walked[i]) + " out of place";
}

inline std::vector<long> Reversed(std::vector<long> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

}  // namespace itertest
