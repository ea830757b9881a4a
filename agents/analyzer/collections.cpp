// Collections of the analyzer: opening an entry's data object, the data-object
// notifications, the retry of entries that are not open, and RELEASE from an agent.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analyzer_internal.h"
#include "tanalyze/collections.h"
#include "tanalyze/colexpr.h"
#include "tanalyze/evaluation.h"
#include "tsl/clock.h"
#include "tsl/status.h"

namespace tanalyze {

namespace {

// Opens the data objects of collection entries and passes their results to the rules. A
// notification carries only a handle, so the callback searches the registered states for the entry
// that holds it. A result is counted and then evaluated slot by slot, while an error status or a
// release closes the data object but keeps the entry with its rules. TANALYZE_ProcessDispatchQueue
// later tries to reopen entries in use that have no data object.
constexpr long kResolveWaitMs = 5000;

// A static inside the function is built at first use, so a state can be registered without regard
// to the order in which globals are set up.
std::vector<TANALYZE*>& States() {
  static std::vector<TANALYZE*> states;
  return states;
}

std::string DataPath(const TANALYZE_COLLENTRY& e) { return e.entityPath + "." + e.collection; }

// "QOR.AGENT" of an entity path (QOR.TYPE.QOR.ENTITY), at most 31 characters.
std::string AgentOf(const std::string& path) {
  const size_t first = path.find('.');
  const size_t second = first == std::string::npos ? first : path.find('.', first + 1);
  // With fewer than two points, second is npos and the minimum is 31, so the path itself is taken,
  // cut at 31 characters.
  return path.substr(0, std::min<size_t>(second, 31));
}

// Interval 30 gives the option "refresh = 30"; -1 passes no options at all. Bad handles become
// null, so callers need only test for null. The caller must store the handle in the entry, as
// Owner finds the entry by it.
HTDATA Open(TANALYZE* a, const TANALYZE_COLLENTRY& e) {
  const std::string options = e.interval >= 0 ? "refresh = " + std::to_string(e.interval) : std::string();
  TDATA_TARGET target;
  target.callback = TANALYZE_DataCallback;
  HTDATA h = TDATA_Open(a->session, DataPath(e).c_str(), 0, options.empty() ? nullptr : options.c_str(), target,
                        TDATA_NOTIFY_CALLBACK);
  return TIPC_IsBadPointer(h) ? nullptr : h;
}

bool Owner(HTDATA h, TANALYZE** a, TANALYZE_COLLENTRY** e) {
  // Entries that are not open hold a null handle, so a null one would match the first of them.
  if (h == nullptr) return false;
  for (TANALYZE* s : States()) {
    for (TANALYZE_COLLENTRY& c : s->collections.entries) {
      if (c.inUse != 0 && c.data == h) {
        *a = s;
        *e = &c;
        return true;
      }
    }
  }
  return false;
}

// Unlike ReleaseEntry this keeps the entry, its slots and their raised states, so the rules carry
// on after a reopen.
void Close(TANALYZE_COLLENTRY& e) {
  if (e.data != nullptr) TDATA_Close(e.data);
  e.data = nullptr;
  e.retryNeeded = 1;
}

}  // namespace

void RegisterState(TANALYZE* a) { States().push_back(a); }
// After this, notifications for the state's data objects find no owner and are dropped.
void UnregisterState(TANALYZE* a) { std::erase(States(), a); }

}  // namespace tanalyze

using namespace tanalyze;

int TANALYZE_StartCollection(TANALYZE* a, TANALYZE_COLLENTRY* e) {
  if (a == nullptr || e == nullptr) return -1;
  Note(a, 2, 11050010, 0, "Starting collection for %s.%s - %ld", e->entityPath, e->collection,
       static_cast<long>(e->interval));
  const size_t point = e->entityPath.find('.');
  if (point == std::string::npos) return -1;
  // The server is the part before the first point: "QOR" for "QOR.TYPE.QOR.ENTITY". Resolving it
  // is only a test that it can be reached; the open goes by the path.
  const std::string server = e->entityPath.substr(0, point);
  TMSG_TRIPLE address{};
  if (TSESS_ResolveObject(a->session, server.c_str(), &address, kResolveWaitMs) != 0) {
    TSL_PushStatus(11050020, -1, 0, "Unable to ResolveObject <%s>. Collection %s.%s will be skipped!", server,
                   e->entityPath, e->collection);
    TSL_PrintStatusToLog(a->log, 1, 1);
    return -1;
  }
  e->data = Open(a, *e);
  // A failed open still ends in 0: the entry stays in the table with null data, and that is what
  // the retry looks for.
  if (e->data == nullptr) {
    const std::string path = DataPath(*e);
    std::printf("TDATA Open failed for %s\n", path.c_str());
    std::printf("Open for %s will be placed in retry queue.\n", path.c_str());
    std::fflush(stdout);
    TSL_PushStatus(11050030, -1, 0, "TDATA Open failed for %s", path);
    TSL_PushStatus(11050030, -1, 0, "Open for %s will be placed in retry queue.", path);
    TSL_PrintStatusToLog(a->log, 1, 1);
  }
  return 0;
}

