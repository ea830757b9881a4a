#include "vzkmon/agent_svr_property_page.h"

#include <strings.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "vzk/ui/colors.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/alerter_pages_maker.h"
#include "vzkmon/analyzer_rules_property_page.h"
#include "vzkmon/tarn_agent.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

VZK_IMPLEMENT_DYNAMIC(CTarnAgentSvrPropertyPage, CTarnPropertyPage)

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

vzk::ui::DialogDef AgentPageTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnAgentPageTemplate;
  d.caption = "Agent";
  d.cx = 252;
  d.cy = 186;
  constexpr int kLabelX = 7, kLabelW = 90, kFieldX = 100, kFieldW = 145, kRow = 17;
  int y = 8;
  auto row = [&](int labelId, const char* label, ControlDef field) {
    d.controls.push_back({labelId, ControlKind::kStatic, label, kLabelX, y + 2, kLabelW, 8});
    d.controls.push_back(std::move(field));
    y += kRow;
  };
  row(-1, "Name:", {kIdcAgentName, ControlKind::kEdit, "", kFieldX, y, kFieldW, 12, vzk::ui::kStyleAutoHScroll});
  row(-1, "Type:",
      {kIdcAgentType, ControlKind::kComboBox, "", kFieldX, y, 90, 80, vzk::ui::kStyleDropDownList | vzk::ui::kStyleSort});
  row(-1, "Program File:",
      {kIdcAgentPgmFile, ControlKind::kEdit, "", kFieldX, y, kFieldW, 12, vzk::ui::kStyleAutoHScroll});
  row(-1, "Config File:",
      {kIdcAgentCfgFile, ControlKind::kEdit, "", kFieldX, y, kFieldW, 12, vzk::ui::kStyleAutoHScroll});
  row(-1, "Connect:",
      {kIdcAgentConnect, ControlKind::kEdit, "", kFieldX, y, kFieldW, 12,
       vzk::ui::kStyleReadOnly | vzk::ui::kStyleAutoHScroll});
  row(-1, "Auto Start:",
      {kIdcAgentAutoStart, ControlKind::kComboBox, "", kFieldX, y, 50, 40, vzk::ui::kStyleDropDownList});
  row(kIdcAgentStatusLabel, "Status:",
      {kIdcAgentStatus, ControlKind::kEdit, "", kFieldX, y, 90, 12, vzk::ui::kStyleReadOnly});
  row(-1, "Terminate Timeout (Secs):",
      {kIdcAgentTerminate, ControlKind::kEdit, "", kFieldX, y, 50, 14, vzk::ui::kStyleVScroll});
  row(kIdcAgentVersionLabel, "Version/Build:",
      {kIdcAgentVersion, ControlKind::kEdit, "", kFieldX, y, 90, 12, vzk::ui::kStyleReadOnly});
  d.controls.push_back({kIdcAgentStart, ControlKind::kPushButton, "Start", kFieldX, y + 4, 50, 14});
  d.controls.push_back({kIdcAgentStop, ControlKind::kPushButton, "Stop", kFieldX + 58, y + 4, 50, 14});
  return d;
}

constexpr int kEdits[] = {kIdcAgentName,    kIdcAgentType,   kIdcAgentPgmFile,  kIdcAgentCfgFile, kIdcAgentConnect,
                          kIdcAgentAutoStart, kIdcAgentStatus, kIdcAgentTerminate};

int32_t Number(const std::string& text) {
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

}  // namespace

CTarnAgentSvrPropertyPage::CTarnAgentSvrPropertyPage() : CTarnPropertyPage(AgentPageTable()) {
  for (const int id : kEdits) {
    OnNotify(id, vzk::ui::ControlNotify::kChanged, [this] { MarkModified(); });
    OnNotify(id, vzk::ui::ControlNotify::kSelChange, [this] { MarkModified(); });
  }
  OnCommand(kIdcAgentStart, [this] { OnStart(); });
  OnCommand(kIdcAgentStop, [this] { OnStop(); });
}

CTarnAgentSvrPropertyPage::~CTarnAgentSvrPropertyPage() = default;

