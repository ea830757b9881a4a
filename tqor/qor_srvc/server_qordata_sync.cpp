// The QOR data file and the known-QOR list kept in step.
#include <cstring>

#include "tqor/server_qorlist.h"
#include "tqor/server_state.h"
#include "tsl/status.h"

int TQOR_PutQorInfo(HTQOR q, long qorId, const char* name, const char* domain, const char* connectString) {
  if (q == nullptr || name == nullptr || domain == nullptr || connectString == nullptr || qorId < 0) {
    TSL_PushStatus(15350050, -1, 0, "Invalid function arguments. %p %p %p %p %p", static_cast<const void*>(q),
                   static_cast<const void*>(name), static_cast<const void*>(domain),
                   static_cast<const void*>(connectString), static_cast<const void*>(nullptr));
    return -1;
  }
  TQORINFO* info = TQORINFO_create(qorId, name, domain, connectString);
  if (info == nullptr) {
    TSL_PushStatus(15350100, -1, 0, "Could not create QOR Info object.");
    return -1;
  }
  if (TQORDATA_putQorInfo(q->qorData, info) != 0) {
    TSL_PushStatus(15350300, -1, 0, "Could not put QOR Info object to QOR Data.");
    TQORINFO_destroy(info);
    return -1;
  }
  TQOR_StoreQor(q, qorId, name, domain, connectString);
  TQORINFO_destroy(info);
  return 0;
}

int TQOR_LoadQorList(HTQOR q) {
  if (q == nullptr || q->qorData == nullptr) return -1;
  TVECTOR* v = TQORDATA_getQorInfoList(q->qorData);
  if (v == nullptr) return -1;
  TVECTORITER* it = TVECTOR_begin(v);
  TVECTORITER* end = TVECTOR_end(v);
  for (; it != nullptr && end != nullptr && !it->equals(it, end); it->next(it)) {
    const auto* info = static_cast<const TQORINFO*>(it->get(it));
    if (info == nullptr) continue;
    if (TQOR_StoreQor(q, TQORINFO_getID(info), TQORINFO_getName(info), TQORINFO_getDomain(info),
                      TQORINFO_getConnectString(info)) != 0)
      break;
  }
  if (it != nullptr) it->destroy(it);
  if (end != nullptr) end->destroy(end);
  TVECTOR_destroy(v);
  return 0;
}
