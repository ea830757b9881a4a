#include "vzkmon/entity_analyzer_rule.h"

#include <algorithm>
#include <vector>

#include "vzkmon/admin_exchange.h"
#include "vzkmon/entity.h"

VZK_IMPLEMENT_SERIAL(CTarnEntityAnalyzerRule, Object, 0)

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The analyzer keeps a plain name as it stands; a number it reads as one (and would rewrite
// "007" or "1.50"), so only digits without a leading zero go bare.
bool IsPlain(const std::string& v) {
  if (v.empty()) return false;
  if (IsLetter(v[0]))
    return std::all_of(v.begin(), v.end(), [](char c) { return IsLetter(c) || IsDigit(c) || c == '-' || c == '.'; });
  if (v.size() > 1 && v[0] == '0') return false;
  return std::all_of(v.begin(), v.end(), IsDigit);
}

// Why a value cannot go into braces ("" when it can).
std::string BraceRefusal(const std::string& parm, const std::string& v) {
  const std::string bad = "The value of " + parm + " is not valid: ";
  size_t quotes = 0;
  for (const unsigned char c : v) {
    if (c < 0x20 || c == 0x7F) return bad + "it holds a control character.";
    if (c == '{' || c == '}') return bad + "it may not hold a brace.";
    if (c == '\\') return bad + "it may not hold a backslash.";
    quotes += c == '"';
  }
  if (quotes % 2 != 0) return bad + "its double quotes do not pair.";
  return {};
}

}  // namespace

CTarnEntityAnalyzerRule::CTarnEntityAnalyzerRule() = default;

CTarnEntityAnalyzerRule::CTarnEntityAnalyzerRule(
    const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
    intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
    const std::string& aqorName, const std::string& agentName, const std::string& serverName,
    const std::string& entityName, const std::string& description, const std::string& hasParms, int32_t applied,
    int32_t status, int32_t stdRule, int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, treeWindow, parent, 0,
                     bitmapIndex) {
  SetAQorName(aqorName);
  SetAgentName(agentName);
  SetServerName(serverName);
  SetEntityName(entityName);
  SetDescription(description);
  SetHasParms(hasParms);
  SetApplied(applied);
  SetStatus(status);
  SetStdRule(stdRule);
}

CTarnEntityAnalyzerRule::CTarnEntityAnalyzerRule(
    const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
    intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent, const std::string& aqorName,
    const std::string& agentName, const std::string& serverName, const std::string& entityName,
    const std::string& description, const std::string& hasParms, int32_t applied, int32_t status, int32_t stdRule,
    int32_t bitmapIndex)
    : CTarnCTreeItem(name, bitmapIdA, bitmapIdB, menuId, session, sessionTag, timeout, tree, parent, 0,
                     bitmapIndex) {
  SetAQorName(aqorName);
  SetAgentName(agentName);
  SetServerName(serverName);
  SetEntityName(entityName);
  SetDescription(description);
  SetHasParms(hasParms);
  SetApplied(applied);
  SetStatus(status);
  SetStdRule(stdRule);
}

CTarnEntityAnalyzerRule::~CTarnEntityAnalyzerRule() = default;

int CTarnEntityAnalyzerRule::OnCommand(uint32_t commandId) {
  return commandId == kTarnCmdInsert || commandId == kTarnCmdDelete || commandId == kTarnCmdEditProperties ? 1 : 0;
}

int CTarnEntityAnalyzerRule::SetAQorName(const std::string& v) {
  aqorName_ = CTarnUpper(v);
  return 1;
}
int CTarnEntityAnalyzerRule::SetAgentName(const std::string& v) {
  agentName_ = CTarnUpper(v);
  return 1;
}
int CTarnEntityAnalyzerRule::SetServerName(const std::string& v) {
  serverName_ = CTarnUpper(v);
  return 1;
}
int CTarnEntityAnalyzerRule::SetEntityName(const std::string& v) {
  entityName_ = CTarnUpper(v);
  return 1;
}
int CTarnEntityAnalyzerRule::SetDescription(const std::string& v) {
  description_ = v;
  return 1;
}
int CTarnEntityAnalyzerRule::SetHasParms(const std::string& v) {
  hasParms_ = CTarnUpper(v);
  return 1;
}
int CTarnEntityAnalyzerRule::SetApplied(int32_t v) {
  applied_ = v;
  return 1;
}
int CTarnEntityAnalyzerRule::SetStatus(int32_t v) {
  status_ = v;
  return 1;
}
int CTarnEntityAnalyzerRule::SetStdRule(int32_t v) {
  stdRule_ = v;
  return 1;
}
int CTarnEntityAnalyzerRule::SetParmList(std::unique_ptr<CTarnEntityAnalyzerRuleParmList> list) {
  parmList_ = std::move(list);
  return 1;
}
int CTarnEntityAnalyzerRule::SetModified(int32_t v) {
  modified_ = v;
  return 1;
}

std::string CTarnEntityAnalyzerRule::DeclaredValue(const std::string& value) {
  return IsPlain(value) ? value : "{" + value + "}";
}

std::string CTarnEntityAnalyzerRule::ApplyText() const {
  std::string t = "apply rule " + GetName() + " to " + serverName_ + "." + entityName_;
  if (parmList_ != nullptr && !parmList_->IsEmpty()) {
    t += ";declare ";
    for (int i = 0; i < parmList_->GetCount(); ++i) {
      const CTarnAnalyzerRuleParm* p = parmList_->GetAt(i);
      if (i > 0) t += ",";
      const std::string& current = p->GetCurrVal();
      t += p->GetParmName() + "=" + DeclaredValue(current.empty() ? p->GetDefVal() : current);
    }
  }
  t += status_ != 0 ? ";active;" : ";inactive;";
  return t;
}

int CTarnEntityAnalyzerRule::ApplyOnServer() {
  QWidget* owner = AttachTreeWnd();
  if (GetName().empty()) {
    TarnShowFailure(owner, "Rule must be specified");
    return 0;
  }
  CTarnCommandRequest q;
  q.session = GetSession();
  q.timeoutMs = GetTimeout();
  q.target = aqorName_ + "." + agentName_;
  q.kind = CTarnTargetKind::kAgent;
  q.command = ApplyText();
  q.limit = kTarnApplyRuleLimit;
  q.texts = {"Error sending 'Apply rule' message to server", "Error retrieving 'Apply rule' status from server",
             "Error applying rule on server"};
  q.values = {{"The QOR name", aqorName_, CTarnValueKind::kName},
              {"The agent name", agentName_, CTarnValueKind::kName},
              {"The rule name", GetName(), CTarnValueKind::kName},
              {"The server name", serverName_, CTarnValueKind::kWord},
              {"The entity name", entityName_, CTarnValueKind::kWord}};
  if (parmList_ != nullptr) {
    for (int i = 0; i < parmList_->GetCount(); ++i) {
      const CTarnAnalyzerRuleParm* p = parmList_->GetAt(i);
      q.values.push_back({"The parameter name", p->GetParmName(), CTarnValueKind::kName});
      const std::string& current = p->GetCurrVal();
      if (const std::string why = BraceRefusal(p->GetParmName(), current.empty() ? p->GetDefVal() : current);
          !why.empty()) {
        TarnShowFailure(owner, why);
        return 0;
      }
    }
  }
  q.owner = owner;
  return TarnRunCommand(q, [this] { modified_ = 0; });
}