int CTarnAgentSvrPropertyPage::SetCommand(uint32_t command) {
  command_ = command;
  return 1;
}
int CTarnAgentSvrPropertyPage::SetQorName(const std::string& n) {
  qorName_ = n;
  return 1;
}
int CTarnAgentSvrPropertyPage::SetAgent(CTarnCAgent* agent) {
  agent_ = agent;
  return 1;
}
int CTarnAgentSvrPropertyPage::SetParentItem(CTarnCTreeItem* item) {
  parentItem_ = item;
  return 1;
}
int CTarnAgentSvrPropertyPage::SetOwnerItem(CTarnCTreeItem* item) {
  ownerItem_ = item;
  return 1;
}

void CTarnAgentSvrPropertyPage::MarkModified() {
  // The fields that the page sets itself notify as typed ones do: only the user's count.
  if (!IsCreated() || settingUp_) return;
  SetModified(true);
  modified_ = true;
}

void CTarnAgentSvrPropertyPage::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcAgentName, name);
  dx.MaxChars(kIdcAgentName, name, 31);
  dx.ComboText(kIdcAgentType, type);
  dx.Text(kIdcAgentPgmFile, pgmFile);
  dx.MaxChars(kIdcAgentPgmFile, pgmFile, 127);
  dx.Text(kIdcAgentCfgFile, cfgFile);
  dx.MaxChars(kIdcAgentCfgFile, cfgFile, 127);
  dx.Text(kIdcAgentConnect, connect);
  dx.MaxChars(kIdcAgentConnect, connect, 127);
  dx.ComboIndex(kIdcAgentAutoStart, autoStart);
  dx.Text(kIdcAgentStatus, status);
  dx.Text(kIdcAgentTerminate, terminateInterval);
  dx.MaxChars(kIdcAgentTerminate, terminateInterval, 5);
}

bool CTarnAgentSvrPropertyPage::OnInitDialog() {
  settingUp_ = true;
  // The lists are filled before the fields are moved in, so that their values find their
  // entries.
  if (auto* types = ItemAs<QComboBox>(kIdcAgentType))
    for (const char* t : {"PRIMARY", "REPOSITORY", "ALERTER", "ANALYZER", "HISTORY", "OS"}) types->addItem(t);
  if (auto* starts = ItemAs<QComboBox>(kIdcAgentAutoStart))
    for (const char* t : {"No", "Yes"}) starts->addItem(t);
  nameEdit_.SubclassDlgItem(kIdcAgentName, this);
  intervalEdit_.Attach(kIdcAgentTerminate, this, true);
  intervalEdit_.SetRange(0, INT32_MAX);
  CTarnPropertyPage::OnInitDialog();

  const bool edit = command_ == kTarnCmdEditProperties;
  ShowItem(kIdcAgentVersion, edit);
  ShowItem(kIdcAgentVersionLabel, edit);
  if (auto* v = ItemAs<QLineEdit>(kIdcAgentVersion)) {
    QPalette pal = v->palette();
    pal.setColor(QPalette::Text, vzk::ui::ColorFromRef(kTarnAgentVersionColor));
    pal.setColor(QPalette::Base, vzk::ui::SystemColor(vzk::ui::SysColor::kButtonFace));
    v->setPalette(pal);
  }
  if (edit) ShowVersion();

  if (!edit) {
    if (auto* types = ItemAs<QComboBox>(kIdcAgentType)) {
      for (int i = 0; i < types->count(); ++i)
        if (strncasecmp(types->itemText(i).toUtf8().constData(), "Primary", 7) == 0) {
          types->setCurrentIndex(i);
          break;
        }
    }
    ShowItem(kIdcAgentStatusLabel, false);
    ShowItem(kIdcAgentStatus, false);
    EnableItem(kIdcAgentStart, false);
    EnableItem(kIdcAgentStop, false);
    if (auto* starts = ItemAs<QComboBox>(kIdcAgentAutoStart)) starts->setCurrentIndex(1);
  } else {
    for (const int id : {kIdcAgentName, kIdcAgentType, kIdcAgentPgmFile, kIdcAgentCfgFile, kIdcAgentConnect,
                         kIdcAgentStatus, kIdcAgentTerminate})
      EnableItem(id, false);
    intervalEdit_.EnableArrows(false);
    if (auto* starts = ItemAs<QComboBox>(kIdcAgentAutoStart)) starts->setCurrentIndex(autoStart);
    SetButtonsByStatus(status);
  }
  settingUp_ = false;
  return true;
}

