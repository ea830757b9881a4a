#include "vzkmon/alert_list_property_page.h"

#include "vzk/ui/message.h"
#include "vzkmon/tarn_agent.h"
#include "vzkmon/tree_item_list.h"

VZK_IMPLEMENT_DYNAMIC(CTarnAlertListPropertyPage, CTarnPropertyPage)

namespace {
constexpr size_t kTargetLimit = 256;
}

CTarnAlertListPropertyPage::CTarnAlertListPropertyPage(const vzk::ui::DialogDef& table, const CTarnAlertListKind& kind)
    : CTarnPropertyPage(table), kind_(kind) {
  using vzk::tctree::kTcNotifyOpen;
  using vzk::tctree::kTcNotifyRightButton;
  using vzk::tctree::kTcNotifySelect;
  for (uint32_t msg : {kTcNotifySelect, kTcNotifyOpen, kTcNotifyRightButton})
    vzk::ui::SetMessageHandler(this, msg, [this, msg](intptr_t, intptr_t l) { return OnTreeNotify(msg, l); });
  for (uint32_t id : {kTarnCmdInsert, kTarnCmdDelete, kTarnCmdEditProperties})
    OnCommand(id, [this, id] { OnMenuCommand(id); });
  OnCommand(static_cast<uint32_t>(kind_.insertId), [this] { OnInsert(); });
  OnCommand(static_cast<uint32_t>(kind_.editId), [this] { OnEdit(); });
  OnCommand(static_cast<uint32_t>(kind_.deleteId), [this] { OnDelete(); });
}

CTarnAlertListPropertyPage::~CTarnAlertListPropertyPage() {
  // The control's nodes point at the items: they go first.
  if (treeWindow_ != nullptr) treeWindow_->DeleteAll();
}

int CTarnAlertListPropertyPage::SetContext(HTSESS session, intptr_t sessionWord, int32_t timeout, CTarnCAgent* agent) {
  const int stored = SetSession(session) + SetSessionWord(sessionWord) + SetTimeout(timeout) + SetAgent(agent);
  if (treeWindow_ != nullptr) treeWindow_->DeleteAll();
  list_.reset();
  return stored == 4 ? 1 : 0;
}

int CTarnAlertListPropertyPage::SetSession(HTSESS session) {
  // A page on a session that is gone could only fail its exchanges.
  if (TIPC_IsBadPointer(session) || TSESS_IsLoggedIn(session) == 0) return 0;
  session_ = session;
  return 1;
}
int CTarnAlertListPropertyPage::SetSessionWord(intptr_t word) {
  sessionWord_ = word;
  return 1;
}
int CTarnAlertListPropertyPage::SetTimeout(int32_t ms) {
  timeout_ = ms;
  return 1;
}
int CTarnAlertListPropertyPage::SetAgent(CTarnCAgent* agent) {
  if (agent == nullptr) return 0;
  agent_ = agent;
  return 1;
}

std::string CTarnAlertListPropertyPage::AgentQorName() const {
  return agent_ != nullptr ? agent_->GetQorName() : std::string();
}
std::string CTarnAlertListPropertyPage::AgentName() const {
  return agent_ != nullptr ? agent_->GetName() : std::string();
}

CTarnCTreeItem* CTarnAlertListPropertyPage::ItemOf(vzk::tctree::TcNode* node) const {
  if (node == nullptr || treeWindow_ == nullptr || list_ == nullptr) return nullptr;
  auto* item = static_cast<CTarnCTreeItem*>(treeWindow_->UserPointer(node));
  return item != nullptr && list_->Contains(item) ? item : nullptr;
}

CTarnCTreeItem* CTarnAlertListPropertyPage::CurrentItem() const {
  return treeWindow_ != nullptr ? ItemOf(treeWindow_->CurrentNode()) : nullptr;
}

void CTarnAlertListPropertyPage::GiveVersion(CTarnCTreeItem* item) const {
  if (!kind_.versioned || agent_ == nullptr) return;
  int32_t v[4] = {};
  agent_->GetVersion(v);
  item->SetVersion(v[0], v[1], v[2], v[3]);
}

bool CTarnAlertListPropertyPage::OnInitDialog() {
  CTarnPropertyPage::OnInitDialog();
  treeWindow_ = dynamic_cast<vzk::tctree::TcTree*>(Item(kind_.treeId));
  if (treeWindow_ == nullptr || tree_.Init(treeWindow_, kind_.treeKind) == 0) {
    TarnShowFailure(this, kind_.setupFailure);
    return false;
  }
  bound_ = true;
  // A page that the sheet's OK makes without showing it lists nothing.
  CTarnPropertySheet* sheet = TarnSheet();
  if (sheet != nullptr && sheet->IsBusy()) return true;
  return Populate();
}

