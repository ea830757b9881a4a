/*
 * Fetches one action type from an agent with a list command and builds an item for it that belongs
 * to no tree. The rows are read by column position, so the column list and TarnActionTypeFromRow
 * must change together. The loader gives null when the request fails, when the reading breaks off,
 * or when no row has the name asked for.
 */
#include "vzkmon/action_type_load.h"

#include "tsl/strings.h"
#include "vzkmon/alert_action_type.h"

const std::vector<CTarnColumnSpec>& TarnActionTypeColumns() {
  // Positions count from 0: ActionType is 0, Timeout is 9 and Minimized is 11, the numbers used on
  // the row below.
  static const std::vector<CTarnColumnSpec> columns = {
      {"ActionType", kTarnColumnText}, {"Interface", kTarnColumnLong}, {"CmdLine", kTarnColumnText},
      {"InPath", kTarnColumnText},     {"OutPath", kTarnColumnText},   {"InTempl", kTarnColumnText},
      {"OutTempl", kTarnColumnText},   {"IPC", kTarnColumnLong},       {"PipeName", kTarnColumnText},
      {"Timeout", kTarnColumnLong},    {"Multiple", kTarnColumnLong},  {"Minimized", kTarnColumnLong}};
  return columns;
}

std::unique_ptr<CTarnAlertActionType> TarnActionTypeFromRow(const CTarnRowView& v, HTSESS session, intptr_t tag,
                                                            int32_t timeoutMs, const std::string& aqorName,
                                                            const std::string& agentName) {
  // The tree, the parent and the bitmaps are left empty because the item only carries values. The
  // cast gives the null tree a definite pointer type.
  return std::make_unique<CTarnAlertActionType>(
      v.Text(0), 0, 0, kTarnAlertTypeMenu, session, tag, timeoutMs, static_cast<vzk::tctree::TcTree*>(nullptr),
      nullptr, aqorName, agentName, v.Long(1), v.Text(2), v.Text(3), v.Text(4), v.Text(5), v.Text(6), v.Long(7),
      v.Text(8), v.Long(9), v.Long(10), v.Long(11), -1);
}

std::unique_ptr<CTarnAlertActionType> TarnLoadActionType(const CTarnActionTypeQuery& q) {
  CTarnListRequest r;
  r.session = q.session;
  r.timeoutMs = q.timeoutMs;
  r.target = q.aqorName + "." + q.agentName;
  r.command = "list actiontype " + q.type;
  r.limit = 256;
  r.values = {{"The action type", q.type, CTarnValueKind::kName}};
  CTarnListRun run;
  if (!TarnRunList(r, CTarnTargetKind::kAgent, "Error listing action type!", &run, q.owner)) return nullptr;
  std::unique_ptr<CTarnAlertActionType> type;
  // The alerter lists its built-in types before the one asked for: the row of that name is
  // the type, wherever it stands.
  const CTarnReadOutcome read = TarnReadRows(run.result, TarnActionTypeColumns(), [&](const CTarnRowView& v) {
    // Case is ignored and the first match is kept. The rows after it are still read, so the
    // outcome tested below stands for the whole list.
    if (type == nullptr && TSL_strcmpi(v.Text(0).c_str(), q.type.c_str()) == 0)
      type = TarnActionTypeFromRow(v, q.session, q.sessionTag, q.timeoutMs, q.aqorName, q.agentName);
    return true;
  });
  // A type already found is dropped if the reading ended in another way than these two.
  if (read.end != CTarnReadEnd::kRead && read.end != CTarnReadEnd::kEmptyBlock) return nullptr;
  return type;
}
