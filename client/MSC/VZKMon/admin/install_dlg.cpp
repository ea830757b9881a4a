#include "vzkmon/install_dlg.h"

#include <string.h>

#include <QListWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tsl/status.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzk/ui/timer.h"
#include "vzkmon/admin_exchange.h"

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef InstallTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnInstallTemplate;
  d.caption = "Install";
  d.cx = 254;
  d.cy = 146;
  d.controls = {
      {kIdcInstallStatusLabel, ControlKind::kStatic, "Status:", 7, 7, 60, 8},
      {kIdcInstallStatus, ControlKind::kListBox, "", 7, 17, 240, 100, vzk::ui::kStyleVScroll},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 70, 124, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 134, 124, 50, 14},
  };
  return d;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A status record's fields; false when the message holds none.
struct StatusFields {
  int32_t location = 0, rc = 0, error = 0;
  std::string text;
};
bool ReadStatus(TIPC_MSG* m, StatusFields* out) {
  TMSG_HEADER h{};
  if (TSESS_ConvertMessage(m, nullptr, 0) != 0 || TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) != 0) return false;
  const unsigned char* d = TSESS_GetMessageData(m);
  if (d == nullptr || h.dataLength < TMSG_STATUS_BYTES) return false;
  std::memcpy(&out->location, d, 4);
  std::memcpy(&out->rc, d + 4, 4);
  std::memcpy(&out->error, d + 8, 4);
  const auto* t = reinterpret_cast<const char*>(d + 12);
  out->text.assign(t, strnlen(t, 128));
  return true;
}

// "<what>: Rc=%d, Loc=%d, Error#=%d/n%s", the "/n" as it stands.
std::string StatusMessage(const char* what, const StatusFields& s) {
  char head[160];
  std::snprintf(head, sizeof head, "%s: Rc=%d, Loc=%d, Error#=%d/n", what, s.rc, s.location, s.error);
  return head + s.text;
}

bool IsReleaseNotice(TIPC_MSG* m) {
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) != 0 || h.type != TMSG_TYPE_COMMAND) return false;
  const auto* d = reinterpret_cast<const char*>(TSESS_GetMessageData(m));
  return d != nullptr && h.dataLength > 0 && std::string(d, strnlen(d, static_cast<size_t>(h.dataLength))) == "RELEASE";
}

