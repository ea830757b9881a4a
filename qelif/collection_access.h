#pragma once
// The checks of the exports that take a collection handle, and the release of collections.
#include <cstdint>

#include "records.h"

namespace qelif {

struct CollectionNeeds {
  bool refuseReleased = true;
  bool result = true;  // a result and its dictionary must be there
  const char* noResultText = nullptr;  // in place of both "No Result" texts
};

// The collection record, or nullptr with the failure recorded.
QEL_COLLSTRUCT* CheckCollection(int32_t collection, const CollectionNeeds& needs);

// Marks every collection of the connection released (recording why) and calls each
// callback with event 1.
void ReleaseAllCollections(QEL_CONNSTRUCT* c);

// Makes msg the collection's result when it fits the dictionary: true, or false with the
// refusal recorded (the previous result stays).
bool TakeCollectionResult(QEL_COLLSTRUCT* coll, Message msg);

}  // namespace qelif
