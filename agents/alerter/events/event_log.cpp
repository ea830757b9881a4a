// The event log: one row per received event in the event-log store.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alerter/admin.h"
#include "alerter/events.h"
#include "alerter_internal.h"
#include "tsl/clock.h"
#include "tsl/log.h"
#include "tsl/status.h"

using talerter::Loc;

namespace {

// Lays one event out as a fixed-width row and either stores it at once or keeps it in a batch on
// the ALERTSTRUCT. While deferring is on, TALERTER_WriteEventLog fills a batch record instead of
// eventLogRecord, and TALERTER_DeferAnswer keeps the sender's address for the reply.
// TALERTER_FlushEventLog then stores the kept rows in one call, delivers them and answers, in that
// order. Batch records outlive a flush, so used, not the size of records, tells how many rows
// wait.
void Put(unsigned char* row, size_t offset, size_t width, const char* text) {
  std::memcpy(row + offset, text, strnlen(text, width - 1));
}

}  // namespace

// Rows kept for the next flush (records of the event log's one-row layout, reused from
// flush to flush) and the answers that wait for them.
struct TALERTER_EVENTLOGBATCH {
  struct Answer {
    TMSG_CMDID cmdId{};
    TMSG_TRIPLE to{};
  };
  bool deferring = false;
  std::vector<TRESULT*> records;
  // Runs parallel to records: times[i] is the time put into records[i], needed again when that row
  // is delivered at the flush.
  std::vector<int32_t> times;
  size_t used = 0;
  std::vector<Answer> answers;

  TALERTER_EVENTLOGBATCH() = default;
  // The batch destroys its raw record pointers, so a copy would destroy them a second time.
  TALERTER_EVENTLOGBATCH(const TALERTER_EVENTLOGBATCH&) = delete;
  TALERTER_EVENTLOGBATCH& operator=(const TALERTER_EVENTLOGBATCH&) = delete;
  ~TALERTER_EVENTLOGBATCH() {
    for (TRESULT* r : records) TRESULT_destroy(r);
  }
};

namespace {

TALERTER_EVENTLOGBATCH& Batch(ALERTSTRUCT* alert) {
  if (!alert->eventLogBatch) alert->eventLogBatch = std::make_shared<TALERTER_EVENTLOGBATCH>();
  return *alert->eventLogBatch;
}

// The event's row into record, a result of the event log's one-row layout.
void FillRow(TRESULT* record, const TALERTER_EVENT* event, int32_t now) {
  TDATABLOCK* block = TRESULT_getBlockBySlot(record, 0);
  tsl::SetBlockHeader(block, 0, 1, TALERTER_EVENTLOG_ROW, now, 0);
  tsl::Store32(record, 4, now);
  unsigned char* row = tsl::BlockRows(block);
  // Put copies no terminator, and a reused record still holds an earlier event: the zeroed row
  // ends the texts and removes the old ones.
  std::memset(row, 0, TALERTER_EVENTLOG_ROW);
  char text[40];
  tsl::Store32(row, 0, now);
  std::snprintf(text, sizeof text, "%ld.%ld.%ld", static_cast<long>(event->sender.w[0]),
                static_cast<long>(event->sender.w[1]), static_cast<long>(event->sender.w[2]));
  // Offsets follow from the widths: 4 + 32 = 36, 36 + 16 = 52, 52 + 64 = 116, and the last text
  // ends at 412 + 128 = 540. A changed width moves all fields behind it. A text keeps at most its
  // width less one byte.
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
}

}  // namespace

