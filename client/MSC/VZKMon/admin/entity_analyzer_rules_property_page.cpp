#include "vzkmon/entity_analyzer_rules_property_page.h"

#include <QEvent>
#include <QListWidget>
#include <functional>

#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/entity_svr_property_page.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/tree_item_list.h"

VZK_IMPLEMENT_DYNAMIC(CTarnEntityAnalyzerRulesPropertyPage, CTarnPropertyPage)

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

constexpr int kTreeKind = 9;
constexpr uint16_t kEntryBitmaps[4] = {840, 839, 837, 838};
constexpr size_t kListLimit = 256;

vzk::ui::DialogDef RulesPageTable() {
  vzk::tctree::TcTree::RegisterWindowClass();
  vzk::ui::DialogDef d;
  d.id = kTarnEntityRulesPageTemplate;
  d.caption = "Rules";
  d.cx = 260;
  d.cy = 200;
  d.controls = {
      ControlDef::Custom(kIdcEntityRulesTree, "TCTREE", 7, 7, 246, 104, 0x2400),
      {kIdcEntityRuleState, ControlKind::kGroupBox, "Current State:", 7, 116, 66, 46},
      {kIdcEntityRuleOn, ControlKind::kRadioButton, "On", 15, 130, 50, 10, vzk::ui::kStyleGroup},
      {kIdcEntityRuleOff, ControlKind::kRadioButton, "Off", 15, 145, 50, 10},
      {kIdcEntityRuleParmGroup, ControlKind::kGroupBox, "Parameters:", 79, 116, 174, 78},
      {kIdcEntityRuleParms, ControlKind::kListBox, "", 85, 128, 76, 60, vzk::ui::kStyleVScroll},
      {kIdcEntityRuleValueLabel, ControlKind::kStatic, "Current Value:", 167, 128, 80, 8},
      {kIdcEntityRuleValue, ControlKind::kEdit, "", 167, 139, 80, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcEntityRuleDefaultLabel, ControlKind::kStatic, "Default:", 167, 158, 80, 8},
      {kIdcEntityRuleDefault, ControlKind::kStatic, "", 167, 169, 80, 16},
  };
  return d;
}

// Tells its function when the watched control loses the focus.
class FocusLoss : public QObject {
 public:
  FocusLoss(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::FocusOut) f_();
    return QObject::eventFilter(watched, e);
  }

 private:
  std::function<void()> f_;
};

}  // namespace

CTarnEntityAnalyzerRulesPropertyPage::CTarnEntityAnalyzerRulesPropertyPage()
    : CTarnPropertyPage(RulesPageTable()), rules_(std::make_unique<CTarnCTreeItemList>(nullptr)) {
  using vzk::tctree::kTcNotifyOpen;
  using vzk::tctree::kTcNotifyRightButton;
  using vzk::tctree::kTcNotifySelect;
  for (uint32_t msg : {kTcNotifySelect, kTcNotifyOpen, kTcNotifyRightButton})
    vzk::ui::SetMessageHandler(this, msg, [this, msg](intptr_t, intptr_t l) { return OnTreeNotify(msg, l); });
  // The menus of applied rules are empty: their commands reach the item, which ignores them.
  for (uint32_t id : {kTarnCmdInsert, kTarnCmdDelete, kTarnCmdEditProperties})
    OnCommand(id, [this, id] {
      CTarnEntityAnalyzerRule* rule = treeWindow_ != nullptr ? RuleOf(treeWindow_->NotifiedNode()) : nullptr;
      if (rule != nullptr) rule->OnCommand(id);
    });
  OnCommand(kIdcEntityRuleOn, [this] {
    if (treeWindow_ != nullptr) SetState(treeWindow_->CurrentNode(), 1);
  });
  OnCommand(kIdcEntityRuleOff, [this] {
    if (treeWindow_ != nullptr) SetState(treeWindow_->CurrentNode(), 0);
  });
  OnNotify(kIdcEntityRuleParms, vzk::ui::ControlNotify::kSelChange, [this] { ShowParm(); });
  OnNotify(kIdcEntityRuleValue, vzk::ui::ControlNotify::kChanged, [this] { ValueChanged(); });
}

