#include "vzkmon/analyzer_rules_property_page.h"

#include <strings.h>

#include "vzk/ui/message.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/entity.h"
#include "vzkmon/tarn_agent.h"
#include "vzkmon/tree_item_list.h"

VZK_IMPLEMENT_DYNAMIC(CTarnAnalyzerRulesPropertyPage, CTarnPropertyPage)

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

constexpr int kTreeKind = 8;
constexpr size_t kListLimit = 256;

struct ListedBitmap {
  const char* type;
  uint16_t plainId;
  int plainEntry;
  uint16_t stdId;
  int stdEntry;
};
constexpr ListedBitmap kListed[] = {
    {"ALL", 826, 0, 826, 0},         {"SYBASE", 805, 1, 804, 6}, {"ORACLE", 803, 2, 802, 7},
    {"MSSQLSERVER", 961, 3, 962, 8}, {"MPEIX", 965, 4, 966, 9},  {"NUV", 963, 5, 964, 10},
    {"VUV", 989, 12, 990, 11},
};

vzk::ui::DialogDef RulesPageTable() {
  vzk::tctree::TcTree::RegisterWindowClass();
  vzk::ui::DialogDef d;
  d.id = kTarnAnalyzerRulesPageTemplate;
  d.caption = "Rules";
  d.cx = 260;
  d.cy = 184;
  d.controls = {
      ControlDef::Custom(kIdcAnalyzerRulesTree, "TCTREE", 7, 7, 246, 148, 0x2400),
      {kIdcAnalyzerRuleInsert, ControlKind::kPushButton, "Insert", 7, 163, 44, 14},
      {kIdcAnalyzerRuleEdit, ControlKind::kPushButton, "Edit", 57, 163, 44, 14},
      {kIdcAnalyzerRuleDelete, ControlKind::kPushButton, "Delete", 107, 163, 44, 14},
      {kIdcAnalyzerRuleRename, ControlKind::kPushButton, "Rename", 157, 163, 44, 14},
      {kIdcAnalyzerRuleCopy, ControlKind::kPushButton, "Copy", 207, 163, 44, 14},
      {kIdcAnalyzerRuleListApplied, ControlKind::kPushButton, "List Applied", 207, 145, 46, 14,
       vzk::ui::kStyleHidden | vzk::ui::kStyleDisabled},
  };
  return d;
}

}  // namespace

bool TarnListedRuleBitmap(const std::string& entType, int32_t stdRule, uint16_t* bitmapId, int* entry) {
  for (const ListedBitmap& b : kListed) {
    if (strcasecmp(b.type, entType.c_str()) != 0) continue;
    *bitmapId = stdRule != 0 ? b.stdId : b.plainId;
    *entry = stdRule != 0 ? b.stdEntry : b.plainEntry;
    return true;
  }
  return false;
}

CTarnAnalyzerRulesPropertyPage::CTarnAnalyzerRulesPropertyPage()
    : CTarnPropertyPage(RulesPageTable()), rules_(std::make_unique<CTarnCTreeItemList>(nullptr)) {
  using vzk::tctree::kTcNotifyOpen;
  using vzk::tctree::kTcNotifyRightButton;
  using vzk::tctree::kTcNotifySelect;
  TarnRegisterRuleMenus();
  for (uint32_t msg : {kTcNotifySelect, kTcNotifyOpen, kTcNotifyRightButton})
    vzk::ui::SetMessageHandler(this, msg, [this, msg](intptr_t, intptr_t l) { return OnTreeNotify(msg, l); });
  // The commands of a rule's context menu go to the rule whose menu it was.
  for (uint32_t id : {kTarnCmdInsert, kTarnCmdDelete, kTarnCmdEditProperties, kTarnCmdRename, kTarnCmdCopy})
    OnCommand(id, [this, id] {
      CTarnAnalyzerRule* rule = treeWindow_ != nullptr ? RuleOf(treeWindow_->NotifiedNode()) : nullptr;
      if (rule == nullptr) return;
      rule->DoCommand(id, &types_, Collections());
      MakeCurrentNode(rule);
    });
  OnCommand(kIdcAnalyzerRuleInsert, [this] { OnInsert(); });
  OnCommand(kIdcAnalyzerRuleEdit, [this] { OnEdit(); });
  OnCommand(kIdcAnalyzerRuleDelete, [this] {
    if (CTarnAnalyzerRule* r = CurrentRule()) r->ConfirmDelete();
  });
  OnCommand(kIdcAnalyzerRuleRename, [this] {
    if (CTarnAnalyzerRule* r = CurrentRule()) r->Rename();
  });
  OnCommand(kIdcAnalyzerRuleCopy, [this] {
    if (CTarnAnalyzerRule* r = CurrentRule()) {
      r->Copy();
      MakeCurrentNode(r);
    }
  });
  OnCommand(kIdcAnalyzerRuleListApplied, [this] {
    if (CTarnAnalyzerRule* r = CurrentRule()) r->ShowAppliedList();
  });
}