bool CTarnAlertListPropertyPage::OnSetActive() {
  if (!CTarnPropertyPage::OnSetActive()) return false;
  if (bound_ && !populated_) Populate();
  return true;
}

bool CTarnAlertListPropertyPage::Populate() {
  populated_ = true;
  if (LoadList() == 0) return false;
  list_->InsertIntoTree(treeWindow_, nullptr, 0);
  if (vzk::tctree::TcNode* first = treeWindow_->FirstNode()) {
    treeWindow_->MakeCurrent(first);
    treeWindow_->Mark(first, true);
    ShowSettings(ItemOf(first));
  }
  treeWindow_->setFocus();
  return true;
}

int CTarnAlertListPropertyPage::LoadList() {
  if (treeWindow_ != nullptr) treeWindow_->DeleteAll();
  list_ = std::make_unique<CTarnCTreeItemList>(nullptr);
  if (agent_ == nullptr) return 0;
  const std::string qor = agent_->GetQorName(), name = agent_->GetName();
  CTarnListRequest q;
  q.session = session_;
  q.timeoutMs = timeout_;
  q.target = qor + "." + name;
  q.command = kind_.listCommand;
  q.limit = kTargetLimit;
  q.values = {{"The QOR name", qor, CTarnValueKind::kName}, {"The agent name", name, CTarnValueKind::kName}};
  CTarnListRun run;
  if (!TarnRunList(q, CTarnTargetKind::kAgent, kind_.listFailure, &run, this)) return 0;
  const CTarnReadOutcome read = TarnReadRows(run.result, Columns(), [&](const CTarnRowView& row) {
    std::unique_ptr<CTarnCTreeItem> item = MakeItem(row);
    if (item == nullptr) return false;
    GiveVersion(item.get());
    list_->AddItem(std::move(item), 0, 1);
    return true;
  });
  return read.end == CTarnReadEnd::kRead || read.end == CTarnReadEnd::kEmptyBlock ? 1 : 0;
}

intptr_t CTarnAlertListPropertyPage::OnTreeNotify(uint32_t msg, intptr_t lParam) {
  const auto* rec = reinterpret_cast<const vzk::tctree::TcNotification*>(lParam);
  vzk::tctree::TcNode* node = vzk::tctree::TcTree::NodeOf(rec);
  notifyWord_ = lParam;
  CTarnCTreeItem* item = ItemOf(node);
  if (msg == vzk::tctree::kTcNotifySelect) {
    ShowSettings(item);
  } else if (item == nullptr) {
    return 0;
  } else if (msg == vzk::tctree::kTcNotifyOpen) {
    item->OnCommand(kTarnCmdEditProperties);
    if (list_->Contains(item) && CurrentItem() == item) ShowSettings(item);
  } else if (msg == vzk::tctree::kTcNotifyRightButton) {
    if (vzk::tctree::TcNode* old = treeWindow_->MarkedNode()) treeWindow_->Mark(old, false);
    treeWindow_->Mark(node, true);
    treeWindow_->MakeCurrent(node);
    ShowSettings(item);
    item->ShowContextMenu(node, rec, this, "");
  }
  return 0;
}

void CTarnAlertListPropertyPage::OnMenuCommand(uint32_t id) {
  CTarnCTreeItem* item = treeWindow_ != nullptr ? ItemOf(treeWindow_->NotifiedNode()) : nullptr;
  if (item != nullptr) {
    item->OnCommand(id);
    // An item that deleted itself has left the list: its settings go with it.
    ShowSettings(CurrentItem());
  }
  // Then on to the sheet, as a page's parent window has every command of its pages.
  if (CTarnPropertySheet* sheet = TarnSheet()) vzk::ui::SendMessage(sheet, vzk::ui::kWmCommand, id, 0);
}

void CTarnAlertListPropertyPage::OnInsert() {
  if (CTarnCTreeItem* item = CurrentItem()) {
    item->OnCommand(kTarnCmdInsert);
    return;
  }
  if (agent_ == nullptr || list_ == nullptr) return;
  // A stand-in that only opens the new-object dialog on this page's list.
  std::unique_ptr<CTarnCTreeItem> temp = MakeBlank();
  GiveVersion(temp.get());
  temp->SetOwnerList(list_.get());
  temp->OnCommand(kTarnCmdInsert);
}

void CTarnAlertListPropertyPage::OnEdit() {
  CTarnCTreeItem* item = CurrentItem();
  if (item == nullptr) return;
  item->OnCommand(kTarnCmdEditProperties);
  ShowSettings(CurrentItem());
}

void CTarnAlertListPropertyPage::OnDelete() {
  CTarnCTreeItem* item = CurrentItem();
  if (item == nullptr) return;
  if (item->OnCommand(kTarnCmdDelete) != 0) ShowSettings(nullptr);
}

void CTarnAlertListPropertyPage::OnOK() { CTarnPropertyPage::OnOK(); }