CTarnEntityAnalyzerRulesPropertyPage::~CTarnEntityAnalyzerRulesPropertyPage() {
  // The control's nodes point at the rules: they go first.
  if (treeWindow_ != nullptr) treeWindow_->DeleteAll();
  current_ = nullptr;
  currentParm_ = nullptr;
  // The rules hold selections of the parameter list: they go before it.
  rules_.reset();
  parms_.reset();
}

int CTarnEntityAnalyzerRulesPropertyPage::SetContext(HTSESS session, intptr_t sessionWord, int32_t timeout,
                                                     CTarnCEnt* entity, CTarnEntitySvrPropertyPage* entityPage) {
  const int stored = SetSession(session) + SetSessionWord(sessionWord) + SetTimeout(timeout) + SetEntity(entity) +
                     SetEntityPage(entityPage);
  return stored == 5 ? 1 : 0;
}

int CTarnEntityAnalyzerRulesPropertyPage::SetSession(HTSESS session) {
  // A page on a session that is gone could only fail each of its exchanges.
  if (TIPC_IsBadPointer(session) || TSESS_IsLoggedIn(session) == 0) return 0;
  session_ = session;
  return 1;
}
int CTarnEntityAnalyzerRulesPropertyPage::SetSessionWord(intptr_t word) {
  sessionWord_ = word;
  return 1;
}
int CTarnEntityAnalyzerRulesPropertyPage::SetTimeout(int32_t ms) {
  timeout_ = ms;
  return 1;
}
int CTarnEntityAnalyzerRulesPropertyPage::SetEntity(CTarnCEnt* entity) {
  if (entity == nullptr) return 0;
  entity_ = entity;
  return 1;
}
int CTarnEntityAnalyzerRulesPropertyPage::SetEntityPage(CTarnEntitySvrPropertyPage* page) {
  entityPage_ = page;
  return 1;
}

bool CTarnEntityAnalyzerRulesPropertyPage::StdForms() const {
  if (entityPage_ == nullptr) return false;
  if (entityPage_->IsCreated()) return entityPage_->IsButtonChecked(kIdcEntityStdRule) != 0;
  return entityPage_->stdRule != 0;
}

int CTarnEntityAnalyzerRulesPropertyPage::EntryOf(const CTarnEntityAnalyzerRule& rule) const {
  const int on = rule.GetStatus() != 0 ? 1 : 0;
  return StdForms() && rule.GetStdRule() != 0 ? 2 + on : on;
}

CTarnEntityAnalyzerRule* CTarnEntityAnalyzerRulesPropertyPage::RuleOf(vzk::tctree::TcNode* node) const {
  if (node == nullptr || treeWindow_ == nullptr || rules_ == nullptr) return nullptr;
  auto* item = static_cast<CTarnCTreeItem*>(treeWindow_->UserPointer(node));
  if (item == nullptr || !rules_->Contains(item)) return nullptr;
  return dynamic_cast<CTarnEntityAnalyzerRule*>(item);
}

bool CTarnEntityAnalyzerRulesPropertyPage::OnInitDialog() {
  CTarnPropertyPage::OnInitDialog();
  treeWindow_ = dynamic_cast<vzk::tctree::TcTree*>(Item(kIdcEntityRulesTree));
  if (treeWindow_ == nullptr || tree_.Init(treeWindow_, kTreeKind) == 0) {
    TarnShowFailure(this, kTarnEntityRulesInitFailed);
    return false;
  }
  bound_ = true;
  if (auto* edit = Item(kIdcEntityRuleValue))
    edit->installEventFilter(new FocusLoss(this, [this] { StoreValue(); }));
  CTarnPropertySheet* sheet = TarnSheet();
  if (sheet != nullptr && sheet->IsBusy()) return true;
  return Populate();
}

bool CTarnEntityAnalyzerRulesPropertyPage::Populate() {
  populated_ = true;
  if (LoadRules() == 0 || LoadParms() == 0) return false;
  rules_->InsertIntoTree(treeWindow_, nullptr, 0);
  if (vzk::tctree::TcNode* first = treeWindow_->FirstNode()) {
    treeWindow_->MakeCurrent(first);
    treeWindow_->Mark(first, true);
    // Selected without a notice: its state and parameters are shown here.
    ShowRule(RuleOf(first));
  }
  treeWindow_->setFocus();
  return true;
}