CTarnAnalyzerRulesPropertyPage::~CTarnAnalyzerRulesPropertyPage() {
  // The control's nodes point at the rules: they go first.
  if (treeWindow_ != nullptr) treeWindow_->DeleteAll();
  current_ = nullptr;
}

int CTarnAnalyzerRulesPropertyPage::SetContext(HTSESS session, intptr_t sessionWord, int32_t timeout,
                                               CTarnCAgent* agent) {
  const int stored = SetSession(session) + SetSessionWord(sessionWord) + SetTimeout(timeout) + SetAgent(agent);
  return stored == 4 ? 1 : 0;
}

int CTarnAnalyzerRulesPropertyPage::SetSession(HTSESS session) {
  // A page on a session that is gone could only fail each of its exchanges.
  if (TIPC_IsBadPointer(session) || TSESS_IsLoggedIn(session) == 0) return 0;
  session_ = session;
  return 1;
}
int CTarnAnalyzerRulesPropertyPage::SetSessionWord(intptr_t word) {
  sessionWord_ = word;
  return 1;
}
int CTarnAnalyzerRulesPropertyPage::SetTimeout(int32_t ms) {
  timeout_ = ms;
  return 1;
}
int CTarnAnalyzerRulesPropertyPage::SetAgent(CTarnCAgent* agent) {
  if (agent == nullptr) return 0;
  agent_ = agent;
  return 1;
}

CTarnRuleCollections CTarnAnalyzerRulesPropertyPage::Collections() {
  CTarnRuleCollections c;
  for (size_t i = 0; i < collections_.size(); ++i) {
    c.flag[i] = flags_[i];
    c.list[i] = &collections_[i];
  }
  return c;
}

CTarnAnalyzerRule* CTarnAnalyzerRulesPropertyPage::RuleOf(vzk::tctree::TcNode* node) const {
  if (node == nullptr || treeWindow_ == nullptr || rules_ == nullptr) return nullptr;
  auto* item = static_cast<CTarnCTreeItem*>(treeWindow_->UserPointer(node));
  if (item == nullptr || !rules_->Contains(item)) return nullptr;
  return dynamic_cast<CTarnAnalyzerRule*>(item);
}

CTarnAnalyzerRule* CTarnAnalyzerRulesPropertyPage::CurrentRule() const {
  return treeWindow_ != nullptr ? RuleOf(treeWindow_->CurrentNode()) : nullptr;
}

void CTarnAnalyzerRulesPropertyPage::EnableFor(CTarnAnalyzerRule* rule) {
  if (rule == nullptr) return;
  EnableItem(kIdcAnalyzerRuleDelete, rule->GetEditable() != 0);
  EnableItem(kIdcAnalyzerRuleRename, rule->GetEditable() != 0);
}

