#include "vzkmon/hierarchy_bar.h"

#include <QMainWindow>
#include <QResizeEvent>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "vzk/ui/cursor.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/animated_status_bar.h"
#include "vzkmon/cfg_read.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/entity.h"
#include "vzkmon/program_path.h"
#include "vzkmon/qor.h"
#include "vzkmon/tarn_agent.h"
#include "vzkmon/tarn_domain.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/tree_item.h"
#include "vzkmon/tree_item_list.h"

using vzk::tctree::TcNode;
using vzk::tctree::TcNotification;
using vzk::tctree::TcTree;

namespace {

constexpr uint32_t kTreeStyle = 0x2C00;  // buttons, whole rows, a selection opens or closes
constexpr uint32_t kReadyBlue = 0xFF0000;
constexpr int kDefaultWidth = 200;
constexpr int kDefaultHeight = 100;
// The menu commands of the administration nodes.
constexpr uint32_t kFirstNodeCommand = 40001;
constexpr uint32_t kLastNodeCommand = 50255;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

vzk::ui::DialogDef HierarchyTemplate() {
  TcTree::RegisterWindowClass();
  vzk::ui::DialogDef d;
  d.id = static_cast<int>(kTarnHierarchyBarId);
  d.cx = 109;
  d.cy = 223;
  d.controls = {vzk::ui::ControlDef::Custom(kTarnHierarchyTreeId, "TCTREE", 4, 3, 101, 216, kTreeStyle)};
  return d;
}

}  // namespace

// The bar's content: the template's dialog with the tree, the window the tree notifies and
// the owner of the nodes' menus, whose commands it hands to the bar.
class CTarnHierarchyDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnHierarchyDlg(CTarnHierarchyBar* bar) : vzk::ui::Dialog(HierarchyTemplate()), bar_(bar) {
    // The bar sizes it, not the template.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    vzk::ui::SetMessageHandler(this, vzk::tctree::kTcNotifySelect,
                               [this](intptr_t w, intptr_t l) { return bar_->OnSelect(w, l); });
    vzk::ui::SetMessageHandler(this, vzk::tctree::kTcNotifyOpen,
                               [this](intptr_t w, intptr_t l) { return bar_->OnOpen(w, l); });
    vzk::ui::SetMessageHandler(this, vzk::tctree::kTcNotifyRightButton,
                               [this](intptr_t w, intptr_t l) { return bar_->OnRightButton(w, l); });
    OnCommandRange(kFirstNodeCommand, kLastNodeCommand, [this](uint32_t id) { bar_->OnTreeCommand(id); });
  }
  TcTree* TreeControl() const { return dynamic_cast<TcTree*>(Item(kTarnHierarchyTreeId)); }

  // Neither Escape nor Enter ends a bar's content.
  void OnOK() override {}
  void OnCancel() override {}

 protected:
  void resizeEvent(QResizeEvent* e) override {
    vzk::ui::Dialog::resizeEvent(e);
    TcTree* tree = TreeControl();
    if (tree == nullptr) return;
    const int cx = e->size().width(), cy = e->size().height();
    const int edge = CTarnSizingControlBar::kEdgeWidth;
    switch (bar_->DockBarId()) {
      case CTarnSizingControlBar::kDockBarLeft: tree->setGeometry(10, 10, cx + edge - 20, cy - 20); break;
      case CTarnSizingControlBar::kDockBarRight: tree->setGeometry(edge - 10, 10, cx + edge - 20, cy - 20); break;
      case CTarnSizingControlBar::kDockBarTop:
      case CTarnSizingControlBar::kDockBarBottom: break;
      default: tree->setGeometry(10, 10, cx - 20, cy - 20); break;
    }
  }

 private:
  CTarnHierarchyBar* bar_;
};

CTarnHierarchyBar::CTarnHierarchyBar(QMainWindow* frame)
    : CTarnSizingControlBar(QStringLiteral("Servers / Entities"), frame) {}

