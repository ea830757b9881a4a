/*
 * Runs the logon dialog, from choosing a server to handing over a logged-in session. OnInitDialog
 * reads the stored defaults, enumerates the servers on the resulting port and proposes one, with
 * its cached login if there is one. OnOK enumerates again, finds the server by name and logs in,
 * and ends the dialog only on success; an automatic login posts that same call. The session
 * belongs to the dialog until GetSession takes it. The server list is made in OnInitDialog, so the
 * button handlers and OnOK need the dialog to be initialised first.
 */
#include "vzkmon/server_logon_dlg.h"

#include <string.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "vzk/ui/app_icon.h"
#include "vzk/ui/cursor.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/cfg_read.h"
#include "vzkmon/default_server_dlg.h"
#include "vzkmon/program_path.h"

namespace {

using vzk::ui::ControlKind;

constexpr int kFieldChars = 31;
constexpr long kLoginWaitMs = 5000;
constexpr long kTextMax = 255;
constexpr int kMinPort = 2000;
constexpr int kMaxPort = 32767;
constexpr const char* kQors = "QORS";

vzk::ui::DialogDef ServerLogonTable() {
  vzk::ui::DialogDef d;
  d.id = kServerLogonDialogId;
  d.caption = "Server Logon";
  d.cx = 281;
  d.cy = 219;
  d.controls = {
      {kIdcLogonIcon, ControlKind::kStatic, "", 10, 10, 21, 20},
      {kIdcLogonTitle, ControlKind::kStatic, "Application Name and Version", 40, 12, 200, 10, vzk::ui::kStyleCenter},
      {kIdcLogonSecondLine, ControlKind::kStatic, "", 40, 26, 200, 10, vzk::ui::kStyleCenter},
      {kIdcLogonServerLabel, ControlKind::kStatic, "Server:", 14, 54, 50, 8, vzk::ui::kStyleRight},
      {kIdcLogonServer, ControlKind::kComboBox, "", 70, 52, 112, 80, vzk::ui::kStyleSort | vzk::ui::kStyleVScroll},
      {kIdcLogonUserLabel, ControlKind::kStatic, "User:", 14, 74, 50, 8, vzk::ui::kStyleRight},
      {kIdcLogonUser, ControlKind::kEdit, "", 70, 72, 112, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcLogonPasswordLabel, ControlKind::kStatic, "Password:", 14, 94, 50, 8, vzk::ui::kStyleRight},
      {kIdcLogonPassword, ControlKind::kEdit, "", 70, 92, 112, 12, vzk::ui::kStylePassword | vzk::ui::kStyleAutoHScroll},
      {kIdcLogonSavePassword, ControlKind::kCheckBox, "Save &Password", 70, 110, 112, 10},
      {kIdcLogonRefreshServers, ControlKind::kPushButton, "&Refresh Servers", 190, 51, 84, 14},
      {kIdcLogonChangeDefault, ControlKind::kPushButton, "Change &Default Server", 190, 71, 84, 14},
      {kIdcLogonStatus, ControlKind::kStatic, "Status", 10, 130, 261, 52, vzk::ui::kStyleCenter},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 60, 194, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 116, 194, 50, 14},
      {kIdcLogonHelp, ControlKind::kPushButton, "Help", 172, 194, 50, 14},
  };
  return d;
}

void Message(QWidget* owner, const std::string& text, uint32_t icon = vzk::ui::kMbIconExclamation) {
  vzk::ui::MessageBox(owner, text, "", vzk::ui::kMbOk | icon);
}

// A text entry with its terminating zero.
long WriteText(HCFG h, const char* parent, const char* name, const std::string& value) {
  return TSL_CfgWrite(h, parent, name, T_STRING, static_cast<long>(value.size() + 1), value.c_str());
}

