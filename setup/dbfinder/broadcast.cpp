/*
 * Lets the user pick a server from a list or enter its address, and leaves its name and address in
 * the shared wizard data. FillList builds the list from the QOR data file and from the servers
 * that answer an enumeration, and the entries are cached for later visits. An entered address is
 * looked up and logged in to at once, whereas a new pick from the list just drops the old
 * connection. An answered record waits in pending_ and reaches the file through LoggedIn, after a
 * login.
 */
#include "dbfinder/broadcast.h"

#include <strings.h>

#include <QComboBox>
#include <array>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "dbfinder/combo_items.h"
#include "dbfinder/ip_address_ctrl.h"
#include "dbfinder/messages.h"
#include "dbfinder/pictures.h"
#include "dbfinder/qor_name.h"
#include "dbfinder/server_login.h"
#include "dbfinder/transparent_bitmap.h"
#include "dbfinder/wizard_dlg.h"
#include "qelif.h"
#include "vzk/ui/cursor.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

constexpr const char* kClientPrefix = "SOCKET,STREAM,CLIENT,";
// Three words of six letters, each with its comma: 3 * 7 = 21. It must follow any change to the
// prefix.
constexpr size_t kClientPrefixLength = 21;

vzk::ui::DialogDef Table() {
  return PageTemplate(kIddBroadcast, 312, 166,
                      {
                          {kIdcListMode, ControlKind::kRadioButton, "Select a Zelko Varnosk server from the list:", 20,
                           44, 260, 10, vzk::ui::kStyleGroup},
                          {kIdcServerList, ControlKind::kComboBox, "", 34, 58, 190, 80,
                           vzk::ui::kStyleDropDownList | vzk::ui::kStyleSort | vzk::ui::kStyleVScroll},
                          {kIdcAddressMode, ControlKind::kRadioButton,
                           "Enter an IP address and a port of a Zelko Varnosk server", 20, 84, 260, 10},
                          {-1, ControlKind::kStatic, "IP Address", 34, 102, 44, 8},
                          IpAddressCtrl(kIdcIpAddress, 80, 100, 80, 12),
                          {-1, ControlKind::kStatic, "Port", 172, 102, 20, 8},
                          {kIdcPort, ControlKind::kEdit, "", 194, 100, 34, 12, vzk::ui::kStyleNumber},
                          TransparentBitmap(kIdcBroadcastBitmap, 250, 110, 30, 30),
                      });
}

// The connect string without its leading "SOCKET,STREAM,CLIENT,".
std::string HostAndPort(const std::string& connect) {
  // Case is ignored because connect strings also come in lower case:
  // "socket,stream,client,host,12203" gives "host,12203". Other forms come back whole.
  if (connect.size() >= kClientPrefixLength && strncasecmp(connect.c_str(), kClientPrefix, kClientPrefixLength) == 0)
    return connect.substr(kClientPrefixLength);
  return connect;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

CBroadcast::CBroadcast(CWizardDlg& wizard) : CWizardPage(wizard, Table(), 169) {
  OnNotify(kIdcListMode, vzk::ui::ControlNotify::kClicked, [this] { SetListMode(true); });
  OnNotify(kIdcAddressMode, vzk::ui::ControlNotify::kClicked, [this] { SetListMode(false); });
  OnNotify(kIdcServerList, vzk::ui::ControlNotify::kSelChange, [this] { OnServerChosen(); });
}

void CBroadcast::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcPort, port);
  dx.MaxChars(kIdcPort, port, 5);
}

bool CBroadcast::OnInitDialog() {
  if (auto* b = dynamic_cast<CTransparentBitmap*>(Item(kIdcBroadcastBitmap))) {
    b->SetTransparentColor(kSilver);
    b->SetBitmap(LoadPicture(kBitmapList));
  }
  return CWizardPage::OnInitDialog();
}

