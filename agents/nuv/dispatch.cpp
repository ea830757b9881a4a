// The dispatch step: passes over the attachments, the synch messages of their users and the
// runs of the due ones.
#include "nuv/dispatch.h"

#include <cstring>

#include "nuv/execution.h"
#include "nuv/os_driver.h"
#include "tsl/clock.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

bool NullAddress(const int32_t a[3]) { return a[0] == 0 && a[1] == 0; }

int64_t NowMs() {
  TSL_TIME t{};
  TSL_ClockNowTime(&t);
  return static_cast<int64_t>(t.seconds) * 1000 + t.milliseconds;
}

bool SendSynch(COLLDATA* d, HTSESS s, long type, const TNUV_USER& u, TMSG_CMDID* id, long timeoutMs) {
  unsigned char data[4];
  tsl::Store32(data, 0, d->passTime);
  const TMSG_TRIPLE to{{u.address[0], u.address[1], u.address[2]}};
  if (TSESS_SendMessage(s, type, id, nullptr, 1, &to, sizeof data, data, timeoutMs) > 0) return true;
  TSL_PushStatus(10030010, -1, 0, "Error sending synch message");
  return false;
}

bool Synchronised(const TNUV_USER& u, int32_t passTime) {
  if (NullAddress(u.address) || u.attachmentCount <= 0) return false;
  if (u.synchNow != 0) return true;
  return u.stopped == 0 && u.synchInterval != 0 && passTime >= TNUV_NextDue(u.lastSynch, u.synchInterval);
}

bool Due(const COLLDATA* d, const TNUV_ATTACHMENT& a) {
  if (a.collectNow != 0) return true;
  if (a.refreshInterval == -1) {
    return a.userIndex >= 0 && static_cast<size_t>(a.userIndex) < d->users.size() &&
           d->users[static_cast<size_t>(a.userIndex)].lastSynch == d->passTime;
  }
  if (a.refreshInterval == 0) return false;
  return a.suspended == 0 && d->passTime >= TNUV_NextDue(a.lastDelivery, a.refreshInterval);
}

// The entity connection of the attachment's object, or nullptr; persistent when the object is.
TNUV_ENTITYCONN* EntityOf(COLLDATA* d, const TNUV_ATTACHMENT& a, bool* persistent) {
  *persistent = false;
  if (a.objectIndex < 0 || static_cast<size_t>(a.objectIndex) >= d->objects.size()) return nullptr;
  const TNUV_OBJECT& o = d->objects[static_cast<size_t>(a.objectIndex)];
  *persistent = o.persistent != 0;
  if (o.entityIndex < 0 || static_cast<size_t>(o.entityIndex) >= d->entities.size()) return nullptr;
  return &d->entities[static_cast<size_t>(o.entityIndex)];
}

}  // namespace

int32_t TNUV_NextDue(int32_t last, int32_t period) {
  if (last == 0 || period < 1) return 0;
  return static_cast<int32_t>((static_cast<int64_t>(last) / period + 1) * period);
}

long TNUV_MessageTimeoutMs(const COLLDATA* data) {
  const int32_t def = 5000;
  int32_t v = def;
  if (data == nullptr || TSL_CfgBadHandle(data->systemConfig)) return def;
  if (TSL_CfgRead(data->systemConfig, data->configPath, "MessageTimeoutMS", T_LONG, 4, &def, &v, nullptr) != 4) {
    TSL_ResetStatus(0);
    return def;
  }
  return v > 0 ? v : def;
}

int TNUV_DispatchPass(COLLDATA* d, HTSESS s, long budgetSec, TNUV_RUN_ATTACHMENT run) {
  if (d == nullptr || run == nullptr) return 0;
  const int32_t now = static_cast<int32_t>(TSL_ClockNow());
  if (now == d->passTime && d->resumeIndex == 0) return 0;  // at most one pass a second
  const int64_t endMs = NowMs() + static_cast<int64_t>(budgetSec > 0 ? budgetSec : 0) * 1000;
  const long timeoutMs = TNUV_MessageTimeoutMs(d);
  int answer = 0;
  auto worked = [&answer] {
    if (answer == 0) answer = 1;
  };
  // One command id for all synch messages of this call: the first send makes it.
  TMSG_CMDID synchId{};
  size_t index = static_cast<size_t>(d->resumeIndex > 0 ? d->resumeIndex : 0);
  if (d->resumeIndex <= 0) {
    d->passTime = now;
    // The pseudo tables of one pass read one snapshot of the host.
    TDBCNUV_BeginPass();
    for (TNUV_USER& u : d->users) {
      if (!Synchronised(u, d->passTime)) continue;
      u.lastSynch = d->passTime;
      u.synchNow = 0;
      if (SendSynch(d, s, TMSG_TYPE_BEGINSYNCH, u, &synchId, timeoutMs))
        worked();
      else
        answer = -1;
    }
  }
  // Free entries and join attachments ({0, 0, object id}, run with their master) cost
  // nothing to pass over, so they take no share of the budget.
  auto skip = [d, &index] {
    while (index < d->attachments.size() &&
           (NullAddress(d->attachments[index].address) || d->attachments[index].active == 0))
      ++index;
  };
  skip();
  while (index < d->attachments.size()) {
    const size_t at = index++;
    TNUV_ATTACHMENT& a = d->attachments[at];
    if (Due(d, a)) {
      bool persistent = false;
      TNUV_ENTITYCONN* e = EntityOf(d, a, &persistent);
      const bool connected = e != nullptr && e->state == TNUV_ENTITY_CONNECTED;
      // An entity that is down leaves the attachment's flags as they are, for its return.
      if (connected || persistent) {
        const TMSG_TRIPLE to{{a.address[0], a.address[1], a.address[2]}};
        TMSG_TRIPLE from{};
        TSESS_CopyOwnAddress(s, &from);
        from.w[2] = d->objects[static_cast<size_t>(a.objectIndex)].objectId;
        a.collectNow = 0;
        const int entityIndex = d->objects[static_cast<size_t>(a.objectIndex)].entityIndex;
        if (run(d, s, static_cast<long>(at)) < 0) {
          TMSG_CMDID id{};
          TSESS_SendStatusStackTo(s, 1, &to, &from, &id, 1);
          answer = -1;
        } else {
          worked();
          if (connected && entityIndex >= 0 && static_cast<size_t>(entityIndex) < d->entities.size()) {
            TNUV_ENTITYCONN& ec = d->entities[static_cast<size_t>(entityIndex)];
            ec.lastContact = now;
            ec.lastAttempt = now;
          }
        }
      }
    }
    skip();
    if (answer < 0 || NowMs() >= endMs) break;
  }
  if (index < d->attachments.size()) {
    d->resumeIndex = static_cast<int32_t>(index);
    return answer;
  }
  for (TNUV_USER& u : d->users) {
    if (NullAddress(u.address) || u.lastSynch != d->passTime) continue;
    if (SendSynch(d, s, TMSG_TYPE_ENDSYNCH, u, &synchId, timeoutMs)) {
      worked();
    } else {
      answer = -1;
    }
  }
  d->resumeIndex = 0;
  TDBCNUV_EndPass();
  return answer;
}

int TNUV_DispatchStep(COLLDATA* data, HTSESS session, long budgetSec) {
  return TNUV_DispatchPass(data, session, budgetSec, TNUV_RunAttachment);
}