void CTarnAnalyzerRulesPropertyPage::MakeCurrentNode(CTarnAnalyzerRule* rule) {
  // A rule that a command took out of the list waits to be freed: it has no node here.
  if (treeWindow_ == nullptr || rule == nullptr || !rules_->Contains(rule) || rule->GetNode() == nullptr) return;
  treeWindow_->MakeCurrent(rule->GetNode());
}

bool CTarnAnalyzerRulesPropertyPage::OnInitDialog() {
  CTarnPropertyPage::OnInitDialog();
  treeWindow_ = dynamic_cast<vzk::tctree::TcTree*>(Item(kIdcAnalyzerRulesTree));
  if (treeWindow_ == nullptr || tree_.Init(treeWindow_, kTreeKind) == 0) {
    TarnShowFailure(this, kTarnAnalyzerRulesInitFailed);
    return false;
  }
  bound_ = true;
  CTarnPropertySheet* sheet = TarnSheet();
  if (sheet != nullptr && sheet->IsBusy()) return true;
  return Populate();
}

bool CTarnAnalyzerRulesPropertyPage::OnSetActive() {
  if (!CTarnPropertyPage::OnSetActive()) return false;
  if (bound_ && !populated_) Populate();
  return true;
}

bool CTarnAnalyzerRulesPropertyPage::Populate() {
  populated_ = true;
  if (LoadRules() == 0) return false;
  rules_->InsertIntoTree(treeWindow_, nullptr, 0);
  if (vzk::tctree::TcNode* first = treeWindow_->FirstNode()) {
    treeWindow_->MakeCurrent(first);
    treeWindow_->Mark(first, true);
    // Selected without a notice: its Delete and Rename follow it here.
    EnableFor(RuleOf(first));
  }
  types_.clear();
  if (CTarnCTreeItemList* siblings = agent_->GetOwnerList())
    for (CTarnCTreeItem* item : *siblings)
      if (auto* a = item->IsAgent() != 0 ? dynamic_cast<CTarnCAgent*>(item) : nullptr; a != nullptr && a->IsPrimary())
        types_.push_back(a->GetName());
  for (const std::string& name : types_) {
    const std::string type = CTarnUpper(name);
    for (size_t i = 0; i < collections_.size(); ++i) {
      if (type != kTarnRuleCollectionTypes[i]) continue;
      collections_[i].SetOwnerWindow(this);
      flags_[i] = collections_[i].LoadForType(agent_->GetSession(), agent_->GetSessionTag(), agent_->GetTimeout(),
                                              type, agent_->GetQorName(), "");
    }
  }
  treeWindow_->setFocus();
  return true;
}

int CTarnAnalyzerRulesPropertyPage::LoadRules() {
  current_ = nullptr;
  if (treeWindow_ != nullptr) treeWindow_->DeleteAll();
  rules_ = std::make_unique<CTarnCTreeItemList>(nullptr);
  if (agent_ == nullptr) return 0;
  const std::string qor = agent_->GetQorName(), name = agent_->GetName();
  CTarnListRequest q;
  q.session = session_;
  q.timeoutMs = timeout_;
  q.listTimeoutMs = timeout_ * 2;
  q.target = qor + "." + name;
  q.command = "list rules;";
  q.limit = kListLimit;
  q.values = {{"The QOR name", qor, CTarnValueKind::kName}, {"The agent name", name, CTarnValueKind::kName}};
  CTarnListRun run;
  if (!TarnRunList(q, CTarnTargetKind::kAgent, "Error listing rules!", &run, this)) return 0;
  enum { kName, kDesc, kType, kParms, kApplied, kStatus, kEditable, kStd };
  const std::vector<CTarnColumnSpec> columns = {
      {"RuleName", kTarnColumnText}, {"Description", kTarnColumnText}, {"EntType", kTarnColumnText},
      {"Parms?", kTarnColumnText},   {"Applied", kTarnColumnLong},     {"Status", kTarnColumnLong},
      {"Editable", kTarnColumnLong}, {"StdRule", kTarnColumnLong, true}};
  const CTarnReadOutcome read = TarnReadRows(run.result, columns, [&](const CTarnRowView& row) {
    const int32_t stdRule = row.Has(kStd) ? row.Long(kStd) : 0, editable = row.Long(kEditable);
    uint16_t bitmap = 0;
    int entry = 0;
    if (!TarnListedRuleBitmap(row.Text(kType), stdRule, &bitmap, &entry)) return false;
    auto rule = std::make_unique<CTarnAnalyzerRule>(
        row.Text(kName), bitmap, bitmap, editable != 0 ? kTarnRuleMenu : kTarnRuleMenuFixed, session_, sessionWord_,
        timeout_, &tree_, nullptr, 0, qor, name, row.Text(kDesc), row.Text(kParms), row.Long(kApplied),
        row.Long(kStatus), tree_.GetBitmapIndex(kTreeKind, entry));
    rule->SetEntType(row.Text(kType));
    rule->SetEditable(editable);
    rule->SetStdRule(stdRule);
    rule->SetRuleDisplay(220);
    rules_->AddItem(std::move(rule), 0, 0);
    return true;
  });
  return read.end == CTarnReadEnd::kRead || read.end == CTarnReadEnd::kEmptyBlock ? 1 : 0;
}