// Switches just the controls; the caller must see to it that the radio buttons agree.
void CBroadcast::SetListMode(bool list) {
  EnableItem(kIdcServerList, list);
  EnableItem(kIdcIpAddress, !list);
  EnableItem(kIdcPort, !list);
}

void CBroadcast::OnServerChosen() {
  const std::string text = ItemText(kIdcServerList);
  // Splits at the first comma only, as the address has another one before its port.
  const size_t comma = text.find(',');
  chosenName = text.substr(0, comma);
  chosenAddress = comma == std::string::npos ? std::string() : text.substr(comma + 1);
  freshSelection = 1;
  // Keys of answered_ are upper case, while an entry from the data file keeps its own spelling. A
  // server known from the file alone has no record here, so nothing is left to add after its
  // login.
  const auto it = answered_.find(Upper(text));
  pending_ = it == answered_.end() ? std::nullopt : std::optional<QorRecord>(it->second);
  UpdateData(true);
}

bool CBroadcast::OnSetActive() {
  // Coming back to this page keeps the choice as it was; the list and the defaults are set up
  // again on a forward arrival.
  if (ReachedForward()) {
    vzk::ui::WaitCursor wait;
    if (!cache_) {
      FillList();
      Wizard().HideStartWindow();
    } else {
      // Emptied first: every pass would add the cache again to what the list holds.
      auto* list = ItemAs<QComboBox>(kIdcServerList);
      list->clear();
      for (const std::string& t : *cache_) AddSorted(list, QString::fromStdString(t));
      list->setCurrentIndex(-1);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%5d", 12203);
    SetItemText(kIdcPort, text);
    CheckButton(kIdcListMode, 1);
    CheckButton(kIdcAddressMode, 0);
    SetListMode(true);
  }
  UpdateData(true);
  PostButtons(vzk::ui::kWizNext);
  return true;
}

void CBroadcast::FillList() {
  auto* list = ItemAs<QComboBox>(kIdcServerList);
  Wizard().AddProgress(20);
  list->clear();
  answered_.clear();
  std::vector<QorRecord> records;
  if (ReadQorRecords(qorDataFile, &records)) {
    for (const QorRecord& r : records) AddSorted(list, QString::fromStdString(r.name + ", " + HostAndPort(r.connectString)));
  } else {
    Log("No QOR data file at " + qorDataFile);
  }
  Wizard().AddProgress(30);
  std::vector<char> buffer(16384, '\0');
  char errorText[400] = {};
  const int32_t count = TQEL_EnumActiveQor(buffer.data(), static_cast<int32_t>(buffer.size()), nullptr, errorText);
  if (count > 0) {
    Wizard().AddProgress(35);
    const char* p = buffer.data();
    const char* end = buffer.data() + buffer.size();
    // Stops at the count, the buffer's end or an empty entry, whichever comes first, so a count
    // too large for the data does not lead past it.
    for (int32_t i = 0; i < count && p < end && *p != '\0'; ++i) {
      const std::string entry(p, strnlen(p, static_cast<size_t>(end - p)));
      p += entry.size() + 1;
      std::istringstream words(entry);
      QorRecord r;
      std::string id;
      words >> r.name >> r.domain >> id >> r.connectString;
      char* idEnd = nullptr;
      r.id = std::strtol(id.c_str(), &idEnd, 10);
      // An entry needs four words with a whole number third: "12x" leaves idEnd on the x and is
      // skipped, as is an entry with a word missing, because connectString stays empty.
      if (r.name.empty() || r.connectString.empty() || idEnd == id.c_str() || *idEnd != '\0') continue;
      // An answer is listed, never written to the file: anyone can send one.
      const std::string text = Upper(r.name + ", " + HostAndPort(r.connectString));
      // The first of equal answers is kept. The record is stored even when the file already listed
      // the server, so that picking it still finds the answer.
      answered_.emplace(text, r);
      if (FindNoCase(list, QString::fromStdString(text)) < 0) AddSorted(list, QString::fromStdString(text));
    }
  }
  Log("Server list: " + std::to_string(records.size()) + " from the QOR data file, " +
      std::to_string(count > 0 ? count : 0) + " answered");
  Wizard().AddProgress(25);
  // Qt selects the first item put into an empty combo box; clearing that makes the user choose.
  list->setCurrentIndex(-1);
  // An empty list is not cached, so the next forward visit searches again.
  if (list->count() > 0) {
    cache_.emplace();
    for (int i = 0; i < list->count(); ++i) cache_->push_back(list->itemText(i).toStdString());
  }
}

int CBroadcast::AddressNext() {
  UpdateData(true);
  auto* ip = dynamic_cast<CIpAddressCtrl*>(Item(kIdcIpAddress));
  const std::string portText = Trim(port);
  if (ip == nullptr || ip->IsBlank() || portText.empty()) {
    Box(this, "Please enter an IP address and a port number!", vzk::ui::kMbIconStop);
    return -1;
  }
  std::array<uint8_t, 4> f{};
  if (ip->GetAddress(&f) < 4) {
    Box(this, "All four fields need to be filled.", vzk::ui::kMbOk);
    return -1;
  }
  char address[20];
  std::snprintf(address, sizeof address, "%d.%d.%d.%d", f[0], f[1], f[2], f[3]);
  // Same form as HostAndPort returns, so that it can be compared with the answered records below.
  const std::string key = std::string(address) + "," + portText;
  vzk::ui::WaitCursor wait;
  const std::string name = FindQorName(key);
  if (name.empty()) {
    Box(this, "FAILED TO GET A VARNOSK SERVER WITH PROVIDED IP ADDRESS!", vzk::ui::kMbIconStop);
    return -1;
  }
  CWizardData& d = Data();
  // Closed only after the address has yielded a name, so a mistyped one leaves the present
  // connection open.
  CloseConnection(d);
  if (LoginWithRetry(d, kClientPrefix + key, kLoginServerSelection, this) != LoginResult::kSuccess) return -1;
  chosenName = Upper(name);
  chosenAddress = key;
  // OnWizardNext would otherwise close the connection just made.
  freshSelection = 0;
  // A QOR that answered the enumeration for this very address: its record, now proven.
  pending_.reset();
  // Both name and address must match, as one alone could belong to another server.
  for (const auto& [text, r] : answered_)
    if (strcasecmp(r.name.c_str(), chosenName.c_str()) == 0 && strcasecmp(HostAndPort(r.connectString).c_str(), key.c_str()) == 0)
      pending_ = r;
  LoggedIn();
  return 0;
}

int CBroadcast::OnWizardNext() {
  if (IsButtonChecked(kIdcAddressMode) == 1) {
    if (AddressNext() != 0) return -1;
  } else if (ItemText(kIdcServerList).empty()) {
    Box(this, "Please select a server from the list!", vzk::ui::kMbIconStop);
    return -1;
  }
  CWizardData& d = Data();
  SetField(d.qorName, chosenName);
  SetField(d.qorAddress, chosenAddress);
  Log("Server chosen: \"" + chosenName + "\" at \"" + chosenAddress + "\"");
  if (freshSelection != 0) {
    // A server picked from the list is logged in to by the discovery page.
    freshSelection = 0;
    // A connection still open here may belong to the server chosen before, so it must not outlive
    // the new choice.
    CloseConnection(d);
    UpdateData(true);
  }
  SetForward(1);
  return 0;
}

void CBroadcast::LoggedIn() {
  if (!pending_) return;
  // Taken out before the write, so one login tries to add the record just once; a failed write is
  // logged and does not stop the wizard.
  const QorRecord r = *pending_;
  pending_.reset();
  if (AddQorRecordIfAbsent(qorDataFile, r))
    Log("QOR data file: " + r.name + " known");
  else
    Log("QOR data file: could not add " + r.name + " to " + qorDataFile);
}

}  // namespace dbfinder
