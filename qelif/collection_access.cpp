// Collection checks, releases and the taking of a new result.
#include "collection_access.h"

#include "handle_table.h"
#include "last_status.h"
#include "trace.h"

namespace qelif {

QEL_COLLSTRUCT* CheckCollection(int32_t collection, const CollectionNeeds& needs) {
  void* record = nullptr;
  int32_t type = 0;
  if (LookupHandle(collection, &record, &type) != 0) {
    TQEL_SetError(-1, "Collect handle: %s", LastStatusText().c_str());
    return nullptr;
  }
  if (type != QEL_HANDLE_COLLECTION) {
    ResetStatus();
    TQEL_SetErrorNumber(-1);
    return nullptr;
  }
  if (IsBadPointer(record)) {
    TQEL_SetError(-1, "Invalid QEL_COLLSTRUCT pointer!");
    return nullptr;
  }
  auto* c = static_cast<QEL_COLLSTRUCT*>(record);
  if (needs.refuseReleased && c->released != 0) {
    TQEL_SetError(-1, "Collection %s.%s has been released by %s", c->entityName, c->collectionName, c->entityType);
    return nullptr;
  }
  if (!needs.result) return c;
  if (c->result == nullptr) {
    TQEL_SetError(-1, "%s", needs.noResultText != nullptr ? needs.noResultText : "No Result data found");
    return nullptr;
  }
  if (c->dictionary == nullptr) {
    TQEL_SetError(-1, "%s", needs.noResultText != nullptr ? needs.noResultText : "No Result dictionary found");
    return nullptr;
  }
  return c;
}

void ReleaseAllCollections(QEL_CONNSTRUCT* c) {
  for (QEL_COLLSTRUCT* coll : c->collections) {
    if (coll == nullptr) continue;
    coll->released = 1;
    TQEL_SetError(-1, "Collection %s.%s Released. Connection no longer communicating!", coll->entityName,
                  coll->collectionName);
    const int32_t handle = FindHandleNumber(coll);
    CallCallback(coll->callback, handle, QEL_HANDLE_COLLECTION, 1);
  }
}

bool TakeCollectionResult(QEL_COLLSTRUCT* coll, Message msg) {
  MessageView v;
  ResultView view;
  std::string why;
  if (TSESS_ConvertMessage(msg.get(), coll->dictionary, coll->dictionaryLength) != 0 || !View(msg.get(), &v)) {
    why = "it could not be converted with the dictionary";
  } else if (ReadResult(v.data, v.length, coll->dictionary, &view, &why)) {
    if (!IsBadPointer(coll->resultMessage)) TSESS_FreeMessage(coll->resultMessage);
    coll->resultMessage = msg.release();
    coll->resultHeader = TSESS_GetMessageHeader(coll->resultMessage);
    coll->result = reinterpret_cast<TRESULT*>(v.data);
    coll->view = std::move(view);
    coll->rowIndex.clear();
    coll->rowIndexBuilt = false;
    coll->rowIndexFault = -1;
    return true;
  }
  TQEL_SetError(-1, "Result for %s.%s refused: %s", coll->entityName, coll->collectionName, why.c_str());
  return false;
}

}  // namespace qelif