CTarnHierarchyBar::~CTarnHierarchyBar() {
  // The nodes go before the items they point to.
  tcTree_.ResetTree();
  domains_.reset();
}

QWidget* CTarnHierarchyBar::Content() const { return content_; }

bool CTarnHierarchyBar::Create(QMainWindow*, uint32_t id, int32_t, int32_t, const std::string& configFile) {
  auto* content = new CTarnHierarchyDlg(this);
  if (!content->IsBuilt()) {
    delete content;
    return false;
  }
  content_ = content;
  controlId_ = id;
  tree_ = content->TreeControl();
  int32_t width = 0;
  {
    vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile), 0);
    if (cfg.ok() && vzkmon_cfg::ReadLong(cfg.get(), "Options/Startup", "TreeDockedWidth", &width) < 0) width = 0;
  }
  remembered_ = QSize(width > 0 ? width : kDefaultWidth, kDefaultHeight);
  // The bar starts at the remembered width; the frame's dock layout gives it its height.
  if (!CTarnSizingControlBar::Create(content, id, remembered_.width(), remembered_.height())) return false;
  if (tcTree_.Init(tree_, 1) == 0) {
    vzk::ui::MessageBox(Frame(), kTarnHierarchyInitFailed, "", vzk::ui::kMbOk);
    return false;
  }
  tree_->setFocus();
  return true;
}

void CTarnHierarchyBar::SetTreeBkColor(const QColor& color) {
  if (tree_ != nullptr) tree_->SetBackgroundColor(color);
}

CTarnCTreeItem* CTarnHierarchyBar::ItemOf(TcNode* node) const {
  if (tree_ == nullptr || node == nullptr) return nullptr;
  return static_cast<CTarnCTreeItem*>(tree_->UserPointer(node));
}

std::string CTarnHierarchyBar::ConnectedQorName() const { return qor_ != nullptr ? Upper(qor_->GetName()) : ""; }

bool CTarnHierarchyBar::SetContext(HTSESS session, int32_t enumTimeout, int32_t msgTimeout, CTarnCQOR* qor,
                                   CTarnAnimatedStatusBar* statusBar, CTarnCLists* lists) {
  session_ = session;
  enumTimeout_ = enumTimeout;
  msgTimeout_ = msgTimeout;
  qor_ = qor;
  statusBar_ = statusBar;
  lists_ = lists;
  // The tree's nodes go with the items they show: no node is left pointing at a freed item.
  tcTree_.ResetTree();
  current_ = nullptr;
  domains_.reset();
  if (qor_ == nullptr) return true;
  if (!LoadDomains()) return false;
  ShowConnectedQor();
  return true;
}

bool CTarnHierarchyBar::ShowConnectedQor() {
  if (domains_ == nullptr || qor_ == nullptr) return false;
  CTarnCTreeItem* domain = domains_->FindByName(Upper(qor_->GetDomainName()));
  if (domain == nullptr) return false;
  domain->Expand(domain->GetName(), domain->GetNode());
  CTarnCTreeItemList* qors = domain->GetChildList();
  CTarnCTreeItem* q = qors != nullptr ? qors->FindByName(ConnectedQorName()) : nullptr;
  if (q == nullptr) return false;
  q->Expand(q->GetName(), q->GetNode());
  tree_->Mark(q->GetNode(), true);
  tree_->MakeCurrent(q->GetNode());
  current_ = q->GetNode();
  setFocus();
  return true;
}

