#include "vzkmon/qor_monitor_page.h"

#include <QLineEdit>  // the server dialog's name field
#include <QPushButton>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "vzk/ui/cursor.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/default_server_dlg.h"
#include "vzkmon/heartbeat_list.h"
#include "vzkmon/tarn_a_qor.h"

VZK_IMPLEMENT_DYNCREATE(CTarnQorMonitorPage, CTarnPropertyPage)

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

vzk::ui::DialogDef MonitorPageTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnQorMonitorTemplate;
  d.caption = kTarnServerMonitoringCaption;
  d.cx = 372;
  d.cy = 146;
  d.controls = {
      {kIdcQorMonitorPlace, ControlKind::kStatic, "...", 7, 7, 358, 110, vzk::ui::kStyleHidden},
      {kIdcQorMonitorAddServer, ControlKind::kPushButton, "&Add Server", 7, 124, 60, 14},
      {kIdcQorMonitorRefresh, ControlKind::kPushButton, "&Refresh", 73, 124, 60, 14},
  };
  return d;
}

// A decimal number that fits 32 bits; 0 otherwise.
int32_t DecimalOrZero(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || n < INT32_MIN || n > INT32_MAX) return 0;
  return static_cast<int32_t>(n);
}

}  // namespace

CTarnQorMonitorPage::CTarnQorMonitorPage() : CTarnPropertyPage(MonitorPageTable()) {
  OnCommand(kIdcQorMonitorAddServer, [this] { OnAddServer(); });
  OnCommand(kIdcQorMonitorRefresh, [this] { OnRefresh(); });
}

CTarnQorMonitorPage::CTarnQorMonitorPage(CTarnCAQor* node, const std::string& caption, int mode)
    : CTarnPropertyPage(MonitorPageTable(), caption), caption_(caption), node_(node), mode_(mode) {
  OnCommand(kIdcQorMonitorAddServer, [this] { OnAddServer(); });
  OnCommand(kIdcQorMonitorRefresh, [this] { OnRefresh(); });
}

CTarnQorMonitorPage::~CTarnQorMonitorPage() = default;

bool CTarnQorMonitorPage::OnInitDialog() {
  CTarnPropertyPage::OnInitDialog();
  EnableControls(mode_);
  CreateList();
  return true;
}

int CTarnQorMonitorPage::CreateList() {
  QWidget* place = Item(kIdcQorMonitorPlace);
  if (place == nullptr || list_ != nullptr) return 0;
  auto list = std::make_unique<CTarnHeartbeatList>(node_);
  if (list->Create(0, place->geometry(), this, kIdcQorMonitorList) != 1) return 0;
  list_ = list.release();  // the page's child now
  Refresh();
  return 1;
}

int CTarnQorMonitorPage::Refresh() {
  if (list_ == nullptr) return 0;
  if (node_ != nullptr) {
    const vzk::ui::WaitCursor wait;
    if (mode_ != 0) {
      node_->LoadListedServers();
      node_->LoadBeatServers();
    } else if (node_->GetListedServerCount() == 0) {
      // The other page's candidates and their edits stay: only what this page shows is read.
      node_->LoadListedServers();
    }
    node_->LoadMonitorServers();
  }
  list_->SetActive(mode_);
  return 1;
}

void CTarnQorMonitorPage::OnRefresh() {
  Refresh();
  repaint();
}

void CTarnQorMonitorPage::OnAddServer() {
  if (node_ == nullptr) return;
  CTarnDefaultServerDlg dlg(this);
  dlg.title = kTarnAddServerTitle;
  dlg.SetPort(DecimalOrZero(node_->GetConnectPort()));
  if (dlg.DoModal() != vzk::ui::kIdOk || dlg.verified == 0) return;
  // A QOR the node knows already, or the node itself, is no new candidate.
  if (dlg.serverName != node_->GetName() && node_->FindListedServer(dlg.serverName) == nullptr)
    node_->AddListedServer(dlg.serverName, dlg.domain, dlg.connectString, DecimalOrZero(dlg.serialNumber));
  node_->CreateOnServerWithId(dlg.serverName, dlg.connectString, dlg.domain, dlg.serialNumber);
  OnSetActive();
  update();
  repaint();
}

void CTarnQorMonitorPage::EnableControls(int flag) {
  const bool on = flag != 0;
  // The sheet recomputes Apply from its applied flag whenever it refreshes its buttons: the
  // flag carries the page's state, and the button follows at once.
  if (CTarnPropertySheet* sheet = TarnSheet()) {
    sheet->SetApplied(on);
    if (QPushButton* apply = sheet->Button(vzk::ui::kCmdApply)) apply->setEnabled(on);
  }
  EnableItem(kIdcQorMonitorAddServer, on);
}

bool CTarnQorMonitorPage::OnSetActive() {
  EnableControls(mode_);
  if (list_ != nullptr) list_->SetActive(mode_);
  return CTarnPropertyPage::OnSetActive();
}

bool CTarnQorMonitorPage::OnKillActive() {
  EnableControls(mode_);
  return CTarnPropertyPage::OnKillActive();
}

void CTarnQorMonitorPage::OnOK() {
  // The read-only page has nothing to send; the editable one sends once for the sheet. A
  // beat list that never came from the QOR is not what the QOR has: reconciling it would
  // drop subscriptions the user never saw.
  if (mode_ != 0 && node_ != nullptr && node_->BeatListRead() != 0) {
    const vzk::ui::WaitCursor wait;
    node_->SyncSubscriptions();
  }
  CTarnPropertyPage::OnOK();
  EnableControls(mode_);
}
