#include "vzkmon/default_server_dlg.h"

#include "vzk/ui/cursor.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/ip_addr.h"
#include "vzkmon/qor.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

constexpr const char* kNoAddress = "0.0.0.0";
constexpr int kMinPort = 2000;
constexpr int kMaxPort = 32768;

vzk::ui::DialogDef DefaultServerTable() {
  RegisterIPAddrClass();
  vzk::ui::DialogDef d;
  d.id = kDefaultServerDialogId;
  d.caption = "Change Default Server";
  d.cx = 225;
  d.cy = 117;
  d.controls = {
      {kIdcFrame, ControlKind::kGroupBox, "", 7, 4, 152, 106},
      {kIdcIPAddressLabel, ControlKind::kStatic, "IP Address:", 14, 19, 48, 8},
      ControlDef::Custom(kIdcIPAddress, "IPAddr", 64, 16, 88, 13, 0, vzk::ui::kStyleTabStop),
      {-1, ControlKind::kStatic, "TCP/IP Port:", 14, 37, 48, 8},
      {kIdcPort, ControlKind::kEdit, "", 64, 35, 40, 12, vzk::ui::kStyleNumber},
      {kIdcFind, ControlKind::kPushButton, "&Find", 108, 34, 44, 14},
      {kIdcServerNameLabel, ControlKind::kStatic, "Server Name:", 14, 64, 48, 8},
      {kIdcServerName, ControlKind::kEdit, "", 64, 62, 88, 12, vzk::ui::kStyleReadOnly},
      {kIdcDomainLabel, ControlKind::kStatic, "Domain:", 14, 84, 48, 8},
      {kIdcDomain, ControlKind::kEdit, "", 64, 82, 88, 12, vzk::ui::kStyleReadOnly},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 167, 7, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 167, 24, 50, 14},
      {kIdcDefaultServerHelp, ControlKind::kPushButton, "&Help", 167, 41, 50, 14},
  };
  return d;
}

}  // namespace

CTarnDefaultServerDlg::CTarnDefaultServerDlg(QWidget* parent) : vzk::ui::Dialog(DefaultServerTable(), parent) {
  OnCommand(kIdcFind, [this]() { OnFind(); });
  OnCommand(kIdcDefaultServerHelp, [this]() {
    vzk::ui::HelpRequest r;
    r.file = "vzkmon.hlp";
    r.command = vzk::ui::HelpCommand::kKeyword;
    r.keyword = "Change Default Server";
    vzk::ui::ShowHelp(this, r);
  });
  OnNotify(kIdcPort, vzk::ui::ControlNotify::kChanged, [this]() { verified = 0; });
}

bool CTarnDefaultServerDlg::OnInitDialog() {
  vzk::ui::Dialog::OnInitDialog();
  verified = 0;
  if (!title.empty()) setWindowTitle(QString::fromStdString(title));
  nameEdit_.SubclassDlgItem(kIdcServerName, this);
  return true;
}

void CTarnDefaultServerDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcServerName, serverName);
  dx.MaxChars(kIdcServerName, serverName, 31);
  dx.Int(kIdcPort, port);
  dx.Range(kIdcPort, port, kMinPort, kMaxPort);
  dx.Text(kIdcDomain, domain);
  DDX_IPAddr(dx, kIdcIPAddress, ipAddress);
}

void CTarnDefaultServerDlg::OnFind() {
  if (!UpdateData(true)) return;
  CTarnCQORList list;
  int filled = 0;
  {
    vzk::ui::WaitCursor wait;
    filled = list.FillFromEnumeration(ipAddress, port, findTimeoutMs);
  }
  if (filled == 0 || list.IsEmpty()) {
    vzk::ui::MessageBox(this, kTextNoServerFound);
    verified = 0;
    return;
  }
  vzk::ui::Tone(4500, 100);
  const std::string portText = std::to_string(port);
  CTarnCQOR* found = list.FindByHostPort(ipAddress, portText);
  // A server answers enumeration on a port of its own beside its clients' port: when no
  // answer has the typed port, the first from the typed host is the one; the typed port
  // stays, as the Server Logon enumerates there.
  for (int i = 0; found == nullptr && i < list.GetCount(); ++i)
    if (list.GetAt(i)->GetConnectHost() == ipAddress) found = list.GetAt(i);
  if (found == nullptr) {
    verifiedAddress = kNoAddress;
    verified = 0;
    return;
  }
  serverName = found->GetName();
  verifiedPort = port;
  verified = 1;
  verifiedAddress = ipAddress;
  domain = found->GetDomainName();
  connectString = found->GetConnectString();
  serialNumber = found->GetSerial();
  UpdateData(false);
}

void CTarnDefaultServerDlg::OnOK() {
  if (!UpdateData(true)) return;  // the refusal's message was shown; the dialog stays
  if (verifiedAddress == ipAddress && verifiedPort == port) verified = 1;
  else if (verifiedAddress != kNoAddress) {
    verified = 0;
    verifiedPort = port;
  }
  if (verified == 0 && ipAddress != kNoAddress && port != 0) OnFind();
  EndDialog(vzk::ui::kIdOk);
}