int TALERTER_WriteEventLog(ALERTSTRUCT* alert, const TALERTER_EVENT* event) {
  if (alert == nullptr || event == nullptr) return -1;
  if (alert->eventLogDict == nullptr || alert->eventLogRecord == nullptr || alert->eventLog == nullptr) return 0;
  const int32_t now = static_cast<int32_t>(TSL_ClockNow());
  if (alert->eventLogBatch && alert->eventLogBatch->deferring) {
    TALERTER_EVENTLOGBATCH& b = *alert->eventLogBatch;
    // After a flush of 3 rows used is 0 and records holds 3, so the next three rows reuse them and
    // only a fourth allocates.
    if (b.used == b.records.size()) {
      TRESULT* r = TRESULT_createWithBlocks(1, TALERTER_EVENTLOG_ROW, 0);
      if (r == nullptr) {
        TSL_PushStatus(Loc(370, 10), -1, 0, "Error, writing to event log");
        return -1;
      }
      b.records.push_back(r);
      b.times.push_back(0);
    }
    FillRow(b.records[b.used], event, now);
    b.times[b.used] = now;
    ++b.used;
    // Success here means kept; a failed store shows only in the flush.
    return 0;
  }
  FillRow(alert->eventLogRecord, event, now);
  if (TSTORE_WriteResult(alert->eventLog, alert->eventLogRecord) != 0) {
    TSL_PushStatus(Loc(370, 10), -1, 0, "Error, writing to event log");
    return -1;
  }
  // A console that cannot be reached does not fail the event: its failure is logged.
  if (TALERTER_DeliverEventLogRow(alert, now) != 0) TSL_PrintStatusToLog(alert->log, 2, 1);
  return 0;
}

void TALERTER_DeferEventLog(ALERTSTRUCT* alert, bool on) {
  // Switching off does not flush: rows already kept wait for TALERTER_FlushEventLog.
  if (alert != nullptr) Batch(alert).deferring = on;
}

int TALERTER_DeferAnswer(ALERTSTRUCT* alert, const TALERTER_EVENT* event) {
  // Any waiting row holds the answer back, whichever event wrote it.
  if (alert == nullptr || event == nullptr || !alert->eventLogBatch || alert->eventLogBatch->used == 0) return 0;
  alert->eventLogBatch->answers.push_back({event->cmdId, event->sender});
  return 1;
}

long TALERTER_EventLogRowsWaiting(const ALERTSTRUCT* alert) {
  return alert != nullptr && alert->eventLogBatch ? static_cast<long>(alert->eventLogBatch->used) : 0;
}

int TALERTER_FlushEventLog(ALERTSTRUCT* alert) {
  if (alert == nullptr || !alert->eventLogBatch) return 0;
  TALERTER_EVENTLOGBATCH& b = *alert->eventLogBatch;
  if (b.used == 0 && b.answers.empty()) return 0;
  const size_t used = b.used;
  std::vector<TALERTER_EVENTLOGBATCH::Answer> answers;
  answers.swap(b.answers);
  // The batch is emptied before the store is tried, so rows that fail are not tried again; their
  // senders get the status stack.
  b.used = 0;
  bool stored = true;
  if (used > 0 && alert->eventLog != nullptr &&
      TSTORE_WriteResults(alert->eventLog, b.records.data(), static_cast<long>(used)) != 0) {
    TSL_PushStatus(Loc(370, 10), -1, 0, "Error, writing to event log");
    stored = false;
  }
  const bool attached = std::any_of(alert->attachments.begin(), alert->attachments.end(),
                                    [](const TALERTER_ATTACHMENT& a) { return a.handle != 0 && a.attached != 0; });
  if (stored && alert->eventLogRecord != nullptr && attached) {
    // The users attached to EVENTS get each row as it was stored.
    const size_t size = alert->eventLogRecordSize;
    for (size_t i = 0; i < used; ++i) {
      // The copy is as long as eventLogRecord, so a record of another size is skipped.
      if (TRESULT_getSize(b.records[i]) != size) continue;
      std::memcpy(alert->eventLogRecord, b.records[i], size);
      if (TALERTER_DeliverEventLogRow(alert, b.times[i]) != 0) TSL_PrintStatusToLog(alert->log, 2, 1);
    }
  }
  if (alert->session == nullptr) return stored ? 0 : -1;
  TSL_STATUS ok{};
  TSL_FillStatus(&ok, Loc(30, 10), 0, 0, "OK");
  for (const TALERTER_EVENTLOGBATCH::Answer& a : answers) {
    if (stored) {
      TSESS_SendStatusTo(alert->session, &a.cmdId, &a.to, &ok, nullptr);
    } else {
      TMSG_CMDID id = a.cmdId;
      TSESS_SendStatusStackTo(alert->session, 1, &a.to, nullptr, &id, 0);
    }
  }
  // Logged after the loop, since the answers above carry the same status stack.
  if (!stored) TSL_PrintStatusToLog(alert->log, 7, 1);
  return stored ? 0 : -1;
}