bool CTarnHierarchyBar::LoadDomains() {
  if (session_ == nullptr) return false;
  tcTree_.ResetTree();
  current_ = nullptr;
  domains_.reset();
  char text[256] = {};
  static const char kList[] = "List Domains";
  std::memcpy(text, kList, sizeof kList);
  TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE none{{0, 0, 0}};
  if (TSESS_SendMessage(session_, TMSG_TYPE_COMMAND, &id, nullptr, 1, &none, static_cast<long>(std::strlen(text) + 1),
                        text, msgTimeout_) < 0)
    return false;
  // The one owner of the reply: it is freed on every way out.
  const CTarnReply reply(TSESS_GetMessage(session_, TMSGQ_BY_CMDID, &id, 1, 1, msgTimeout_));
  if (!reply.ok() || reply.get() == nullptr || TSESS_GetMessageType(reply.get()) != TMSG_TYPE_RESULTDICT) return false;
  CTarnResultSet result;
  if (!TarnResultSetOf(reply.get(), &result)) return false;
  std::vector<std::string> names;
  const CTarnReadOutcome out = TarnReadRows(result, {{"DomainName", kTarnColumnText}}, [&](const CTarnRowView& row) {
    names.push_back(row.Text(0));
    return true;
  });
  if (out.end != CTarnReadEnd::kRead && out.end != CTarnReadEnd::kEmptyBlock) return false;
  if (names.empty()) return true;
  auto list = std::make_unique<CTarnCTreeItemList>();
  for (const std::string& name : names)
    list->AddItem(std::make_unique<CTarnCDomain>(name, kTarnDomainBitmapA, kTarnDomainBitmapB, kTarnDomainMenuId,
                                                 session_, 0, msgTimeout_, &tcTree_, nullptr, 0,
                                                 tcTree_.GetBitmapIndex(1, kTarnDomainPair)),
                  0, 0);
  domains_ = std::move(list);
  domains_->InsertIntoTree(tree_, nullptr, 0);
  return true;
}

CTarnCTreeItem* CTarnHierarchyBar::TakeNotification(intptr_t lParam) {
  const auto* record = reinterpret_cast<const TcNotification*>(lParam);
  notification_ = record != nullptr ? *record : TcNotification{};
  current_ = record != nullptr ? TcTree::NodeOf(record) : tree_->NotifiedNode();
  notification_.node = current_;
  return ItemOf(current_);
}

void CTarnHierarchyBar::SendSelected(std::unique_ptr<CTarnCEntity> entity) {
  QObject* frame = Frame();
  if (frame == nullptr || !vzk::ui::HasMessageHandler(frame, vzkmon::WM_TARN_SELECTENTITY)) return;
  // The frame owns what it is handed.
  vzk::ui::SendMessage(frame, vzkmon::WM_TARN_SELECTENTITY, 0, reinterpret_cast<intptr_t>(entity.release()));
}

intptr_t CTarnHierarchyBar::OnSelect(intptr_t, intptr_t lParam) {
  vzk::ui::WaitCursor wait;
  CTarnCTreeItem* item = TakeNotification(lParam);
  if (item != nullptr && item->IsEntity() != 0) {
    auto* ent = dynamic_cast<CTarnCEnt*>(item);
    const std::string agentType = ent != nullptr ? ent->GetAgentType() : "";
    if (ent == nullptr || agentType == "ANALYZER" || agentType == "REPOSITORY") {
      SendSelected(nullptr);
    } else {
      SendSelected(std::make_unique<CTarnCEntity>(ent->GetAQorName(), ent->GetAgentName(), ent->GetServerName(),
                                                  ent->GetName(), ent->GetEntityType(), ent->GetVersion(),
                                                  ent->GetConnectString(), ent->GetPublicUser(),
                                                  ent->GetAttributes()));
    }
  } else {
    // The node opens or closes as it stands now.
    if (tree_->IsSelectToggling()) Toggle(item, tree_->IsOpen(current_));
    auto* agent = item != nullptr && item->IsAgent() != 0 ? dynamic_cast<CTarnCAgent*>(item) : nullptr;
    if (agent != nullptr && agent->IsAlerter() != 0) {
      agent->ListFromServer();
      if (agent->IsRunning() != 0)
        SendSelected(std::make_unique<CTarnCEntity>(agent->GetQorName(), agent->GetName(), agent->GetQorName(),
                                                    "ALERTER", agent->GetType(), "1", "", "", ""));
      else
        SendSelected(nullptr);
    } else {
      SendSelected(nullptr);
    }
  }
  if (statusBar_ != nullptr) statusBar_->StartAnimation(1, "Ready", kReadyBlue, 8);
  return 0;
}