// Copies at most 31 bytes, so a 40-byte text loses its last 9. Clearing the field first supplies
// the terminating zero, which needs TSESS_FIELD to be above 31.
void CopyField(char* field, const std::string& text) {
  std::memset(field, 0, TSESS_FIELD);
  std::memcpy(field, text.data(), std::min(text.size(), static_cast<size_t>(kFieldChars)));
}

}  // namespace

CTarnServerLogonDlg::CTarnServerLogonDlg(QWidget* parent) : vzk::ui::Dialog(ServerLogonTable(), parent) {
  OnCommand(kIdcLogonRefreshServers, [this]() { OnRefreshServers(); });
  OnCommand(kIdcLogonChangeDefault, [this]() { OnChangeDefaultServer(); });
  OnCommand(kIdcLogonHelp, [this]() {
    vzk::ui::HelpRequest r;
    r.file = "vzkmon.hlp";
    r.command = vzk::ui::HelpCommand::kKeyword;
    r.keyword = "Server Logon";
    vzk::ui::ShowHelp(this, r);
  });
  OnNotify(kIdcLogonServer, vzk::ui::ControlNotify::kDropDown, [this]() {
    auto* box = ItemAs<QComboBox>(kIdcLogonServer);
    // Opening the list with no current row selects the first one; a row already chosen is kept.
    if (box != nullptr && box->count() > 0 && box->currentIndex() < 0) box->setCurrentIndex(0);
  });
}

// Frees a session that was never taken with GetSession; after a normal OK and GetSession there is
// none left.
CTarnServerLogonDlg::~CTarnServerLogonDlg() {
  FreeSession();
  Wipe();
}

void CTarnServerLogonDlg::Wipe() {
  // The bytes are overwritten before clear, which by itself only sets the length to zero and
  // leaves them in memory.
  explicit_bzero(password_.data(), password_.size());
  password_.clear();
}

void CTarnServerLogonDlg::SetPassword(const std::string& text) {
  // The old password is wiped first because the assignment may move to a new buffer and leave the
  // old bytes behind.
  Wipe();
  password_ = Cut(text);
}

void CTarnServerLogonDlg::FreeSession() {
  if (session_ == nullptr) return;
  TSESS_Free(session_);
  // Set to null so that the destructor, OnCancel and the next OnOK can call this again without a
  // second free.
  session_ = nullptr;
}

// Passes ownership on: the dialog forgets the session and its destructor will not free it. A
// second call returns null.
HTSESS CTarnServerLogonDlg::GetSession() {
  HTSESS s = session_;
  session_ = nullptr;
  return s;
}

