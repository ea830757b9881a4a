#pragma once
// The export's walk over a store's records in time order, read through the store API: the
// catalog names the live partitions, each partition's time key index gives its records in
// key order, and the partitions are merged (equal times: the older partition first, then
// writing order). Locks are taken only inside each step, so a writer keeps appending
// while the export runs; the walk gives the records the store held when it began.
#include <cstdint>
#include <memory>
#include <vector>

struct TSTORE;
struct TRESULT;

namespace storedump {

class StoreWalk {
 public:
  StoreWalk();
  ~StoreWalk();
  StoreWalk(const StoreWalk&) = delete;
  StoreWalk& operator=(const StoreWalk&) = delete;

  // Checks out every live partition of the store and places the walk before the first
  // record stamped at least `start`; records stamped after `end` end it. False after a
  // push on the status stack.
  bool Open(TSTORE* store, int64_t start, int64_t end);
  // The next record (owned by the walk until the next call), or NULL at the end of the
  // range or on failure; failed() tells which (the status stack says why).
  const TRESULT* Next();
  bool failed() const { return failed_; }
  // Frees the records and checks the partitions in; the store can be closed afterwards.
  void Close();

 private:
  struct Part;
  bool Fill(Part& p);
  bool ReadBatch(Part& p, int32_t bound, bool takeEqual);

  TSTORE* store_ = nullptr;
  std::vector<std::unique_ptr<Part>> parts_;
  int32_t start_ = 0, end_ = 0;
  bool failed_ = false;
  std::vector<TRESULT*> ready_;  // records read ahead from one partition, in order
  size_t readyAt_ = 0;
  TRESULT* current_ = nullptr;
};

}  // namespace storedump