intptr_t CTarnHierarchyBar::OnOpen(intptr_t, intptr_t lParam) {
  CTarnCTreeItem* item = TakeNotification(lParam);
  Toggle(item, tree_->IsNotifiedNodeOpen());
  return 0;
}

void CTarnHierarchyBar::Toggle(CTarnCTreeItem* item, bool open) {
  vzk::ui::WaitCursor wait;
  if (item == nullptr) return;
  TcNode* node = current_;
  if (open) {
    item->Collapse(node, 0);
  } else if (item->IsAgent() != 0) {
    auto* agent = dynamic_cast<CTarnCAgent*>(item);
    if (agent != nullptr) agent->ListFromServer();
    if (agent != nullptr && agent->IsRunning() != 0) {
      item->Expand(notification_.text, node);
    } else {
      vzk::ui::MessageBeep(0xFFFFFFFF);
      vzk::ui::MessageBox(Frame(), kTarnAgentNotRunning, "", vzk::ui::kMbOk);
      item->Collapse(node, 0);
    }
  } else {
    item->Expand(notification_.text, node);
  }
}

intptr_t CTarnHierarchyBar::OnRightButton(intptr_t, intptr_t lParam) {
  CTarnCTreeItem* item = TakeNotification(lParam);
  if (TcNode* marked = tree_->MarkedNode(); marked != nullptr) tree_->Mark(marked, false);
  if (current_ != nullptr) {
    tree_->Mark(current_, true);
    tree_->MakeCurrent(current_);
  }
  if (item != nullptr) item->ShowContextMenu(current_, &notification_, content_, ConnectedQorName());
  return 0;
}

void CTarnHierarchyBar::OnTreeCommand(uint32_t id) {
  CTarnCTreeItem* item = ItemOf(current_);
  if (item != nullptr) {
    if (id == kTarnHierarchyRefresh) {
      if (item->IsDomain() != 0) {
        const std::string name = item->GetName();
        // The reload frees every node of the tree, this one too.
        if (domains_ != nullptr) domains_->RemoveFromTree(tree_, nullptr, 1);
        if (!LoadDomains()) return;
        if (CTarnCTreeItem* domain = domains_ != nullptr ? domains_->FindByName(name) : nullptr) {
          domain->Expand(domain->GetName(), domain->GetNode());
          current_ = domain->GetNode();
        }
      } else {
        item->Collapse(current_, 1);
        item->Expand(item->GetName(), current_);
      }
    } else {
      item->OnCommand(id);
      // A node that removed itself moved the tree's current node on.
      current_ = tree_->CurrentNode();
    }
  }
}

bool CTarnHierarchyBar::RefreshRunningAgent(const std::string& domainName, const std::string& qorName,
                                            const std::string& agentName) {
  if (domains_ == nullptr) return false;
  CTarnCTreeItem* domain = domains_->FindByName(Upper(domainName));
  CTarnCTreeItemList* qors = domain != nullptr ? domain->GetChildList() : nullptr;
  CTarnCTreeItem* qor = qors != nullptr ? qors->FindByName(Upper(qorName)) : nullptr;
  CTarnCTreeItemList* agents = qor != nullptr ? qor->GetChildList() : nullptr;
  auto* agent = agents != nullptr ? dynamic_cast<CTarnCAgent*>(agents->FindByName(Upper(agentName))) : nullptr;
  if (agent == nullptr || agent->IsRunning() == 0) return false;
  TcNode* node = agent->GetNode();
  if (node == nullptr) {
    // Not shown (its QOR is closed): the entities are fetched anew when it is opened next.
    agent->SetChildList(nullptr);
    return true;
  }
  agent->Collapse(node, 1);
  agent->Expand(agent->GetName(), node);
  return true;
}
