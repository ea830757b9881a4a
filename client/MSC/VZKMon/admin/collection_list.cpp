#include "vzkmon/collection_list.h"

#include <QComboBox>
#include <algorithm>

#include "vzkmon/admin_exchange.h"
#include "vzkmon/entity.h"

namespace {

constexpr size_t kBuffer = 256;

bool HasCollectionAgent(const std::string& upper) {
  for (const char* t : {"ORACLE", "SYBASE", "MSSQLSERVER", "VUV", "NUV"})
    if (upper == t) return true;
  return false;
}

}  // namespace

int CTarnCCollectionList::LoadForType(HTSESS session, intptr_t sessionTag, int32_t timeoutMs,
                                      const std::string& entityType, const std::string& qorName,
                                      const std::string& attributeFilter) {
  userData_ = 0;
  session_ = session;
  sessionTag_ = sessionTag;
  timeoutMs_ = timeoutMs;
  entityType_ = CTarnUpper(entityType);
  agentName_ = entityType_;
  qorName_ = CTarnUpper(qorName);
  attributeFilter_ = attributeFilter;
  ids_.clear();
  if (!HasCollectionAgent(entityType_)) return 0;
  std::string command = "list collections;type=" + entityType_;
  if (!attributeFilter_.empty()) command += ";Attr=" + attributeFilter_;
  // The agent takes the options as one word, the filter as the rest of it.
  return Load(command, "The attribute filter", attributeFilter_, false);
}

int CTarnCCollectionList::LoadForEntity(HTSESS session, intptr_t sessionTag, int32_t timeoutMs,
                                        const std::string& entityType, const std::string& entityFirstName,
                                        const std::string& qorName, const std::string& entityName) {
  userData_ = 0;
  session_ = session;
  sessionTag_ = sessionTag;
  timeoutMs_ = timeoutMs;
  entityType_ = CTarnUpper(entityType);
  agentName_ = entityType_;
  entityFirstName_ = CTarnUpper(entityFirstName);
  qorName_ = CTarnUpper(qorName);
  entityName_ = CTarnUpper(entityName);
  ids_.clear();
  if (!HasCollectionAgent(entityType_)) return 0;
  return Load("list collections;entity=" + qorName_ + "." + entityName_, "The entity name", entityName_, true);
}

int CTarnCCollectionList::Load(const std::string& command, const std::string& valueField, const std::string& value,
                               bool isName) {
  ids_.clear();
  const std::string& t = entityType_;
  const std::string a = qorName_ + "." + agentName_;
  CTarnListRequest q;
  q.session = session_;
  q.timeoutMs = timeoutMs_;
  q.target = a;
  q.command = command;
  q.limit = kBuffer;
  q.values.push_back({"The server name", qorName_, CTarnValueKind::kName});
  if (isName) q.values.push_back({valueField, value, CTarnValueKind::kName});
  // The filter goes in as the rest of one word: a blank or a control character would end it.
  const bool control = std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
  if (!isName && (control || value.find(' ') != std::string::npos)) {
    TarnShowFailure(owner_, valueField + " is not valid: it may not hold a blank or a control character.");
    return 0;
  }
  CTarnListRun run = TarnRunListQuiet(q);
  const std::string head = "Collections for " + t + " are unavailable";
  const std::string verify = ".\nVerify that agent " + a + " is installed and running.";
  const bool timedOut = (run.end == CTarnListEnd::kResolveNoReply || run.end == CTarnListEnd::kListFailed) &&
                        run.value == -2;
  switch (run.end) {
    case CTarnListEnd::kListed: break;
    case CTarnListEnd::kRefused: TarnShowFailure(owner_, run.refusal); return 0;
    case CTarnListEnd::kResolveNotSent:
      TarnShowFailure(owner_, head + ", due to error sending 'Resolve Agent' message from server for " + t + verify);
      return 0;
    case CTarnListEnd::kResolveNoReply:
      TarnShowFailure(owner_, timedOut ? head + ". " + kTarnConsoleString96
                                       : head + ", due to error retrieving 'Resolve Agent' message from server for " +
                                             t + verify);
      return 0;
    case CTarnListEnd::kNotResolved:
      TarnShowFailure(owner_, head + ", due to error resolving agent " + t + verify);
      return 0;
    case CTarnListEnd::kListFailed: {
      std::string text = timedOut ? head + ". " + kTarnConsoleString96
                                  : head + ", due to error listing collections" + verify +
                                        "\nIf the agent is running, the software should be upgraded to version 2.3 or "
                                        "later.";
      if (!timedOut && !run.statusText.empty()) text += "\n" + run.statusText;
      TarnShowFailure(owner_, text);
      return 0;
    }
  }
  const CTarnReadOutcome read = TarnReadRows(run.result, {{"CollectionID", kTarnColumnText}}, [&](const CTarnRowView& row) {
    ids_.push_back(row.Text(0));
    return true;
  });
  return read.end == CTarnReadEnd::kRead ? 1 : 0;
}

int CTarnCCollectionList::FillComboBox(QComboBox* box) const {
  if (box == nullptr) return 0;
  box->clear();
  if (ids_.empty()) return 0;
  for (const std::string& id : ids_) box->addItem(QString::fromStdString(id));
  return static_cast<int>(ids_.size());
}