bool CTarnServerLogonDlg::OnInitDialog() {
  servers_ = std::make_unique<CTarnCQORList>();
  const QIcon icon = vzk::ui::ApplicationIcon();
  auto* iconBox = ItemAs<QLabel>(kIdcLogonIcon);
  if (icon.isNull() || iconBox == nullptr) {
    vzk::ui::MessageBeep();
    Message(this, kTextLogonNoIcon);
  } else {
    iconBox->setPixmap(icon.pixmap(iconBox->size()));
  }
  if (auto* box = ItemAs<QComboBox>(kIdcLogonServer)) {
    nameEdit_.Attach(box->lineEdit());
    if (box->lineEdit() != nullptr) box->lineEdit()->setMaxLength(kFieldChars);
  }
  for (int id : {kIdcLogonUser, kIdcLogonPassword})
    if (auto* e = ItemAs<QLineEdit>(id)) e->setMaxLength(kFieldChars);

  ReadDefaults();
  // A default counts only with name, address and port together. If one is missing all three are
  // cleared, so later steps need to test only defaultServer_. This comes before the enumeration
  // because it may change the port that is asked.
  if (!defaultServer_.empty() && !defaultAddress_.empty() && !defaultPortText_.empty()) {
    server_ = defaultServer_;
    port_ = std::atol(defaultPortText_.c_str());
  } else {
    defaultServer_.clear();
    defaultAddress_.clear();
    defaultPortText_.clear();
  }
  // Tested only where there is no default and no local server; there it is the name given through
  // SetServer, or empty.
  const std::string automaticServer = automatic_ ? server_ : std::string();
  servers_->FillFromEnumeration("0", port_, enumTimeout_);
  servers_->FillComboBox(ItemAs<QComboBox>(kIdcLogonServer));
  if (!defaultServer_.empty()) {
    // A user name already set asks for that user's saved login, an empty one for the server's last
    // user. When nothing is cached both values stay as they were.
    GetCachedLogin(server_, &user_, &password_);
  } else {
    std::string local;
    if (servers_->GetLocalQorName(&local) == 1) {
      server_ = local;
      GetCachedLogin(server_, &user_, &password_);
    } else if (!automatic_) {
      // The last non-local server is proposed only when some server answered; it need not be among
      // those that did.
      if (!lastNonLocal_.empty() && !servers_->IsEmpty()) server_ = lastNonLocal_;
    } else if (automaticServer.empty() && !servers_->IsEmpty() && servers_->GetAt(0) != nullptr) {
      // An automatic login with nothing selected takes the first server.
      server_ = servers_->GetAt(0)->GetName();
    }
  }
  if (auto* t = ItemAs<QLabel>(kIdcLogonTitle)) t->setText(QString::fromStdString(title_));
  SetItemText(kIdcLogonSecondLine, secondLine_);
  status_.clear();
  SetItemText(kIdcLogonStatus, status_);
  vzk::ui::Dialog::OnInitDialog();
  // Asks for an exact match; a name that is not listed is put into the edit field as text.
  SelectInCombo(server_, false);
  CenterWindow(parentWidget());
  // Posted: the dialog is on the screen and in its modal loop when the login starts.
  if (automatic_) QTimer::singleShot(0, this, [this]() { OnOK(); });
  return true;
}

// Fills the members as far as the entries go and leaves the rest empty; OnInitDialog decides
// whether they make a usable default. Without a configuration file nothing is read and no message
// is shown.
void CTarnServerLogonDlg::ReadDefaults() {
  if (configFile_.empty()) return;
  vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile_), 0);
  if (!cfg.ok()) {
    Message(this, "Error opening config file - Default Server not retrieved!");
    return;
  }
  HCFG h = cfg.get();
  // A missing entry is no error: it leaves its value empty.
  auto read = [&](const char* name, std::string* out, const char* error) {
    const long rc = vzkmon_cfg::ReadText(h, kQors, name, kTextMax, out);
    // -3 means that the entry does not exist, which is normal before anything was saved; other
    // negative results are reported.
    if (rc == -3) return true;
    if (rc < 0) {
      out->clear();
      Message(this, error);
      return false;
    }
    return true;
  };
  // The result is ignored on purpose of order: a failure here is reported but does not keep the
  // default server from being read.
  read("LastNonLocal", &lastNonLocal_, "Error reading config file - Last Non-Local Server not retrieved!");
  if (!read("DefaultQOR", &defaultServer_, "Error reading config file - Default Server not retrieved!")) return;
  if (defaultServer_.empty()) return;
  if (!read("DefaultIPAddress", &defaultAddress_, "Error reading config file - Default IP Address not retrieved!"))
    return;
  int32_t port = 0;
  const long rc = vzkmon_cfg::ReadLong(h, kQors, "DefaultIPPort", &port);
  // Kept as text so that a missing port (empty) differs from a stored 0, which becomes "0".
  if (rc >= 0) defaultPortText_ = std::to_string(port);
  else if (rc != -3) Message(this, "Error reading config file - Default IP Port not retrieved!");
}

void CTarnServerLogonDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.ComboText(kIdcLogonServer, server_);
  dx.Text(kIdcLogonUser, user_);
  dx.Text(kIdcLogonPassword, password_);
  dx.Check(kIdcLogonSavePassword, savePassword_);
  // The edit limits count characters while Cut counts bytes, so a text with non-ASCII letters may
  // still be shortened here.
  if (dx.saving()) {
    server_ = Cut(server_);
    user_ = Cut(user_);
    password_ = Cut(password_);
  }
}

void CTarnServerLogonDlg::ShowStatus(const std::string& text) {
  status_ = text;
  // The status keeps its line ends as given; the label breaks at each.
  std::string shown = text;
  // Each pass removes one "\r", so the loop ends; status_ keeps the text as given for GetStatus.
  for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.replace(at, 2, "\n");
  SetItemText(kIdcLogonStatus, shown);
  // Paints at once instead of waiting for the event loop, which does not run while OnOK goes on
  // into the login call.
  if (QWidget* w = Item(kIdcLogonStatus)) w->repaint();
}

// Takes the first match: the whole text exactly, or a prefix in any letter case, where "al" finds
// "Alpha". Without a match the name goes into the edit field.
void CTarnServerLogonDlg::SelectInCombo(const std::string& name, bool byPrefix) {
  auto* box = ItemAs<QComboBox>(kIdcLogonServer);
  if (box == nullptr) return;
  const QString n = QString::fromStdString(name);
  int i = -1;
  // An empty name is kept out of the search because every row starts with an empty prefix.
  if (!n.isEmpty()) {
    for (int k = 0; k < box->count() && i < 0; ++k) {
      const QString t = box->itemText(k);
      if (byPrefix ? t.startsWith(n, Qt::CaseInsensitive) : t == n) i = k;
    }
  }
  if (i >= 0) box->setCurrentIndex(i);
  else box->setEditText(n);
}

// Every failure returns with the dialog still open and no session held, so the user can correct
// the input and press OK again.
void CTarnServerLogonDlg::OnOK() {
  if (!UpdateData(true)) return;
  FreeSession();
  HTSESS s = TSESS_Allocate();
  // Both null and -1 count as failure and are tested before session_ is set, so FreeSession never
  // gets such a handle.
  if (s == nullptr || s == reinterpret_cast<HTSESS>(-1)) {
    ShowStatus(kTextAllocateFailed);
    return;
  }
  session_ = s;
  // The answers are added to the list, not put in its place: a server that Change Default Server
  // added by hand must remain to be found by name.
  servers_->FillFromEnumeration("0", port_, enumTimeout_);
  // Points into an object owned by servers_, so the list must not be emptied before the last use
  // of found below.
  const CTarnCQOR* found = servers_->FindByName(server_);
  if (found == nullptr) {
    ShowStatus(kTextServerNotFound);
    FreeSession();
    return;
  }
  // A login is saved only once it worked.
  const bool typed = !password_.empty();
  // With no password typed the saved login is tried. It is not saved again afterwards, as typed
  // stays false.
  if (!typed) GetCachedLogin(server_, &user_, &password_);
  ShowStatus(" ");
  // Filled before the login is tried, so after a failed attempt the object already describes this
  // server; only OK means that a login took place.
  if (qor_ != nullptr) {
    qor_->SetName(found->GetName());
    qor_->SetDomainName(found->GetDomainName());
    qor_->SetLocal(found->IsLocal());
    qor_->SetSerial(found->GetSerial());
    qor_->SetConnectString(found->GetConnectString());
  }
  TSESS_LOGIN login{};
  CopyField(login.loginId, user_);
  CopyField(login.password, password_);
  CopyField(login.extra, found->GetSerial());
  const int rc = TSESS_Login(session_, found->GetConnectString().c_str(), &login, TSESS_LOGIN_CLIENT, kLoginWaitMs);
  // The structure holds a copy of the password, so it is cleared as soon as the call returns,
  // whatever the result.
  explicit_bzero(&login, sizeof login);
  if (rc != 0) {
    // For server ALPHA and user BOB the text is "Login to Server (ALPHA)", a line end, then "for
    // user (BOB) failed!".
    ShowStatus((found->IsLocal() != 0 ? std::string("Login to local server\r\n")
                                      : "Login to Server (" + found->GetName() + ")\r\n") +
               "for user (" + user_ + ") failed!");
    FreeSession();
    return;
  }
  if (typed && savePassword_ != 0) SaveCachedLogin(server_, user_, password_);
  // A local server is not recorded, since OnInitDialog finds it by its flag. Trouble with the
  // configuration file is reported but does not undo the login.
  if (found->IsLocal() == 0) {
    lastNonLocal_ = found->GetName();
    if (!configFile_.empty()) {
      vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile_), TSL_CFG_READWRITE);
      if (!cfg.ok()) Message(this, "Error saving last non-local Server");
      else if (WriteText(cfg.get(), kQors, "LastNonLocal", lastNonLocal_) < 0)
        Message(this, "Error writing last non-local Server");
    }
  }
  TSESS_SetTimeout(session_, msgTimeout_);
  // The session stays in session_ for GetSession; the password has no further use and is wiped
  // before the dialog ends.
  Wipe();
  EndDialog(vzk::ui::kIdOk);
}

