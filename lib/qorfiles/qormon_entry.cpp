#include <new>
#include <string>

#include "qorfiles/qormon.h"
#include "qorfiles/qormon_internal.h"
#include "tsl/result.h"
#include "tsl/strings.h"

namespace {

bool Upper(std::string& out, const char* text) {
  try {
    out = text;
  } catch (const std::bad_alloc&) {
    return false;
  }
  TSL_StrUp(out.data());
  return true;
}

bool SameText(const std::string& a, const std::string& b) {
  return TSL_strcmpi(a.c_str(), b.c_str()) == 0;
}

}  // namespace

TQORMONENTRY* TQORMON_createEntry(long id, const char* name, const char* domain,
                                  const char* connectString, long mode, long pulseInterval,
                                  long timeOut, long resubscribeInterval, long state,
                                  long upSince, long downSince) {
  if (id < 0 || name == nullptr || domain == nullptr || connectString == nullptr) return nullptr;
  auto* e = new (std::nothrow) TQORMONENTRY;
  if (!e) return nullptr;
  if (!Upper(e->name, name) || !Upper(e->domain, domain) || !Upper(e->connectString, connectString)) {
    delete e;
    return nullptr;
  }
  e->id = id;
  e->mode = mode;
  e->pulseInterval = pulseInterval;
  e->timeOut = timeOut;
  e->resubscribeInterval = resubscribeInterval;
  e->state = state;
  e->upSince = upSince;
  e->downSince = downSince;
  return e;
}

void TQORMON_destroyEntry(TQORMONENTRY* entry) {
  if (!tsl::BadHandle(entry)) delete entry;
}

TQORMONENTRY* TQORMON_dupEntry(const TQORMONENTRY* entry) {
  if (tsl::BadHandle(entry)) return nullptr;
  try {
    return new TQORMONENTRY(*entry);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int TQORMON_isSameQor(const TQORMONENTRY* a, const TQORMONENTRY* b) {
  if (tsl::BadHandle(a) || tsl::BadHandle(b)) return 0;
  return a->id == b->id && SameText(a->name, b->name) && SameText(a->domain, b->domain) &&
                 SameText(a->connectString, b->connectString)
             ? 1
             : 0;
}

int TQORMON_isEqualEntry(const TQORMONENTRY* a, const TQORMONENTRY* b) {
  if (!TQORMON_isSameQor(a, b)) return 0;
  return a->mode == b->mode && a->pulseInterval == b->pulseInterval && a->timeOut == b->timeOut &&
                 a->resubscribeInterval == b->resubscribeInterval && a->state == b->state &&
                 a->upSince == b->upSince && a->downSince == b->downSince
             ? 1
             : 0;
}

#define TQORMON_GETTER(fn, field)                          \
  long fn(const TQORMONENTRY* entry) {                     \
    return tsl::BadHandle(entry) ? 0 : entry->field;       \
  }
TQORMON_GETTER(TQORMON_getId, id)
TQORMON_GETTER(TQORMON_getMode, mode)
TQORMON_GETTER(TQORMON_getPulseInterval, pulseInterval)
TQORMON_GETTER(TQORMON_getTimeOut, timeOut)
TQORMON_GETTER(TQORMON_getResubscribeInterval, resubscribeInterval)
TQORMON_GETTER(TQORMON_getState, state)
TQORMON_GETTER(TQORMON_getUpSince, upSince)
TQORMON_GETTER(TQORMON_getDownSince, downSince)
#undef TQORMON_GETTER

const char* TQORMON_getName(const TQORMONENTRY* entry) {
  return tsl::BadHandle(entry) ? nullptr : entry->name.c_str();
}

const char* TQORMON_getDomain(const TQORMONENTRY* entry) {
  return tsl::BadHandle(entry) ? nullptr : entry->domain.c_str();
}

const char* TQORMON_getConnectString(const TQORMONENTRY* entry) {
  return tsl::BadHandle(entry) ? nullptr : entry->connectString.c_str();
}

TQORMONENTRY* TQORMON_setMode(TQORMONENTRY* entry, long mode) {
  if (!tsl::BadHandle(entry)) entry->mode = mode;
  return entry;
}

TQORMONENTRY* TQORMON_setState(TQORMONENTRY* entry, long state) {
  if (!tsl::BadHandle(entry)) entry->state = state;
  return entry;
}

int TQORMON_splitDuration(long seconds, long* days, long* hours, long* minutes, long* secs) {
  if (!days || !hours || !minutes || !secs) return 0;
  *days = *hours = *minutes = *secs = 0;
  if (seconds < 0) return 1;
  *days = seconds >= 86400 ? seconds / 86400 : 0;
  long r = seconds - *days * 86400;
  *hours = r > 0 ? r / 3600 : 0;
  r -= *hours * 3600;
  *minutes = r > 0 ? r / 60 : 0;
  r -= *minutes * 60;
  *secs = r > 0 ? r : 0;
  return 1;
}
