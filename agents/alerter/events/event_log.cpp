// The event log: one row per received event in the event-log store.
#include <cstdio>
#include <cstring>
#include <string>

#include "alerter/admin.h"
#include "alerter/events.h"
#include "alerter_internal.h"
#include "tsl/clock.h"
#include "tsl/log.h"
#include "tsl/status.h"

using talerter::Loc;

namespace {

void Put(unsigned char* row, size_t offset, size_t width, const char* text) {
  std::memcpy(row + offset, text, strnlen(text, width - 1));
}

}  // namespace

int TALERTER_WriteEventLog(ALERTSTRUCT* alert, const TALERTER_EVENT* event) {
  if (alert == nullptr || event == nullptr) return -1;
  if (alert->eventLogDict == nullptr || alert->eventLogRecord == nullptr || alert->eventLog == nullptr) return 0;
  const int32_t now = static_cast<int32_t>(TSL_ClockNow());
  TDATABLOCK* block = TRESULT_getBlockBySlot(alert->eventLogRecord, 0);
  tsl::SetBlockHeader(block, 0, 1, TALERTER_EVENTLOG_ROW, now, 0);
  tsl::Store32(alert->eventLogRecord, 4, now);
  unsigned char* row = tsl::BlockRows(block);
  std::memset(row, 0, TALERTER_EVENTLOG_ROW);
  char text[40];
  tsl::Store32(row, 0, now);
  std::snprintf(text, sizeof text, "%ld.%ld.%ld", static_cast<long>(event->sender.w[0]),
                static_cast<long>(event->sender.w[1]), static_cast<long>(event->sender.w[2]));
  Put(row, 4, 32, text);
  std::snprintf(text, sizeof text, "%ld.%ld", static_cast<long>(event->cmdId.session),
                static_cast<long>(event->cmdId.sequence));
  Put(row, 36, 16, text);
  Put(row, 52, 64, event->forwardedBy);
  tsl::Store32(row, 116, event->notifyType);
  tsl::Store32(row, 120, event->notifyTime);
  Put(row, 124, 128, event->objectName);
  Put(row, 252, 32, event->eventId);
  Put(row, 284, 128, event->eventKeys);
  Put(row, 412, 128, event->eventText);
  if (TSTORE_WriteResult(alert->eventLog, alert->eventLogRecord) != 0) {
    TSL_PushStatus(Loc(370, 10), -1, 0, "Error, writing to event log");
    return -1;
  }
  // A console that cannot be reached does not fail the event: its failure is logged.
  if (TALERTER_DeliverEventLogRow(alert, now) != 0) TSL_PrintStatusToLog(alert->log, 2, 1);
  return 0;
}
