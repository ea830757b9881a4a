// The ACTIVE (incidents) and ACTIONS (queued actions) lists that attached users receive.
#include <cstring>
#include <iterator>

#include "alerter/events.h"
#include "alerter_internal.h"
#include "list_rows.h"
#include "tsl/entity.h"
#include "tsl/status.h"

using namespace talerter;

namespace {

constexpr long L = TSL_TYPE_LONG, S = TSL_TYPE_STRING, T = TSL_TYPE_TIME_T;

constexpr ListColumn kIncidentColumns[] = {
    {"IncidentID", "ID", L, 4, 4},          {"EventObjectName", "Object Name", S, 128, 32},
    {"EventID", nullptr, S, 32, 16},        {"Text", nullptr, S, 128, 64},
    {"Keys", nullptr, S, 128, 32},          {"CloseAfterLastAction", "ClsFlg", L, 4, 6},
    {"RemoveSeconds", "RemoveSecs", L, 4, 6}, {"Status", nullptr, S, 16, 12},
    {"ResponseStatus", "RespStat", L, 4, 6}, {"RepeatCount", "Repeat", L, 4, 6},
    {"TFirst", "First Time", T, 4, 24},     {"TLast", "Last Time", T, 4, 24},
    {"ClosedBy", nullptr, S, 64, 16},       {"RespondedBy", nullptr, S, 64, 16},
    {"ActionCount", "Actions", L, 4, 7},    {"Blank", nullptr, S, 4, 5},
};

// The action row also carries the repeat count at 1328, behind RepeatSeconds; no column
// names it, so the offsets after it are set by hand.
constexpr ListColumn kActionColumns[] = {
    {"ActionID", "ActID", L, 4, 5},        {"Priority", "Pri", L, 4, 4},
    {"IncidentID", "IncID", L, 4, 5},      {"ActionType", "Type", S, 32, 16},
    {"Data", nullptr, S, 1024, 32},        {"Message", nullptr, S, 256, 64},
    {"RepeatSeconds", "Repeat", L, 4, 6},  {"RetrySeconds", "Retry", L, 4, 6},
    {"RetryCount", "RtyCnt", L, 4, 6},     {"TLast", "Last Time", T, 4, 24},
    {"TNext", "Next Time", T, 4, 24},      {"Attempts", nullptr, L, 4, 8},
    {"Completes", nullptr, L, 4, 9},       {"Retries", nullptr, L, 4, 9},
    {"Status", nullptr, S, 16, 12},        {"Blank", nullptr, S, 4, 4},
};
constexpr int32_t kActionRow = 1380;

std::string StateText(int32_t code) {
  char text[16] = {};
  TSL_ConvertStatusToText(code, text, sizeof text);
  return text;
}

}  // namespace

int TALERTER_MakeIncidentListDict(ALERTSTRUCT* alert, TDICT** dict, unsigned* size, int32_t* rowSize) {
  if (alert == nullptr) return -1;
  if (alert->incidentListDict == nullptr &&
      MakeListDict(kIncidentColumns, std::size(kIncidentColumns), &alert->incidentListDict,
                   &alert->incidentListDictSize, &alert->incidentListRowSize, Loc(690, 10)) != 0)
    return -1;
  if (dict != nullptr) *dict = alert->incidentListDict;
  if (size != nullptr) *size = alert->incidentListDictSize;
  if (rowSize != nullptr) *rowSize = alert->incidentListRowSize;
  return 0;
}

int TALERTER_MakeActionListDict(ALERTSTRUCT* alert, TDICT** dict, unsigned* size, int32_t* rowSize) {
  if (alert == nullptr) return -1;
  if (alert->actionListDict == nullptr) {
    if (MakeListDict(kActionColumns, std::size(kActionColumns), &alert->actionListDict, &alert->actionListDictSize,
                     nullptr, Loc(690, 20)) != 0)
      return -1;
    // Columns after RepeatSeconds lie 4 bytes further on.
    for (long i = 7; i < 16; ++i) {
      TDICTCOL* c = tsl::DictColumn(alert->actionListDict, i);
      tsl::Store32(c, 28, tsl::ColOffset(c) + 4);
    }
    alert->actionListRowSize = kActionRow;
  }
  if (dict != nullptr) *dict = alert->actionListDict;
  if (size != nullptr) *size = alert->actionListDictSize;
  if (rowSize != nullptr) *rowSize = alert->actionListRowSize;
  return 0;
}

