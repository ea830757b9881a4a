#pragma once
// Every driver entry point empties the status stack: the entries of a step that makes
// several driver calls are set aside before each call that must not lose them and put back
// at its end (the kept ones below the newer ones).
#include <vector>

#include "tsl/status.h"

namespace nuv {

class KeptStatus {
 public:
  void Keep() {
    std::vector<TSL_STATUS> now = tsl::StatusEntries();  // newest first
    kept_.insert(kept_.end(), now.rbegin(), now.rend());
    TSL_ResetStatus(0);
  }
  void Restore() {
    Keep();
    for (const TSL_STATUS& s : kept_) tsl::PushStatusEntry(s);
    kept_.clear();
  }

 private:
  std::vector<TSL_STATUS> kept_;
};

// Runs f (driver calls) with the stack's entries kept below the ones f leaves.
template <class F>
void KeepingStatus(F f) {
  KeptStatus kept;
  kept.Keep();
  f();
  kept.Restore();
}

}  // namespace nuv