namespace {
// Whether the evaluation that just failed could not find the row of a key.column: its
// report is among the newest entries of the status stack.
bool RowWasMissing() {
  // Must run straight after the failed evaluation, before other calls push to the status stack or
  // clear it. Only the 25 characters of the fixed beginning are compared, so the rest of the
  // message may vary.
  const std::vector<TSL_STATUS> st = tsl::StatusEntries();
  for (size_t i = 0; i < st.size() && i < 3; ++i)
    if (st[i].location == 8075020 && std::strncmp(st[i].text, "Could not find Row.Column", 25) == 0) return true;
  return false;
}
}  // namespace

int TANALYZE_EvaluateEntry(TANALYZE* a, TANALYZE_COLLENTRY* e) {
  if (a == nullptr || e == nullptr || e->data == nullptr) return 0;
  const std::string entity = EntityName(e->entityPath);
  PassRows rows;
  rows.data = e->data;
  std::vector<int32_t> values;
  int rc = 0;
  for (TANALYZE_RULESLOT& slot : e->slots) {
    // resultCount already includes the current result: with a skipCount of 2, results 1 and 2 are
    // passed over and the third is the first evaluated.
    if (slot.inUse == 0 || slot.condition.skipCount >= e->resultCount) continue;
    const bool multi = slot.rowMode == TRULESPEC_MULTIROW;
    const long n = TCOLEXPR_evaluateEx(e->data, 0, slot.where.c_str(), values, multi ? 1 : 0);
    if (n <= 0) {
      if (!multi && RowWasMissing()) EvaluateMissingRow(a, rows, slot, entity);
      continue;
    }
    // A slot that fails leaves the others to be evaluated.
    if (EvaluateSlot(a, rows, slot, values.data(), multi ? n : 1, entity) < 0) rc = -1;
  }
  return rc;
}

void TANALYZE_DataCallback(HTDATA data, long code) {
  TANALYZE* a = nullptr;
  TANALYZE_COLLENTRY* e = nullptr;
  if (!Owner(data, &a, &e)) return;
  switch (code) {
    case TDATA_EVENT_DICTIONARY:
      TDATA_GetAgentAddress(data, e->agentAddress);
      e->failureCount = 0;
      break;
    case TDATA_EVENT_DATA:
      // Counted before the evaluation, which compares skipCount with this number.
      ++e->resultCount;
      TANALYZE_EvaluateEntry(a, e);
      break;
    case TDATA_EVENT_STATUS: {
      TSL_STATUS top{};
      if (TSL_GetStatusCount() > 0 && TSL_GetLastStatus(&top) == 0 && top.rc < 0) {
        Close(*e);
        // Only the first failure since the last dictionary event leaves a message; for later ones
        // the stack is just cleared.
        if (++e->failureCount == 1) {
          TSL_PushStatus(11100030, -1, 0, "Will retry %s.%s every %ld secs", e->entityPath, e->collection,
                         static_cast<long>(a->retryInterval));
        } else {
          TSL_ResetStatus(0);
        }
      } else {
        TSL_ResetStatus(0);
      }
      break;
    }
    case TDATA_EVENT_RELEASED:
      Close(*e);
      break;
    default:
      break;
  }
}

int TANALYZE_ProcessDispatchQueue(TANALYZE* a, long) {
  if (a == nullptr) return 0;
  const int64_t now = TSL_ClockNow();
  // The first call only sets the time, so the first retry comes one interval later. At interval
  // 120 and clock 1000 the time is 1120, and a pass at 1121 is the first to try.
  if (a->nextRetryTime == 0) a->nextRetryTime = now + a->retryInterval;
  if (a->nextRetryTime >= now) return 0;
  for (TANALYZE_COLLENTRY& e : a->collections.entries) {
    if (e.inUse == 0 || e.data != nullptr) continue;
    e.data = Open(a, e);
    if (e.data != nullptr) {
      e.retryNeeded = 0;
    } else if (++e.failureCount == 1) {
      // Only the first failure of a series is worth a line; the open's reasons go with it.
      TSL_PushStatus(11100030, -1, 0, "Will retry %s every %ld secs", DataPath(e), static_cast<long>(a->retryInterval));
    } else {
      TSL_ResetStatus(0);
    }
  }
  // The clock is read again because the opens may take time; the full interval runs from the end
  // of the pass.
  a->nextRetryTime = TSL_ClockNow() + a->retryInterval;
  return 0;
}

int TANALYZE_ReleaseAgent(TANALYZE* a, const TMSG_TRIPLE* sender) {
  if (a == nullptr || sender == nullptr) return 0;
  for (TANALYZE_COLLENTRY& e : a->collections.entries) {
    if (e.inUse == 0 || e.agentAddress[0] != sender->w[0]) continue;
    // A zero second word in the sender matches every entry with the same first word. The entry's
    // address comes from its last dictionary event and stays after a close, so closed entries
    // match too.
    if (sender->w[1] != 0 && e.agentAddress[1] != sender->w[1]) continue;
    e.retryNeeded = 1;
    // The agent goes from the table first: it let its users go, so it is not asked to.
    TDATA_RemoveAgent(a->session, AgentOf(e.entityPath).c_str());
    if (e.data != nullptr) {
      TDATA_SetReleased(e.data);
      TDATA_Close(e.data);
      e.data = nullptr;
    }
  }
  return 0;
}