void CTarnServerLogonDlg::OnCancel() {
  // Frees the session before the base class closes the dialog, so GetSession returns null after
  // Cancel.
  FreeSession();
  Wipe();
  vzk::ui::Dialog::OnCancel();
}

void CTarnServerLogonDlg::Enumerate() {
  // Filling only appends, so the old entries go first. Pointers taken from the list earlier are
  // invalid afterwards.
  servers_->DeleteAll();
  servers_->FillFromEnumeration("0", port_, enumTimeout_);
}

void CTarnServerLogonDlg::OnRefreshServers() {
  vzk::ui::BeginWaitCursor();
  auto* box = ItemAs<QComboBox>(kIdcLogonServer);
  Enumerate();
  // Read before the box is cleared, as clearing also empties the edit field; without a local
  // server this text is the choice to keep.
  const std::string shown = box != nullptr ? box->currentText().toStdString() : std::string();
  if (box != nullptr) {
    box->clear();
    servers_->FillComboBox(box);
  }
  std::string local;
  if (servers_->GetLocalQorName(&local) == 1) {
    server_ = local;
    if (local != shown) {
      // The wait cursor is lifted while the message waits for the user, then set again so that the
      // closing EndWaitCursor still has its partner.
      vzk::ui::EndWaitCursor();
      Message(this, "A local Server (" + local + ") has been found and made the default Server!",
              vzk::ui::kMbIconInformation);
      vzk::ui::BeginWaitCursor();
    }
    if (box != nullptr && box->findText(QString::fromStdString(local)) < 0) box->addItem(QString::fromStdString(local));
    SelectInCombo(local, false);
  } else {
    server_ = shown;
  }
  // Separate variables, with the user empty, ask for the last user of the newly chosen server;
  // what is in the fields is replaced only when a login is found.
  std::string user, password;
  if (GetCachedLogin(server_, &user, &password) == 1) {
    user_ = user;
    password_ = password;
    SetItemText(kIdcLogonUser, user_);
    SetItemText(kIdcLogonPassword, password_);
    SelectInCombo(server_, false);
  }
  // Clears the local copy, which the destructor of the string would leave in memory.
  explicit_bzero(password.data(), password.size());
  vzk::ui::EndWaitCursor();
}

