/*
 * Holds one alert as an opaque record of five texts and two numbers that the caller handles
 * through a pointer. The create function copies its arguments in, the getters read them back, and
 * the destroy function ends the record. No function changes a record once it is built. Failures
 * are pushed on the status stack and shown to the caller as null or -1.
 */
#include "talert/alert_message.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "tsl/status.h"

struct TALERTMESSAGE {
  std::string eventText;
  std::string eventObject;
  std::string eventId;
  std::string eventKeys;
  std::string forwardedBy;
  long notifyType = 0;
  long notifyTime = 0;
};

namespace {

// Packs module 35, function and site into one decimal number: Loc(1, 20) gives 35001020.
constexpr long Loc(long function, long site) { return 35 * 1000000L + function * 1000 + site; }

const void* P(const void* p) { return p; }

// Shared null-argument path of the getters and destroy. The null it returns has the text getters'
// type, so they can hand it straight on; the others drop it and return -1.
const char* Bad(long function) {
  TSL_PushStatus(Loc(function, 10), -1, 0, "Invalid method arguments. %p", P(nullptr));
  return nullptr;
}

}  // namespace

TALERTMESSAGE* TALERTMESSAGE_create(const char* eventText, const char* eventObject, const char* eventId,
                                    long notifyType, long notifyTime, const char* eventKeys, const char* forwardedBy) {
  if (eventText == nullptr || eventObject == nullptr || eventId == nullptr || eventKeys == nullptr ||
      forwardedBy == nullptr) {
    TSL_PushStatus(Loc(1, 10), -1, 0, "Invalid method arguments. [%p] [%p] [%p] [%p] [%p]", P(eventText),
                   P(eventObject), P(eventId), P(eventKeys), P(forwardedBy));
    return nullptr;
  }
  std::unique_ptr<TALERTMESSAGE> m(new (std::nothrow) TALERTMESSAGE);
  if (!m) {
    TSL_PushStatus(Loc(1, 20), -1, 0, "Could not allocate %u bytes for alert message structure.",
                   static_cast<unsigned>(sizeof(TALERTMESSAGE)));
    return nullptr;
  }
  // Any of these copies can run out of memory; the unique_ptr then frees the half-filled record.
  try {
    m->eventText = eventText;
    m->eventObject = eventObject;
    m->eventId = eventId;
    m->eventKeys = eventKeys;
    m->forwardedBy = forwardedBy;
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(1, 30), -1, 0,
                   "Could not duplicate one or more strings to create alert msg.[%p] [%u] [%p] [%u] [%p] [%u] [%p] "
                   "[%u] [%p] [%u]",
                   P(m->eventText.c_str()), static_cast<unsigned>(std::strlen(eventText)), P(m->eventObject.c_str()),
                   static_cast<unsigned>(std::strlen(eventObject)), P(m->eventId.c_str()),
                   static_cast<unsigned>(std::strlen(eventId)), P(m->eventKeys.c_str()),
                   static_cast<unsigned>(std::strlen(eventKeys)), P(m->forwardedBy.c_str()),
                   static_cast<unsigned>(std::strlen(forwardedBy)));
    return nullptr;
  }
  m->notifyType = notifyType;
  m->notifyTime = notifyTime;
  // Ownership passes to the caller, who gives it back through TALERTMESSAGE_destroy.
  return m.release();
}

int TALERTMESSAGE_destroy(TALERTMESSAGE* message) {
  if (message == nullptr) {
    Bad(2);
    return -1;
  }
  delete message;
  return 0;
}

// The text getters lend a pointer into the record, which dies with it.
const char* TALERTMESSAGE_getEventText(const TALERTMESSAGE* m) { return m ? m->eventText.c_str() : Bad(3); }
const char* TALERTMESSAGE_getEventObject(const TALERTMESSAGE* m) { return m ? m->eventObject.c_str() : Bad(4); }
const char* TALERTMESSAGE_getEventId(const TALERTMESSAGE* m) { return m ? m->eventId.c_str() : Bad(5); }
const char* TALERTMESSAGE_getEventKeys(const TALERTMESSAGE* m) { return m ? m->eventKeys.c_str() : Bad(6); }
const char* TALERTMESSAGE_getForwardedBy(const TALERTMESSAGE* m) { return m ? m->forwardedBy.c_str() : Bad(7); }

// Create accepts any number, so a stored -1 reads the same as the null-argument error.
long TALERTMESSAGE_getNotifyType(const TALERTMESSAGE* m) {
  if (m == nullptr) {
    Bad(8);
    return -1;
  }
  return m->notifyType;
}

long TALERTMESSAGE_getNotifyTime(const TALERTMESSAGE* m) {
  if (m == nullptr) {
    Bad(9);
    return -1;
  }
  return m->notifyTime;
}
