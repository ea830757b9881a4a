// The stores kept open from one statement to the next.
#include <algorithm>

#include "history/tstore_iter.h"
#include "query_internal.h"
#include "store/tcatalog.h"
#include "store/tstore.h"
#include "tsl/status.h"

namespace tquery {

// Hands statements open stores from a small list ordered by use, so that a later statement on the
// same path gets the handle an earlier one left. Open reorders and fills the list; Expire thins it
// out between statements.
void StoreClose::operator()(TSTORE* s) const {
  if (s != nullptr) TSTORE_Close(s);
}

StorePtr KeptStores::Open(const std::string& path, int64_t now) {
  auto at = std::find_if(kept_.begin(), kept_.end(), [&](const Entry& e) { return e.path == path; });
  if (at != kept_.end()) {
    Entry e = std::move(*at);
    // The entry has already left the list, so a stale store is dropped with e, and a current one
    // goes back in at the end as the newest.
    kept_.erase(at);
    // Destroyed since, or destroyed and made again: the handle reads files that are gone.
    const int current = TCATALOG_IsCurrent(TSTORE_GetCatalog(e.store.get()));
    if (current == 1) {
      e.used = now;
      kept_.push_back(std::move(e));
      return kept_.back().store;
    }
    if (current < 0) TSL_ResetStatus(0);
  }
  StorePtr s(TSTORE_Open(path.c_str(), 1, nullptr), StoreClose{});
  if (!s) return nullptr;
  if (TSTORE_KeepPartitions(s.get()) != 0) TSL_ResetStatus(0);  // it reads all the same
  // The front is the least recently used. A statement still holding its StorePtr keeps an evicted
  // store open.
  if (kept_.size() >= kLimit) kept_.erase(kept_.begin());
  kept_.push_back(Entry{path, s, now});
  return s;
}

void KeptStores::Expire(int64_t now) {
  if (kept_.empty() || now == swept_) return;
  swept_ = now;
  kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                             [&](const Entry& e) {
                               if (now - e.used > kIdleSeconds) return true;
                               const int current = TCATALOG_IsCurrent(TSTORE_GetCatalog(e.store.get()));
                               if (current < 0) TSL_ResetStatus(0);
                               return current != 1;
                             }),
              kept_.end());
}

}  // namespace tquery