void CTarnServerLogonDlg::OnChangeDefaultServer() {
  // Takes over what the user has typed, so that UpdateData(false) at the end does not put older
  // values back into the fields.
  UpdateData(true);
  CTarnDefaultServerDlg dlg(this);
  dlg.serverName = defaultServer_;
  dlg.title = "Change Default Server";
  dlg.SetPort(static_cast<int>(port_));
  dlg.SetIPAddress(defaultAddress_);
  dlg.findTimeoutMs = enumTimeout_;
  const int result = dlg.DoModal();
  // -1 means that the dialog could not be shown; a Cancel returns below and leaves the default
  // server and port as they are.
  if (result == -1) {
    vzk::ui::MessageBeep();
    Message(this, kTextDefaultServerFailed, vzk::ui::kMbIconStop);
    return;
  }
  if (result != vzk::ui::kIdOk) return;
  auto* box = ItemAs<QComboBox>(kIdcLogonServer);
  // A verified server becomes both the current choice and the stored default; otherwise OK removes
  // the default.
  if (dlg.verified != 0) {
    server_ = dlg.serverName;
    defaultServer_ = dlg.serverName;
    port_ = dlg.verifiedPort;
    defaultAddress_ = dlg.verifiedAddress;
    defaultPortText_ = std::to_string(dlg.verifiedPort);
    if (box != nullptr) {
      int i = -1;
      // The same prefix rule as SelectInCombo with true, so a row is added exactly when that call
      // would find none.
      for (int k = 0; k < box->count() && i < 0; ++k)
        if (box->itemText(k).startsWith(QString::fromStdString(server_), Qt::CaseInsensitive)) i = k;
      if (i < 0) box->addItem(QString::fromStdString(server_));
    }
    SelectInCombo(server_, true);
    // Put into the list so that OnOK can find the server by name even if it does not answer the
    // enumeration. The local flag stays 0.
    auto qor = std::make_unique<CTarnCQOR>();
    qor->SetName(dlg.serverName);
    qor->SetConnectString(dlg.connectString);
    qor->SetDomainName(dlg.domain);
    qor->SetSerial(dlg.serialNumber);
    // Taken before the move, after which qor is null.
    const std::string host = qor->GetConnectHost();
    servers_->AddTail(std::move(qor));
    if (!configFile_.empty()) {
      vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile_), TSL_CFG_READWRITE);
      if (cfg.ok()) {
        const int32_t port = dlg.verifiedPort;
        WriteText(cfg.get(), kQors, "DefaultQOR", defaultServer_);
        WriteText(cfg.get(), kQors, "DefaultIPAddress", host);
        // The length 4 is the size of the int32_t; passing port_ itself, a long, would not match
        // it everywhere.
        TSL_CfgWrite(cfg.get(), kQors, "DefaultIPPort", T_LONG, 4, &port);
      }
    }
  } else {
    if (dlg.port != port_ && port_ >= kMinPort && port_ <= kMaxPort) {
      port_ = dlg.port;
      Enumerate();
      if (box != nullptr) {
        // The rows come from the list that was just replaced, so they are rebuilt before the port
        // change is passed on.
        box->clear();
        servers_->FillComboBox(box);
      }
      if (portChanged_) portChanged_(port_);
    }
    defaultServer_.clear();
    if (!configFile_.empty()) {
      vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile_), TSL_CFG_READWRITE);
      // Only the name is deleted. ReadDefaults stops at a missing name, so a stored address and
      // port have no effect without it.
      if (cfg.ok()) TSL_CfgDelete(cfg.get(), kQors, "DefaultQOR", 1);
    }
  }
  UpdateData(false);
}

// *user is an input as well: empty asks for the last user of the server. On 0 both texts are
// unchanged.
int CTarnServerLogonDlg::GetCachedLogin(const std::string& server, std::string* user, std::string* password) const {
  if (configFile_.empty()) return 0;
  return cache_.Get(server, user, password);
}

int CTarnServerLogonDlg::SaveCachedLogin(const std::string& server, const std::string& user,
                                         const std::string& password) const {
  // Returns 0 with nothing saved; OnOK ignores the result, so a login that cannot be cached still
  // succeeds.
  if (configFile_.empty()) return 0;
  return cache_.Save(server, user, password);
}