void Put(unsigned char* request, size_t at, size_t size, const std::string& text) {
  std::memcpy(request + at, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

CTarnInstallDlg::CTarnInstallDlg(QWidget* parent)
    : vzk::ui::Dialog(InstallTable(), parent), setTimer_(vzk::ui::SetTimer) {
  vzk::ui::SetMessageHandler(this, vzk::ui::kWmTimer, [this](intptr_t id, intptr_t) -> intptr_t {
    OnTimerTick(static_cast<uint32_t>(id));
    return 0;
  });
}

CTarnInstallDlg::~CTarnInstallDlg() {
  if (timerId_ != 0) vzk::ui::KillTimer(this, timerId_);
  timerId_ = 0;
  EndSession();
  explicit_bzero(password_.data(), password_.size());
}

int CTarnInstallDlg::SetConsoleSession(HTSESS session) {
  console_ = session;
  return 1;
}
int CTarnInstallDlg::SetSessionWord(int32_t word) {
  sessionWord_ = word;
  return 1;
}
int CTarnInstallDlg::SetTimeout(int32_t ms) {
  timeout_ = ms;
  return 1;
}
int CTarnInstallDlg::SetQorName(const std::string& text) {
  qorName_ = Upper(text);
  return 1;
}
int CTarnInstallDlg::SetDomain(const std::string& text) {
  domain_ = Upper(text);
  return 1;
}
int CTarnInstallDlg::SetSerial(const std::string& text) {
  serial_ = text;
  return 1;
}
int CTarnInstallDlg::SetAddress(const std::string& text) {
  address_ = text;
  return 1;
}
int CTarnInstallDlg::SetPort(const std::string& text) {
  port_ = text;
  return 1;
}
int CTarnInstallDlg::SetPlatformType(const std::string& text) {
  platformType_ = text;
  return 1;
}
int CTarnInstallDlg::SetUser(const std::string& text) {
  user_ = text;
  return 1;
}
int CTarnInstallDlg::SetPassword(const std::string& text) {
  explicit_bzero(password_.data(), password_.size());
  password_ = text;
  return 1;
}
int CTarnInstallDlg::SetHomeDirectory(const std::string& text) {
  homeDirectory_ = text;
  return 1;
}
int CTarnInstallDlg::SetArchiveFile(const std::string& text) {
  archiveFile_ = text;
  return 1;
}
int CTarnInstallDlg::SetResponseTimeout(const std::string& text) {
  responseTimeout_ = text;
  return 1;
}
int CTarnInstallDlg::SetStartServer(const std::string& text) {
  startServer_ = text;
  return 1;
}

std::array<unsigned char, kTarnInstallRequestBytes> CTarnInstallDlg::BuildRequest() const {
  std::array<unsigned char, kTarnInstallRequestBytes> r{};
  Put(r.data(), 0, 64, address_);
  Put(r.data(), 64, 32, user_);
  Put(r.data(), 96, 32, password_);
  Put(r.data(), 128, 128, archiveFile_);
  Put(r.data(), 256, 128, homeDirectory_);
  Put(r.data(), 384, 32, qorName_);
  Put(r.data(), 416, 16, serial_);
  Put(r.data(), 432, 32, domain_);
  Put(r.data(), 464, 16, platformType_);
  Put(r.data(), 480, 8, startServer_);
  Put(r.data(), 488, 8, port_);
  Put(r.data(), 496, 8, responseTimeout_);
  return r;
}

bool CTarnInstallDlg::OnInitDialog() {
  vzk::ui::Dialog::OnInitDialog();
  EnableItem(vzk::ui::kIdOk, false);
  Start();
  return true;
}

void CTarnInstallDlg::Start() {
  TSESS_LOGIN login{};
  char connect[128] = {};
  // The console's own login, reused for the dialog's session.
  const bool read = TSESS_GetLoginID(console_, login.loginId, 32) >= 0 &&
                    TSESS_GetPassword(console_, login.password, 32) >= 0 &&
                    TSESS_GetLoginExtra(console_, login.extra, 16) >= 0 &&
                    TSESS_GetConnectString(console_, connect, sizeof connect) >= 0;
  const auto forget = [&login] { explicit_bzero(&login, sizeof login); };
  if (!read) {
    forget();
    TarnShowFailure(this, "Failure retrieving connection information!");
    return;
  }
  install_ = TSESS_Allocate();
  if (TIPC_IsBadPointer(install_)) {
    install_ = nullptr;
    forget();
    TarnShowFailure(this, "TSESS_Allocate Failed!");
    return;
  }
  const int loginRc = TSESS_Login(install_, connect, &login, TSESS_LOGIN_CLIENT, timeout_);
  forget();
  if (loginRc != 0) {
    TarnShowFailure(this, "TSESS_Login Failed!");
    return;
  }
  loggedIn_ = 1;

  std::array<unsigned char, kTarnInstallRequestBytes> request = BuildRequest();
  TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE qor{{0, 0, 0}};
  const long sent = TSESS_SendMessage(install_, TMSG_TYPE_INSTALLSERVER, &id, nullptr, 1, &qor,
                                      static_cast<long>(request.size()), request.data(), timeout_);
  explicit_bzero(request.data(), request.size());
  if (sent <= 0) {
    TarnShowFailure(this, "TSESS_SendMessage Failed!");
    return;
  }
  const CTarnReply answer(TSESS_GetMessage(install_, TMSGQ_BY_CMDID, &id, 1, 1, timeout_));
  if (!answer.ok() || answer.get() == nullptr) {
    TarnShowFailure(this, "TSESS_GetMessage Failed!");
    return;
  }
  const long type = TSESS_GetMessageType(answer.get());
  if (type == TMSG_TYPE_INSTALLSERVER_RTN) {
    TMSG_HEADER h{};
    TSESS_ConvertMessage(answer.get(), nullptr, 0);
    TMSG_ReadHeader(TSESS_GetMessageHeader(answer.get()), &h);
    const auto* d = reinterpret_cast<const char*>(TSESS_GetMessageData(answer.get()));
    const size_t length = d != nullptr && h.dataLength > 0 ? static_cast<size_t>(h.dataLength) : 0;
    installationId_.assign(d != nullptr ? d : "", strnlen(d != nullptr ? d : "", std::min<size_t>(length, 15)));
    for (uint32_t t = 1; t <= 9 && timerId_ == 0; ++t)
      if (setTimer_(this, t, kTarnInstallPeriodMs) != 0) timerId_ = t;
    if (timerId_ == 0) {
      TarnShowFailure(this, "SetTimer Failed!");
      return;
    }
    running_ = 1;
    return;
  }
  StatusFields s;
  if (type == TMSG_TYPE_STATUS && ReadStatus(answer.get(), &s))
    TarnShowFailure(this, StatusMessage("Error initiating installation", s));
  else
    TarnShowFailure(this, "Error initiating installation: invalid message type");
}

void CTarnInstallDlg::OnTimerTick(uint32_t id) {
  if (id == 0 || id != timerId_ || running_ == 0 || inTick_) return;
  if (install_ == nullptr || loggedIn_ == 0 || TSESS_IsLoggedIn(install_) != 1) return;
  // A box opened here runs the event loop: later ticks wait until it is answered.
  inTick_ = true;
  ReadReports();
  inTick_ = false;
}

void CTarnInstallDlg::ReadReports() {
  auto* list = ItemAs<QListWidget>(kIdcInstallStatus);
  for (;;) {
    TIPC_MSG* m = TSESS_GetMessage(install_, TMSGQ_OLDEST, nullptr, 1, 1, 0);
    if (m == nullptr) return;
    const CTarnReply report(m);
    if (!report.ok()) {
      // A session that cannot be read (its connection lost) fails on every tick: it is told
      // once, and no more is read from it, rather than a box every tick without end.
      if (timerId_ != 0) vzk::ui::KillTimer(this, timerId_);
      timerId_ = 0;
      vzk::ui::MessageBeep();
      TarnShowFailure(this, "Error duringing installation!");
      return;
    }
    // The QOR's notice that a session went (the installer's, once it reported) is none of
    // the installation's.
    if (IsReleaseNotice(m)) continue;
    StatusFields s;
    if (TSESS_GetMessageType(m) == TMSG_TYPE_STATUS && ReadStatus(m, &s)) {
      if (list != nullptr) {
        list->addItem(QString::fromStdString(s.text));
        list->setCurrentRow(list->count() - 1);
      }
      if (s.rc == 0) {
        EnableItem(vzk::ui::kIdOk, true);
        EnableItem(vzk::ui::kIdCancel, false);
        vzk::ui::MessageBeep(vzk::ui::kBeepDefault);
        vzk::ui::MessageBox(this, "Installation completed successfully", "",
                            vzk::ui::kMbOk | vzk::ui::kMbIconInformation);
      }
    } else if (list != nullptr) {
      list->addItem(QStringLiteral("Error processing installation: invalid message type"));
    }
  }
}

void CTarnInstallDlg::OnOK() {
  succeeded_ = 1;
  EndDialog(vzk::ui::kIdOk);
}

void CTarnInstallDlg::OnCancel() {
  // Escape and the close box come here too: once the installation ended Cancel is disabled,
  // and OK is the way out.
  if (QWidget* cancel = Item(vzk::ui::kIdCancel); cancel != nullptr && !cancel->isEnabled()) return;
  if (running_ == 0) {
    EndDialog(vzk::ui::kIdCancel);
    return;
  }
  std::array<char, kTarnInstallIdBytes> data{};
  std::memcpy(data.data(), installationId_.data(), std::min(installationId_.size(), data.size() - 1));
  TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE qor{{0, 0, 0}};
  if (TSESS_SendMessage(install_, TMSG_TYPE_INSTALLCANCEL, &id, nullptr, 1, &qor, static_cast<long>(data.size()),
                        data.data(), timeout_) <= 0) {
    TarnShowFailure(this, "TSESS_SendMessage Failed!");
  } else {
    const CTarnReply answer(TSESS_GetMessage(install_, TMSGQ_BY_CMDID, &id, 1, 1, timeout_));
    if (!answer.ok() || answer.get() == nullptr) {
      TarnShowFailure(this, "TSESS_GetMessage Failed!");
    } else {
      const long type = TSESS_GetMessageType(answer.get());
      StatusFields s;
      if (type == TMSG_TYPE_INSTALLCANCEL_RTN) {
        running_ = 0;
        // A cancel answer is a status record; a refused or failed cancel says so rather than
        // closing as if the installation had stopped.
        if (ReadStatus(answer.get(), &s) && s.rc < 0)
          TarnShowFailure(this, StatusMessage("Error cancelling installation", s));
      } else if (type == TMSG_TYPE_STATUS && ReadStatus(answer.get(), &s)) {
        TarnShowFailure(this, StatusMessage("Error cancelling installation", s));
      } else {
        TarnShowFailure(this, "Error cancelling installation: invalid message type");
      }
    }
  }
  EndDialog(vzk::ui::kIdCancel);
}

void CTarnInstallDlg::EndSession() {
  if (install_ == nullptr) return;
  if (loggedIn_ != 0) TSESS_Logoff(install_, 1000);
  loggedIn_ = 0;
  TSESS_Free(install_);
  install_ = nullptr;
}