int TALERTER_MakeIncidentListRows(ALERTSTRUCT* alert, int32_t listTime, unsigned char** result, long* length) {
  int32_t rowSize = 0;
  if (result == nullptr || TALERTER_MakeIncidentListDict(alert, nullptr, nullptr, &rowSize) != 0) return -1;
  long rows = 0;
  for (const TALERTER_INCIDENT& i : alert->incidents) rows += i.incidentId != 0 ? 1 : 0;
  unsigned bytes = 0;
  unsigned char* r = MakeListResult(listTime, rows, rowSize, &bytes, Loc(690, 30));
  if (r == nullptr) return -1;
  long n = 0;
  for (const TALERTER_INCIDENT& i : alert->incidents) {
    if (i.incidentId == 0) continue;
    unsigned char* row = ListRow(r, n++, rowSize);
    tsl::Store32(row, 0, i.incidentId);
    PutText(row, 4, 128, i.event.objectName);
    PutText(row, 132, 32, i.event.eventId);
    PutText(row, 164, 128, i.event.eventText);
    PutText(row, 292, 128, i.event.eventKeys);
    tsl::Store32(row, 420, i.closeAfterLastAction);
    tsl::Store32(row, 424, i.removeTime);
    PutText(row, 428, 16, StateText(i.status).c_str());
    tsl::Store32(row, 444, i.responseStatus);
    tsl::Store32(row, 448, i.repeatCount);
    tsl::Store32(row, 452, i.firstTime);
    tsl::Store32(row, 456, i.lastTime);
    PutText(row, 460, 64, i.closedBy);
    PutText(row, 524, 64, i.respondedBy);
    tsl::Store32(row, 588, i.queuedActions);
  }
  *result = r;
  if (length != nullptr) *length = static_cast<long>(bytes);
  return 0;
}

int TALERTER_MakeActionListRows(ALERTSTRUCT* alert, int32_t listTime, unsigned char** result, long* length) {
  if (result == nullptr || TALERTER_MakeActionListDict(alert, nullptr, nullptr, nullptr) != 0) return -1;
  const std::vector<TALERTER_ACTIONQ_ENTRY> queue = TALERTER_QueuedActions(alert);
  unsigned bytes = 0;
  unsigned char* r = MakeListResult(listTime, static_cast<long>(queue.size()), kActionRow, &bytes, Loc(690, 40));
  if (r == nullptr) return -1;
  long n = 0;
  for (const TALERTER_ACTIONQ_ENTRY& e : queue) {
    unsigned char* row = ListRow(r, n++, kActionRow);
    tsl::Store32(row, 0, e.actionId);
    tsl::Store32(row, 4, e.priority);
    tsl::Store32(row, 8, e.incidentId);
    PutText(row, 12, 32, e.actionType);
    // Hidden values stay scrambled: every attached console reads these rows.
    PutText(row, 44, 1024, e.listData);
    PutText(row, 1068, 256, e.messageText);
    tsl::Store32(row, 1324, e.repeatInterval);
    tsl::Store32(row, 1328, e.repeatCount);
    tsl::Store32(row, 1332, e.retryInterval);
    tsl::Store32(row, 1336, e.retryCount);
    tsl::Store32(row, 1340, e.timeLastRun);
    tsl::Store32(row, 1344, e.timeNextRun);
    tsl::Store32(row, 1348, e.attempts);
    tsl::Store32(row, 1352, e.completes);
    tsl::Store32(row, 1356, e.retries);
    PutText(row, 1360, 16, StateText(e.status).c_str());
  }
  *result = r;
  if (length != nullptr) *length = static_cast<long>(bytes);
  return 0;
}
