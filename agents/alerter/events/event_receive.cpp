// Events as they arrive: the record of a 340 message, the forwarders' chain, and the
// processing of one event up to its queued actions.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <string>

#include "alerter/events.h"
#include "alerter_internal.h"
#include "tsl/clock.h"
#include "tsl/status.h"
#include "tsl/strings.h"

using talerter::Loc;

namespace {

// Turns an event message into a record and takes it through handler choice, event log, incident
// and action queue. TALERTER_MakeEvent allocates the record, which is given back with
// TALERTER_FreeEvent. TALERTER_ProcessEvent queues actions but runs none of them, and it passes
// the incident on by id once actions are queued. Texts are taken from the message by CopyText,
// which zero-fills the field first and copies only from inside the data.
template <size_t N>
void CopyText(char (&field)[N], const unsigned char* data, int32_t length, int32_t offset) {
  std::memset(field, 0, N);
  // Offsets count from the start of the data, whose first 32 bytes are the eight integers read
  // below; a smaller offset, 0 included, leaves the field empty.
  if (offset < 32 || offset >= length) return;
  const char* text = reinterpret_cast<const char*>(data + offset);
  // The read stops at the message end and at N - 1, so the text needs no terminator: with length
  // 40 and offset 36 at most 4 bytes are read.
  const size_t n = strnlen(text, std::min(static_cast<size_t>(length - offset), N - 1));
  std::memcpy(field, text, n);
}

}  // namespace

TALERTER_EVENT* TALERTER_MakeEvent(TIPC_MSG* msg) {
  TMSG* m = msg != nullptr ? TSESS_GetMessageHeader(msg) : nullptr;
  TMSG_HEADER h{};
  if (m == nullptr || TMSG_ReadHeader(m, &h) != 0 || h.type != TMSG_TYPE_EVENT) {
    TSL_PushStatus(Loc(190, 10), -1, 0, "Message passed is not an event message");
    return nullptr;
  }
  auto* e = static_cast<TALERTER_EVENT*>(std::calloc(1, sizeof(TALERTER_EVENT)));
  if (e == nullptr) {
    TSL_PushStatus(Loc(190, 20), -1, 0, "Error allocating memory for event structure");
    return nullptr;
  }
  e->sender = h.sender;
  e->cmdId = h.cmdId;
  const unsigned char* d = TSESS_GetMessageData(msg);
  const int32_t length = d != nullptr ? h.dataLength : 0;
  // Shorter data still yields an event, with sender and cmdId set and the rest zero.
  if (length >= 32) {
    e->notifyType = tsl::Load32(d, 0);
    e->notifyTime = tsl::Load32(d, 4);
    e->replyFlag = tsl::Load32(d, 8);
    CopyText(e->forwardedBy, d, length, tsl::Load32(d, 12));
    CopyText(e->objectName, d, length, tsl::Load32(d, 16));
    CopyText(e->eventId, d, length, tsl::Load32(d, 20));
    CopyText(e->eventKeys, d, length, tsl::Load32(d, 24));
    CopyText(e->eventText, d, length, tsl::Load32(d, 28));
  }
  return e;
}

void TALERTER_FreeEvent(TALERTER_EVENT* event) { std::free(event); }

bool TALERTER_ChainNamesQor(const char* forwardedBy, const char* qorName) {
  if (forwardedBy == nullptr) return false;
  const std::string chain = forwardedBy;
  size_t start = 0;
  // The "=" lets a trailing comma yield one last, empty link: in "A.B," the second link starts at
  // 4, the size, and gives true. An empty text gives true the same way, while NULL gives false.
  while (start <= chain.size()) {
    size_t end = chain.find(',', start);
    if (end == std::string::npos) end = chain.size();
    const std::string link = chain.substr(start, end - start);
    const std::string qor = link.substr(0, link.find('.'));
    if (qor.empty() || (qorName != nullptr && TSL_strcmpi(qor.c_str(), qorName) == 0)) return true;
    start = end + 1;
  }
  return false;
}

int TALERTER_ProcessEvent(ALERTSTRUCT* alert, TALERTER_EVENT* event) {
  if (alert == nullptr || event == nullptr) {
    TSL_PushStatus(Loc(170, 1), -1, 0, "Invalid arguments to process an event");
    return -1;
  }
  TALERTER_EVENTHANDLER handler{};
  std::vector<TALERTER_EVENTACTION> actions;
  const int found = TALERTER_FindEventHandler(alert, event, &handler, &actions);
  if (found == -3) {
    // Said once per name, so that a rule that fires on every pass does not fill the log.
    static std::set<std::string> told;
    std::string object = event->objectName;
    // Names with more than one dot lose their last part: "A.B.C" is told as "A.B", and "A.B"
    // stays.
    if (std::count(object.begin(), object.end(), '.') > 1) object.erase(object.rfind('.'));
    const std::string name = object + "." + event->eventId;
    if (told.size() > 4096) told.clear();
    if (told.insert(name).second)
      TSL_LogWrite(alert->log, 1, "Unhandled event %s of %s: no event handler matches %s (only written to the event log)",
                   std::string(event->eventId), std::string(event->objectName), name);
    return TALERTER_WriteEventLog(alert, event) == 0 ? 0 : -1;
  }
  if (found != 0) {
    TSL_PushStatus(Loc(170, 10), -1, 0, "Error retrieving action list for object %s, event %s",
                   std::string(event->objectName), std::string(event->eventId));
    return -1;
  }
  int result = 0;
  // A failed log row makes the result -1 but does not keep the incident from opening.
  if (handler.createEventLog != 0 && TALERTER_WriteEventLog(alert, event) != 0) result = -1;
  if (handler.createIncident == 0) return result;
  TALERTER_INCIDENT* incident = nullptr;
  if (TALERTER_AddIncident(alert, event, &handler, &incident) < 0 || incident == nullptr) {
    TSL_PushStatus(Loc(170, 20), -1, 0, "Error adding incident for %s, event %s", std::string(event->objectName),
                   std::string(event->eventId));
    return -1;
  }
  int counted = 0;
  if (!actions.empty()) {
    // Conditions are judged at the event's own time, not the time of processing: for 14:30 local
    // time the minute is 14 * 60 + 30 = 870.
    const std::time_t when = event->notifyTime;
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) {
      TSL_PushStatus(Loc(170, 25), -1, 0, "Could not add actions to action queue; localtime() == 0; msg=%s",
                     std::string(std::strerror(errno)));
      return -1;
    }
    const TALERTER_CONDSTATE state{event->notifyType, local.tm_wday, local.tm_hour * 60 + local.tm_min, alert};
    // The incident is a pointer into a vector that can be resized, so the id is kept and the
    // pointer fetched again after the loop.
    const int32_t incidentId = incident->incidentId;
    for (const TALERTER_EVENTACTION& a : actions) {
      const int q = TALERTER_QueueAction(alert, incidentId, &a, &state);
      if (q < 0) {
        TSL_PushStatus(Loc(170, 30), -1, 0, "Error adding Inc#%ld, action %s to the action queue",
                       static_cast<long>(incidentId), std::string(a.sequence));
        result = -1;
        break;
      }
      if (q == 0) ++counted;
    }
    incident = TALERTER_FindIncident(alert, incidentId);
  }
  // With nothing counted there is no new action whose end could bring the close, so it happens
  // here. The status test spares an incident that a reset has already closed.
  if (counted == 0 && incident != nullptr && incident->closeAfterLastAction != 0 && incident->status != TALERTER_CLOSED)
    CloseIncident(alert, incident, "SYSTEM", 0, 1);
  return result;
}
