#include "vzkmon/unix_install_dlg.h"

#include <string.h>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/install_dlg.h"
#include "vzkmon/install_file_dlg.h"

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef UnixInstallTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnUnixInstallTemplate;
  d.caption = "Admin";
  d.cx = 222;
  d.cy = 86;
  constexpr int kLabelW = 80, kFieldX = 90, kFieldW = 124;
  d.controls = {
      {kIdcUnixInstallUserLabel, ControlKind::kStatic, "User:", 7, 10, kLabelW, 8},
      {kIdcUnixInstallUser, ControlKind::kEdit, "", kFieldX, 8, kFieldW, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcUnixInstallPasswordLabel, ControlKind::kStatic, "Password:", 7, 26, kLabelW, 8},
      {kIdcUnixInstallPassword, ControlKind::kEdit, "", kFieldX, 24, kFieldW, 12,
       vzk::ui::kStylePassword | vzk::ui::kStyleAutoHScroll},
      {kIdcUnixInstallHomeLabel, ControlKind::kStatic, "Home Directory:", 7, 42, kLabelW, 8},
      {kIdcUnixInstallHome, ControlKind::kEdit, "", kFieldX, 40, kFieldW, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcUnixInstallInstall, ControlKind::kPushButton, "Install", 7, 64, 48, 14},
      {kIdcUnixInstallStart, ControlKind::kPushButton, "Start", 61, 64, 48, 14},
      {kIdcUnixInstallStop, ControlKind::kPushButton, "Stop", 115, 64, 48, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 167, 64, 48, 14},
  };
  return d;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

CTarnUnixInstallDlg::CTarnUnixInstallDlg(QWidget* parent) : vzk::ui::Dialog(UnixInstallTable(), parent) {
  OnCommand(kIdcUnixInstallInstall, [this] { OnInstall(); });
  // Start and Stop, and the edits' changes, do nothing.
  OnCommand(kIdcUnixInstallStart, [] {});
  OnCommand(kIdcUnixInstallStop, [] {});
}

CTarnUnixInstallDlg::~CTarnUnixInstallDlg() { explicit_bzero(password.data(), password.size()); }

int CTarnUnixInstallDlg::SetSession(HTSESS session) {
  session_ = session;
  return 1;
}
int CTarnUnixInstallDlg::SetSessionWord(int32_t word) {
  sessionWord_ = word;
  return 1;
}
int CTarnUnixInstallDlg::SetTimeout(int32_t ms) {
  timeout_ = ms;
  return 1;
}
int CTarnUnixInstallDlg::SetQorName(const std::string& text) {
  qorName_ = Upper(text);
  return 1;
}
int CTarnUnixInstallDlg::SetDomain(const std::string& text) {
  domain_ = Upper(text);
  return 1;
}
int CTarnUnixInstallDlg::SetSerial(const std::string& text) {
  serial_ = text.empty() || text == "0" ? "1" : text;
  return 1;
}
int CTarnUnixInstallDlg::SetAddress(const std::string& text) {
  address_ = text;
  return 1;
}
int CTarnUnixInstallDlg::SetPort(const std::string& text) {
  port_ = text;
  return 1;
}
int CTarnUnixInstallDlg::SetPlatformType(const std::string& text) {
  platformType_ = text;
  return 1;
}

std::string CTarnUnixInstallDlg::ArchiveFor(const std::string& platformType) {
  if (platformType == kTarnTypeHp10) return kTarnArchiveHp10;
  if (platformType == kTarnTypeHp11) return kTarnArchiveHp11;
  return "";
}

void CTarnUnixInstallDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcUnixInstallHomeLabel, label_);
  dx.MaxChars(kIdcUnixInstallHomeLabel, label_, 31);
  dx.Text(kIdcUnixInstallUser, user);
  dx.MaxChars(kIdcUnixInstallUser, user, 31);
  dx.Text(kIdcUnixInstallPassword, password);
  dx.MaxChars(kIdcUnixInstallPassword, password, 31);
  dx.Text(kIdcUnixInstallHome, homeDirectory);
  dx.MaxChars(kIdcUnixInstallHome, homeDirectory, 127);
}

bool CTarnUnixInstallDlg::OnInitDialog() {
  vzk::ui::Dialog::OnInitDialog();
  EnableItem(kIdcUnixInstallStart, false);
  EnableItem(kIdcUnixInstallStop, false);
  return true;
}

void CTarnUnixInstallDlg::OnInstall() {
  if (!UpdateData(true)) return;
  CTarnInstallFileDlg file(this);
  file.archiveFile = ArchiveFor(platformType_);
  file.serial = serial_;
  file.responseTimeout = "10";
  file.startServer = 1;
  if (file.DoModal() != vzk::ui::kIdOk) return;
  CTarnInstallDlg progress(this);
  progress.SetConsoleSession(session_);
  progress.SetSessionWord(sessionWord_);
  progress.SetTimeout(timeout_);
  progress.SetQorName(qorName_);
  progress.SetDomain(domain_);
  progress.SetSerial(file.serial);
  progress.SetAddress(address_);
  progress.SetPort(port_);
  progress.SetPlatformType(platformType_);
  progress.SetUser(user);
  progress.SetPassword(password);
  progress.SetHomeDirectory(homeDirectory);
  progress.SetArchiveFile(file.archiveFile);
  progress.SetResponseTimeout(file.responseTimeout);
  progress.SetStartServer(file.startServer != 0 ? "No" : "Yes");
  if (progress.DoModal() == vzk::ui::kIdOk && progress.IsSucceeded() != 0) {
    SetItemText(vzk::ui::kIdCancel, "Close");
    installed_ = 1;
  }
}