void CTarnAgentSvrPropertyPage::ShowVersion() {
  auto* agent = ownerItem_ != nullptr && ownerItem_->IsAgent() != 0 ? dynamic_cast<CTarnCAgent*>(ownerItem_) : nullptr;
  if (agent == nullptr) return;
  // The agent is asked through its own QOR, which need not be the one logged in to.
  int32_t v[4] = {};
  if (agent->QueryVersion(agent->GetQorName(), v) == 0) return;
  std::copy(v, v + 4, version.begin());
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d : %d", v[0], v[1], v[2], v[3]);
  SetItemText(kIdcAgentVersion, text);
}

void CTarnAgentSvrPropertyPage::SetButtonsByStatus(const std::string& s) {
  bool start = true, stop = true;
  if (s == "Running") start = false;
  else if (s == "KillPending") start = stop = false;
  else if (s == "Stopped" || s == "LostConn") stop = false;
  EnableItem(kIdcAgentStart, start);
  EnableItem(kIdcAgentStop, stop);
}

void CTarnAgentSvrPropertyPage::OnStart() {
  if (agent_ != nullptr) agent_->StartOnServer();
}

void CTarnAgentSvrPropertyPage::OnStop() {
  if (agent_ == nullptr || agent_->StopOnServer() == 0) return;
  if (agent_->GetNode() != nullptr) agent_->Collapse(agent_->GetNode(), 0);
}

void CTarnAgentSvrPropertyPage::OnOK() {
  CTarnPropertySheet* sheet = TarnSheet();
  const bool applied = sheet != nullptr && sheet->GetApplied();
  if (!modified_) {
    CTarnPropertyPage::OnOK();
    return;
  }
  if (command_ == kTarnCmdInsert) Insert(applied);
  else Edit(applied);
}

void CTarnAgentSvrPropertyPage::Insert(bool applied) {
  CTarnPropertySheet* sheet = TarnSheet();
  const CTarnAgentTypeInfo* info = TarnAgentTypeInfo(type);
  if (info == nullptr) {
    TarnShowFailure(this, kTarnInvalidAgentType);
    RefuseOk();
    return;
  }
  if (ownerItem_ == nullptr || parentItem_ == nullptr) return;
  CTarnAgentFields f;
  f.name = name;
  f.session = ownerItem_->GetSession();
  f.sessionTag = ownerItem_->GetSessionTag();
  f.timeout = ownerItem_->GetTimeout();
  f.parent = parentItem_;
  f.userData = ownerItem_->GetUserData();
  f.qorName = qorName_;
  f.type = info->type;
  f.pgmFile = pgmFile;
  f.cfgFile = cfgFile;
  f.connect = connect;
  f.autoStart = autoStart;
  f.status = status;
  f.terminateInterval = Number(terminateInterval);
  std::unique_ptr<CTarnCAgent> node = TarnMakeAgentNode(f, ownerItem_->GetTCTree(), ownerItem_->GetTreeWindow());
  if (node == nullptr) return;
  if (node->CreateOnServer() == 0) {
    // Nothing was made: the sheet stays open with what was typed.
    RefuseOk();
    return;
  }
  CTarnCAgent* agent = node.get();
  if (CTarnCTreeItemList* children = parentItem_->GetChildList()) {
    children->AddItem(std::move(node), 1, 1);
  } else if (parentItem_->GetNode() != nullptr) {
    // The parent lists its agents afresh, the new one among them: the listed node is the
    // one the tree shows, and the one this page goes on with.
    parentItem_->Expand(parentItem_->GetName(), parentItem_->GetNode());
    CTarnCTreeItemList* listed = parentItem_->GetChildList();
    CTarnCTreeItem* same = listed != nullptr ? listed->FindByName(agent->GetName()) : nullptr;
    if (auto* a = same != nullptr && same->IsAgent() != 0 ? dynamic_cast<CTarnCAgent*>(same) : nullptr) {
      agent = a;
      node.reset();
    } else {
      made_ = std::move(node);
    }
  } else {
    made_ = std::move(node);
  }
  agent_ = agent;
  if (!applied) {
    modified_ = false;
    CTarnPropertyPage::OnOK();
    return;
  }
  // Apply Now: the page goes on as the edit page of the new agent.
  SetModified(false);
  if (sheet != nullptr) sheet->CancelToClose();
  command_ = kTarnCmdEditProperties;
  ownerItem_ = agent_;
  parentItem_ = nullptr;
  if (agent_->ListFromServer() == 0) {
    TarnShowFailure(this, kTarnListAgentFailed);
    return;
  }
  settingUp_ = true;
  status = agent_->GetStatus();
  SetItemText(kIdcAgentStatus, status);
  ShowItem(kIdcAgentStatusLabel, true);
  ShowItem(kIdcAgentStatus, true);
  EnableItem(kIdcAgentType, false);
  SetButtonsByStatus(status);
  settingUp_ = false;
  if (info->type == std::string("ANALYZER") && sheet != nullptr) {
    auto rules = std::make_unique<CTarnAnalyzerRulesPropertyPage>();
    if (rules->SetContext(ownerItem_->GetSession(), ownerItem_->GetSessionTag(), ownerItem_->GetTimeout(), agent_) ==
        0) {
      TarnShowFailure(this, kTarnInitAnalyzerRulesFailed);
    } else {
      rules->SetHelpKey("Analyzer Rules");
      sheet->AddOwnedPage(std::move(rules));
    }
  }
  if (info->type == std::string("ALERTER") && sheet != nullptr) {
    std::vector<std::unique_ptr<CTarnPropertyPage>> pages;
    if (CTarnAlerterPagesMaker make = TarnGetAlerterPagesMaker();
        make != nullptr &&
        make(ownerItem_->GetSession(), ownerItem_->GetSessionTag(), ownerItem_->GetTimeout(), agent_, this, &pages) != 0)
      for (auto& p : pages) sheet->AddOwnedPage(std::move(p));
  }
  modified_ = false;
  if (sheet != nullptr) sheet->SetApplied(false);
}