int CTarnEntityAnalyzerRulesPropertyPage::LoadRules() {
  current_ = nullptr;
  currentParm_ = nullptr;
  if (treeWindow_ != nullptr) treeWindow_->DeleteAll();
  rules_ = std::make_unique<CTarnCTreeItemList>(nullptr);
  if (entity_ == nullptr) return 0;
  const std::string qor = entity_->GetAQorName(), agent = entity_->GetAgentName(),
                    server = entity_->GetServerName(), name = entity_->GetName();
  CTarnListRequest q;
  q.session = session_;
  q.timeoutMs = timeout_;
  q.listTimeoutMs = timeout_ * 2;
  q.target = qor + "." + agent;
  q.command = "list rules entity=" + server + "." + name + ";";
  q.limit = kListLimit;
  q.values = {{"The QOR name", qor, CTarnValueKind::kName},
              {"The agent name", agent, CTarnValueKind::kName},
              {"The server name", server, CTarnValueKind::kWord},
              {"The entity name", name, CTarnValueKind::kWord}};
  CTarnListRun run;
  if (!TarnRunList(q, CTarnTargetKind::kAgent, "Error listing rules!", &run, this)) return 0;
  enum { kName, kDesc, kParms, kApplied, kStatus, kStd };
  const std::vector<CTarnColumnSpec> columns = {{"RuleName", kTarnColumnText}, {"Description", kTarnColumnText},
                                                {"Parms?", kTarnColumnText},   {"Applied", kTarnColumnLong},
                                                {"Status", kTarnColumnLong},   {"StdRule", kTarnColumnLong, true}};
  const bool stdForms = StdForms();
  const CTarnReadOutcome read = TarnReadRows(run.result, columns, [&](const CTarnRowView& row) {
    const int32_t status = row.Long(kStatus), stdRule = row.Has(kStd) ? row.Long(kStd) : 0;
    const int on = status != 0 ? 1 : 0;
    const int entry = stdForms && stdRule != 0 ? 2 + on : on;
    const uint16_t bitmap = kEntryBitmaps[entry];
    auto rule = std::make_unique<CTarnEntityAnalyzerRule>(
        row.Text(kName), bitmap, bitmap, 0, session_, sessionWord_, timeout_, &tree_, nullptr, qor, agent, server,
        name, row.Text(kDesc), row.Text(kParms), row.Long(kApplied), status, stdRule,
        tree_.GetBitmapIndex(kTreeKind, entry));
    rule->SetDisplayText(rule->GetName() + "\t" + rule->GetDescription() + "\t ");
    const int32_t stops[2] = {220, 1200};
    rule->SetTabStops(2, 9, stops);
    rules_->AddItem(std::move(rule), 0, 0);
    return true;
  });
  return read.end == CTarnReadEnd::kRead || read.end == CTarnReadEnd::kEmptyBlock ? 1 : 0;
}

int CTarnEntityAnalyzerRulesPropertyPage::LoadParms() {
  currentParm_ = nullptr;
  // The rules point into the old list: their selections go with it.
  for (CTarnCTreeItem* item : *rules_)
    if (auto* r = dynamic_cast<CTarnEntityAnalyzerRule*>(item)) r->SetParmList(nullptr);
  parms_.reset();
  if (entity_ == nullptr) return 0;
  const std::string qor = entity_->GetAQorName(), agent = entity_->GetAgentName(),
                    server = entity_->GetServerName(), name = entity_->GetName();
  CTarnListRequest q;
  q.session = session_;
  q.timeoutMs = timeout_;
  q.target = qor + "." + agent;
  q.command = "list parms entity=" + server + "." + name + ";";
  q.limit = kListLimit;
  q.values = {{"The QOR name", qor, CTarnValueKind::kName},
              {"The agent name", agent, CTarnValueKind::kName},
              {"The server name", server, CTarnValueKind::kWord},
              {"The entity name", name, CTarnValueKind::kWord}};
  CTarnListRun run;
  if (!TarnRunList(q, CTarnTargetKind::kAgent, "Error listing parms!", &run, this)) return 0;
  auto list = std::make_unique<CTarnEntityAnalyzerRuleParmList>(1);
  const CTarnReadOutcome read = TarnReadRows(
      run.result,
      {{"RuleName", kTarnColumnText}, {"ParmName", kTarnColumnText}, {"DefVal", kTarnColumnText},
       {"CurrVal", kTarnColumnText}},
      [&](const CTarnRowView& row) {
        list->AddSorted(std::make_unique<CTarnEntityAnalyzerRuleParm>(qor, agent, row.Text(0), row.Text(1),
                                                                      row.Text(2), row.Text(3), session_,
                                                                      sessionWord_, timeout_));
        return true;
      });
  if (read.end == CTarnReadEnd::kColumns || read.end == CTarnReadEnd::kWrongType ||
      read.end == CTarnReadEnd::kBadLayout)
    return 0;
  parms_ = std::move(list);
  return 1;
}