intptr_t CTarnAnalyzerRulesPropertyPage::OnTreeNotify(uint32_t msg, intptr_t lParam) {
  const auto* rec = reinterpret_cast<const vzk::tctree::TcNotification*>(lParam);
  vzk::tctree::TcNode* node = vzk::tctree::TcTree::NodeOf(rec);
  CTarnAnalyzerRule* rule = RuleOf(node);
  if (rule == nullptr) return 0;
  if (msg == vzk::tctree::kTcNotifySelect) {
    EnableFor(rule);
  } else if (msg == vzk::tctree::kTcNotifyOpen) {
    current_ = rule;
  } else if (msg == vzk::tctree::kTcNotifyRightButton) {
    if (vzk::tctree::TcNode* old = treeWindow_->MarkedNode()) treeWindow_->Mark(old, false);
    treeWindow_->Mark(node, true);
    treeWindow_->MakeCurrent(node);
    EnableFor(rule);
    rule->ShowContextMenu(node, rec, this, "");
  }
  return 0;
}

void CTarnAnalyzerRulesPropertyPage::OnInsert() {
  if (CTarnAnalyzerRule* r = CurrentRule()) {
    r->InsertNew(&types_, Collections());
    return;
  }
  if (agent_ == nullptr) return;
  // A stand-in that only opens the editor on this page's list.
  CTarnAnalyzerRule temp("", 803, 803, kTarnRuleMenu, session_, sessionWord_, timeout_, &tree_, nullptr, 0,
                         agent_->GetQorName(), agent_->GetName(), "", "", 0, 0, tree_.GetBitmapIndex(kTreeKind, 2));
  temp.SetOwnerList(rules_.get());
  temp.InsertNew(&types_, Collections());
}

void CTarnAnalyzerRulesPropertyPage::OnEdit() {
  CTarnAnalyzerRule* r = CurrentRule();
  if (r == nullptr) return;
  r->Edit(&types_, Collections());
  if (!rules_->Contains(r) || r->GetNode() == nullptr || treeWindow_ == nullptr) return;
  const std::string t = r->GetEntType();
  if (t != "SYBASE" && t != "NUV" && t != "VUV" && t != "ORACLE" && t != "MSSQLSERVER") return;
  uint16_t bitmap = 0;
  int entry = 0;
  if (TarnListedRuleBitmap(t, r->GetStdRule(), &bitmap, &entry))
    treeWindow_->SetNodeBitmapSet(r->GetNode(), tree_.GetBitmapIndex(kTreeKind, entry));
}

void CTarnAnalyzerRulesPropertyPage::OnOK() { CTarnPropertyPage::OnOK(); }