void CTarnAgentSvrPropertyPage::Edit(bool applied) {
  if (agent_ != nullptr) {
    const std::string oldType = agent_->GetType(), oldPgm = agent_->GetPGMFile(), oldCfg = agent_->GetCFGFile(),
                      oldConnect = agent_->GetConnect();
    const int32_t oldAutoStart = agent_->GetAutoStart(), oldTerminate = agent_->GetTerminateInterval();
    const int32_t interval = Number(terminateInterval);
    const bool differs = oldType != type || oldPgm != pgmFile || oldCfg != cfgFile || oldConnect != connect ||
                         (oldAutoStart != 0) != (autoStart != 0) || oldTerminate != interval;
    if (differs) {
      agent_->SetType(type);
      agent_->SetPGMFile(pgmFile);
      agent_->SetCFGFile(cfgFile);
      agent_->SetConnect(connect);
      agent_->SetAutoStart(autoStart);
      agent_->SetTerminateInterval(interval);
      if (agent_->AlterOnServer() == 0) {
        agent_->SetType(oldType);
        agent_->SetPGMFile(oldPgm);
        agent_->SetCFGFile(oldCfg);
        agent_->SetConnect(oldConnect);
        agent_->SetAutoStart(oldAutoStart);
        agent_->SetTerminateInterval(oldTerminate);
      } else if (applied) {
        SetModified(false);
        if (CTarnPropertySheet* sheet = TarnSheet()) sheet->CancelToClose();
      }
    }
  }
  modified_ = false;
  CTarnPropertyPage::OnOK();
}

void CTarnAgentSvrPropertyPage::RunInsertSheet(QWidget* window, const std::string& qor, CTarnCTreeItem* parent,
                                               CTarnCTreeItem* owner, const std::string& terminateInterval) {
  CTarnPropertySheet sheet("Agent Properties", window, 0);
  auto page = std::make_unique<CTarnAgentSvrPropertyPage>();
  page->SetHelpKey("Agent Properties");
  page->SetCommand(kTarnCmdInsert);
  page->SetQorName(qor);
  page->connect = kTarnAgentDefaultConnect;
  page->autoStart = 0;
  page->terminateInterval = terminateInterval;
  page->SetAgent(nullptr);
  page->SetParentItem(parent);
  page->SetOwnerItem(owner);
  sheet.AddPage(page.get());
  sheet.DoModal();
  // The owned pages go before the page whose Apply Now added them.
  sheet.DeleteOwnedPages();
}