intptr_t CTarnEntityAnalyzerRulesPropertyPage::OnTreeNotify(uint32_t msg, intptr_t lParam) {
  const auto* rec = reinterpret_cast<const vzk::tctree::TcNotification*>(lParam);
  vzk::tctree::TcNode* node = vzk::tctree::TcTree::NodeOf(rec);
  CTarnEntityAnalyzerRule* rule = RuleOf(node);
  if (rule == nullptr) return 0;
  if (msg == vzk::tctree::kTcNotifySelect) {
    ShowRule(rule);
  } else if (msg == vzk::tctree::kTcNotifyOpen) {
    SetState(node, rule->GetStatus() != 0 ? 0 : 1);
  } else if (msg == vzk::tctree::kTcNotifyRightButton) {
    if (vzk::tctree::TcNode* old = treeWindow_->MarkedNode()) treeWindow_->Mark(old, false);
    treeWindow_->Mark(node, true);
    treeWindow_->MakeCurrent(node);
    rule->ShowContextMenu(node, rec, this, "");
  }
  return 0;
}

void CTarnEntityAnalyzerRulesPropertyPage::ShowRule(CTarnEntityAnalyzerRule* rule) {
  if (rule == nullptr || rule == current_) return;
  // A value typed for the rule shown before is kept before the view changes.
  StoreValue();
  current_ = rule;
  CheckButton(kIdcEntityRuleOn, rule->GetStatus() != 0 ? 1 : 0);
  CheckButton(kIdcEntityRuleOff, rule->GetStatus() != 0 ? 0 : 1);
  ShowParmsOf(rule);
}

void CTarnEntityAnalyzerRulesPropertyPage::ShowParmsOf(CTarnEntityAnalyzerRule* rule) {
  auto* box = ItemAs<QListWidget>(kIdcEntityRuleParms);
  if (rule->GetHasParms() == "Y" && rule->GetParmList() == nullptr && parms_ != nullptr)
    rule->SetParmList(parms_->SelectByRule(rule->GetName()));
  if (rule->GetHasParms() != "Y" || rule->GetParmList() == nullptr || box == nullptr) {
    ClearParm();
    return;
  }
  currentParm_ = nullptr;
  rule->GetParmList()->FillListBox(box);
  box->setCurrentRow(0);
  PostNotify(kIdcEntityRuleParms, vzk::ui::ControlNotify::kSelChange);
}

void CTarnEntityAnalyzerRulesPropertyPage::ClearParm() {
  currentParm_ = nullptr;
  settingUp_ = true;
  if (auto* box = ItemAs<QListWidget>(kIdcEntityRuleParms)) box->clear();
  SetItemText(kIdcEntityRuleDefault, "");
  SetItemText(kIdcEntityRuleValue, "");
  settingUp_ = false;
}

