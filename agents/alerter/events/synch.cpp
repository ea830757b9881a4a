// Synchronisation of attached users: BEGINSYNCH, the due ACTIVE and ACTIONS lists, ENDSYNCH;
// and each logged event to the EVENTS attachments.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "alerter/admin.h"
#include "alerter/events.h"
#include "alerter_internal.h"
#include "tsl/log.h"
#include "tsl/status.h"
#include "tsl/strings.h"

using talerter::Loc;

namespace {

bool UserUsed(const TALERTER_USER& u) { return u.address[0] != 0 || u.address[1] != 0; }

// Due at the next multiple of the interval after the last time.
bool DueByInterval(int32_t interval, int32_t last, int32_t now) {
  return interval > 0 && now >= interval * ((last + interval) / interval);
}

TALERTER_USER* OwnerOf(ALERTSTRUCT* alert, const TALERTER_ATTACHMENT& a) {
  if (a.ownerIndex < 0 || static_cast<size_t>(a.ownerIndex) >= alert->users.size()) return nullptr;
  TALERTER_USER& u = alert->users[static_cast<size_t>(a.ownerIndex)];
  return UserUsed(u) ? &u : nullptr;
}

// Sends data to the attachment's owner, from the alerter's address with the handle as its
// third word and under the attachment's command id.
bool SendToOwner(ALERTSTRUCT* alert, const TALERTER_ATTACHMENT& a, long type, const void* data, long length) {
  TMSG_TRIPLE from{};
  TSESS_CopyOwnAddress(alert->session, &from);
  from.w[2] = a.handle;
  const TMSG_TRIPLE to{{a.owner[0], a.owner[1], a.owner[2]}};
  TMSG_CMDID id = a.cmdId;
  return TSESS_SendMessage(alert->session, type, &id, &from, 1, &to, length, data, alert->messageTimeoutMs) > 0;
}

bool SendSynch(ALERTSTRUCT* alert, const TALERTER_USER& u, long type, int32_t now) {
  const TMSG_TRIPLE to{{u.address[0], u.address[1], 0}};
  unsigned char data[4];
  tsl::Store32(data, 0, now);
  TMSG_CMDID id{0, 0};
  return TSESS_SendMessage(alert->session, type, &id, nullptr, 1, &to, sizeof data, data, alert->messageTimeoutMs) > 0;
}

struct Rows {
  unsigned char* data = nullptr;
  long length = 0;
  ~Rows() { std::free(data); }
};

}  // namespace

int TALERTER_Synchronize(ALERTSTRUCT* alert, int32_t now) {
  if (alert == nullptr || now == alert->lastSynchSecond) return 0;
  bool any = false;
  for (TALERTER_USER& u : alert->users) {
    if (!UserUsed(u) || u.attachCount < 1) continue;
    if (u.now == 0 && (u.suspended != 0 || !DueByInterval(u.synchInterval, u.lastSynch, now))) continue;
    u.lastSynch = now;
    u.now = 0;
    any = true;
    if (!SendSynch(alert, u, TMSG_TYPE_BEGINSYNCH, now)) {
      TSL_PushStatus(Loc(40, 100), -1, 0, "Error sending synch message");
      TSL_PrintStatusToLog(alert->log, 2, 1);
    }
  }
  Rows incidents, actions;
  int result = 0;
  for (TALERTER_ATTACHMENT& a : alert->attachments) {
    if (a.handle == 0 || a.attached == 0) continue;
    const bool isActive = TSL_strcmpi(a.objectName, "ACTIVE") == 0;
    if (!isActive && TSL_strcmpi(a.objectName, "ACTIONS") != 0) continue;
    const TALERTER_USER* u = OwnerOf(alert, a);
    bool due = a.now != 0;
    if (a.refreshInterval <= 0) due = due || (u != nullptr && u->lastSynch == now && u->attachCount > 0);
    else due = due || (a.suspended == 0 && DueByInterval(a.refreshInterval, a.lastRefresh, now));
    if (!due) continue;
    a.now = 0;
    TDICT* dict = nullptr;
    unsigned dictSize = 0;
    Rows& rows = isActive ? incidents : actions;
    const int made = isActive ? TALERTER_MakeIncidentListDict(alert, &dict, &dictSize, nullptr)
                              : TALERTER_MakeActionListDict(alert, &dict, &dictSize, nullptr);
    if (made != 0) return -1;
    if (rows.data == nullptr &&
        (isActive ? TALERTER_MakeIncidentListRows(alert, now, &rows.data, &rows.length)
                  : TALERTER_MakeActionListRows(alert, now, &rows.data, &rows.length)) != 0)
      return -1;
    if (a.lastRefresh == 0 && !SendToOwner(alert, a, TMSG_TYPE_DICT, dict, static_cast<long>(dictSize))) {
      TSL_PushStatus(Loc(40, 130), -1, 0, "Error sending return message to user");
      result = -1;
    }
    if (!SendToOwner(alert, a, TMSG_TYPE_RESULT, rows.data, rows.length)) {
      TSL_PushStatus(Loc(40, 131), -1, 0, "Error sending return message to user");
      result = -1;
    }
    a.lastRefresh = now;
  }
  if (any)
    for (const TALERTER_USER& u : alert->users)
      if (UserUsed(u) && u.lastSynch == now && u.attachCount > 0 && !SendSynch(alert, u, TMSG_TYPE_ENDSYNCH, now)) {
        TSL_PushStatus(Loc(40, 120), -1, 0, "Error sending synch message");
        TSL_PrintStatusToLog(alert->log, 2, 1);
      }
  return result;
}

int TALERTER_DeliverEventLogRow(ALERTSTRUCT* alert, int32_t now) {
  if (alert == nullptr || alert->session == nullptr || alert->eventLogRecord == nullptr) return 0;
  const long length = static_cast<long>(alert->eventLogRecordSize);
  int result = 0;
  for (TALERTER_ATTACHMENT& a : alert->attachments) {
    if (a.handle == 0 || a.attached == 0 || TSL_strcmpi(a.objectName, "EVENTS") != 0) continue;
    const TALERTER_USER* u = OwnerOf(alert, a);
    const bool suspended = a.refreshInterval > 0 ? a.suspended != 0 : (u != nullptr && u->suspended != 0);
    if (suspended) continue;
    if (a.lastRefresh == 0 && alert->eventLogDict != nullptr &&
        !SendToOwner(alert, a, TMSG_TYPE_DICT, alert->eventLogDict, static_cast<long>(alert->eventLogDictSize))) {
      TSL_PushStatus(Loc(370, 20), -1, 0, "Error, sending event log dictionary");
      result = -1;
      continue;
    }
    if (!SendToOwner(alert, a, TMSG_TYPE_RESULT, alert->eventLogRecord, length)) {
      TSL_PushStatus(Loc(370, 21), -1, 0, "Error, sending event log message");
      result = -1;
      continue;
    }
    a.lastRefresh = now;
  }
  return result;
}