void CTarnEntityAnalyzerRulesPropertyPage::ShowParm() {
  if (current_ == nullptr) {
    ClearParm();
    return;
  }
  auto* box = ItemAs<QListWidget>(kIdcEntityRuleParms);
  CTarnAnalyzerRuleParm* p = nullptr;
  if (current_->GetHasParms() == "Y" && current_->GetParmList() != nullptr && box != nullptr &&
      box->currentItem() != nullptr)
    p = current_->GetParmList()->Find(current_->GetName(), box->currentItem()->text().toStdString());
  if (p == nullptr) {
    vzk::ui::MessageBeep();
    return;
  }
  if (p == currentParm_) return;
  StoreValue();
  currentParm_ = p;
  settingUp_ = true;
  SetItemText(kIdcEntityRuleValue, p->GetCurrVal());
  SetItemText(kIdcEntityRuleDefault, p->GetDefVal());
  settingUp_ = false;
}

void CTarnEntityAnalyzerRulesPropertyPage::MarkChanged(CTarnEntityAnalyzerRule* rule) {
  if (rule == nullptr) return;
  rule->SetModified(1);
  modified_ = 1;
  SetModified(true);
}

void CTarnEntityAnalyzerRulesPropertyPage::SetState(vzk::tctree::TcNode* node, int on) {
  CTarnEntityAnalyzerRule* rule = RuleOf(node);
  if (rule == nullptr) return;
  rule->SetStatus(on);
  if (rule == current_) {
    CheckButton(kIdcEntityRuleOn, on);
    CheckButton(kIdcEntityRuleOff, on != 0 ? 0 : 1);
  }
  treeWindow_->SetNodeBitmapSet(node, tree_.GetBitmapIndex(kTreeKind, EntryOf(*rule)));
  MarkChanged(rule);
}

void CTarnEntityAnalyzerRulesPropertyPage::ValueChanged() {
  if (settingUp_ || currentParm_ == nullptr || current_ == nullptr) return;
  if (ItemText(kIdcEntityRuleValue) != currentParm_->GetCurrVal()) MarkChanged(current_);
}

void CTarnEntityAnalyzerRulesPropertyPage::StoreValue() {
  if (settingUp_ || currentParm_ == nullptr || current_ == nullptr || !IsCreated()) return;
  const std::string text = ItemText(kIdcEntityRuleValue);
  if (text == currentParm_->GetCurrVal()) return;
  currentParm_->SetCurrVal(text);
  MarkChanged(current_);
}

void CTarnEntityAnalyzerRulesPropertyPage::OnOK() {
  // OK takes what is typed as the edit's loss of the focus would.
  StoreValue();
  if (modified_ != 0 && rules_ != nullptr) {
    CTarnPropertySheet* sheet = TarnSheet();
    const bool applied = sheet != nullptr && sheet->GetApplied();
    bool anyApplied = false;
    for (CTarnCTreeItem* item : *rules_) {
      auto* rule = dynamic_cast<CTarnEntityAnalyzerRule*>(item);
      if (rule == nullptr || rule->IsModified() == 0) continue;
      if (rule->ApplyOnServer() != 0) {
        anyApplied = true;
        continue;
      }
      const int answer = vzk::ui::MessageBox(
          this, "Error occured during update of rule " + rule->GetName() + ".\r\nContinue updating rules?", "",
          vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion);
      if (answer != vzk::ui::kIdYes) break;
    }
    bool left = false;
    for (CTarnCTreeItem* item : *rules_)
      if (auto* rule = dynamic_cast<CTarnEntityAnalyzerRule*>(item); rule != nullptr && rule->IsModified() != 0)
        left = true;
    // What was applied cannot be taken back by Cancel.
    if (applied && anyApplied && sheet != nullptr) sheet->CancelToClose();
    if (!left) {
      modified_ = 0;
      if (applied) SetModified(false);
    }
  }
  CTarnPropertyPage::OnOK();
}

bool CTarnEntityAnalyzerRulesPropertyPage::OnSetActive() {
  if (!CTarnPropertyPage::OnSetActive()) return false;
  if (bound_ && !populated_) Populate();
  // The entity page's StdRules box may have changed meanwhile.
  if (treeWindow_ != nullptr && rules_ != nullptr)
    for (CTarnCTreeItem* item : *rules_)
      if (auto* rule = dynamic_cast<CTarnEntityAnalyzerRule*>(item); rule != nullptr && rule->GetNode() != nullptr)
        treeWindow_->SetNodeBitmapSet(rule->GetNode(), tree_.GetBitmapIndex(kTreeKind, EntryOf(*rule)));
  return true;
}
