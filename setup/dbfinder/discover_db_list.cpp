#include "dbfinder/discover_db_list.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <algorithm>
#include <cstring>

#include "dbfinder/combo_items.h"
#include "dbfinder/messages.h"
#include "dbfinder/names_list.h"
#include "dbfinder/pictures.h"
#include "dbfinder/ping_task.h"
#include "dbfinder/server_login.h"
#include "dbfinder/wizard_dlg.h"
#include "qelif.h"
#include "vzk/ui/cursor.h"
#include "vzk/ui/notifier.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlKind;
constexpr uint32_t kHidden = vzk::ui::kStyleHidden;
constexpr int kIconSize = 16;

vzk::ui::DialogDef Table() {
  return PageTemplate(
      kIddDiscover, 311, 166,
      {
          {-1, ControlKind::kStatic, "Please select a database type from the list:", 20, 42, 200, 8},
          {kIdcTypeList, ControlKind::kComboBox, "", 20, 54, 120, 60, vzk::ui::kStyleDropDownList | vzk::ui::kStyleSort},
          {kIdcPingCheck, ControlKind::kCheckBox, kPingTaskText, 20, 74, 220, 10},
          {kIdcDiscoverText, ControlKind::kStatic,
           "This wizard will try to find all known database connection names and optionally ping them to see if "
           "they are alive.  This may take some time for installations with many database servers.",
           20, 92, 270, 40},
          {kIdcTasksLabel, ControlKind::kStatic, "Tasks:", 20, 74, 60, 8, kHidden},
          {kIdcTask1Icon, ControlKind::kStatic, "", 24, 86, 12, 12, kHidden},
          {kIdcTask1Text, ControlKind::kStatic, "Connecting To The Varnosk Server", 40, 88, 250, 8, kHidden},
          {kIdcTask2Icon, ControlKind::kStatic, "", 24, 100, 12, 12, kHidden},
          {kIdcTask2Text, ControlKind::kStatic, "Searching  Available Database Names", 40, 102, 250, 8, kHidden},
          {kIdcTask3Icon, ControlKind::kStatic, "", 24, 114, 12, 12, kHidden},
          {kIdcTask3Text, ControlKind::kStatic, "", 40, 116, 250, 8, kHidden},
          {kIdcCancelPing, ControlKind::kPushButton, "Cancel Ping Task", 40, 132, 80, 14, kHidden},
          {1014, ControlKind::kStatic, "", 0, 0, 1, 1, kHidden},
          {1015, ControlKind::kStatic, "", 0, 0, 1, 1, kHidden},
          {1023, ControlKind::kStatic, "", 0, 0, 1, 1, kHidden},
          {1024, ControlKind::kStatic, "", 0, 0, 1, 1, kHidden},
      });
}

}  // namespace

CDiscoverDBList::CDiscoverDBList(CWizardDlg& wizard) : CWizardPage(wizard, Table(), 172) {
  OnNotify(kIdcTypeList, vzk::ui::ControlNotify::kSelChange, [this] { OnTypeChosen(); });
  OnNotify(kIdcCancelPing, vzk::ui::ControlNotify::kClicked, [this] {
    if (ping_) ping_->Cancel();
    Log("Ping task: cancel asked");
  });
}

CDiscoverDBList::~CDiscoverDBList() = default;

bool CDiscoverDBList::OnInitDialog() {
  for (int id : {kIdcTask1Icon, kIdcTask2Icon, kIdcTask3Icon})
    if (auto* l = ItemAs<QLabel>(id)) l->setAlignment(Qt::AlignCenter);
  CheckButton(kIdcPingCheck, 1);
  return CWizardPage::OnInitDialog();
}

int CDiscoverDBList::TaskIcon(int iconControl) const {
  auto* l = ItemAs<QLabel>(iconControl);
  return l != nullptr ? l->property("dbfIcon").toInt() : 0;
}

void CDiscoverDBList::SetTaskIcon(int iconControl, int icon) {
  auto* l = ItemAs<QLabel>(iconControl);
  if (l == nullptr) return;
  l->setProperty("dbfIcon", icon);
  if (icon == 0) l->clear();
  else l->setPixmap(LoadIcon(icon).pixmap(kIconSize, kIconSize));
  l->repaint();
}

bool CDiscoverDBList::PingRunning() const { return ping_ && !ping_->Ended(); }
bool CDiscoverDBList::PingBlocks() const { return PingRunning() && !ping_->Cancelled(); }

size_t CDiscoverDBList::RetiredPings() const {
  return static_cast<size_t>(
      std::count_if(retired_.begin(), retired_.end(), [](const std::unique_ptr<PingTask>& t) { return !t->Ended(); }));
}

bool CDiscoverDBList::OnSetActive() {
  auto* list = ItemAs<QComboBox>(kIdcTypeList);
  CWizardData& d = Data();
  if (ReachedForward()) {
    list->clear();
    if (d.action != kActionNone && commandLineType == 1) {
      if (d.type != kTypeNone) list->addItem(QString::fromLatin1(TypeName(d.type)));
      list->setCurrentIndex(0);
      Wizard().HideStartWindow();
      PostButtons(vzk::ui::kWizNext);
    } else {
      commandLineType = 0;
      char types[64] = {};
      const int32_t n = TQEL_EnumEntityTypes(types, sizeof types);
      const char* p = types;
      for (int32_t i = 0; i < n && p < types + sizeof types && *p != '\0'; ++i) {
        const size_t len = strnlen(p, static_cast<size_t>(types + sizeof types - p));
        AddSorted(list, QString::fromLatin1(p, static_cast<int>(len)));
        p += len + 1;
      }
      list->setCurrentIndex(-1);  // the user chooses
      d.action = kActionInsert;
      PostButtons(vzk::ui::kWizBack | vzk::ui::kWizNext);
    }
  } else {
    PostButtons(commandLineType == 1 ? vzk::ui::kWizNext : vzk::ui::kWizBack | vzk::ui::kWizNext);
  }
  ShowTasks(false);
  SetItemText(kIdcTask3Text, kPingTaskText);
  // A task cancelled before keeps its thread until its last ping came back.
  if (ping_) retired_.push_back(std::move(ping_));
  std::erase_if(retired_, [](const std::unique_ptr<PingTask>& t) { return t->Ended(); });
  UpdateData(true);
  return true;
}

void CDiscoverDBList::OnTypeChosen() {
  const std::string t = ItemText(kIdcTypeList);
  Data().type = t == "SYBASE" ? kTypeSybase : t == "MSSQLSERVER" ? kTypeMssql : kTypeOracle;
  UpdateData(true);
}

void CDiscoverDBList::ShowTasks(bool show) {
  ShowItem(kIdcDiscoverText, !show);
  ShowItem(kIdcPingCheck, !show);
  for (int id : {kIdcTasksLabel, kIdcTask1Text, kIdcTask2Text, kIdcTask1Icon, kIdcTask2Icon}) ShowItem(id, show);
  if (show) {
    SetTaskIcon(kIdcTask1Icon, 0);
    SetTaskIcon(kIdcTask2Icon, 0);
  }
  if (IsButtonChecked(kIdcPingCheck) == 1) {
    for (int id : {kIdcTask3Text, kIdcTask3Icon, kIdcCancelPing}) ShowItem(id, show);
    if (show) SetTaskIcon(kIdcTask3Icon, 0);
  }
  repaint();
}

bool CDiscoverDBList::OnQueryCancel() { return !PingBlocks(); }

int CDiscoverDBList::OnWizardBack() {
  if (PingBlocks()) return -1;
  return CWizardPage::OnWizardBack();
}

int CDiscoverDBList::OnWizardNext() {
  if (PingBlocks()) return -1;
  SetForward(1);
  if (ItemText(kIdcTypeList).empty()) {
    Box(this, "Please select a database type from the list!", vzk::ui::kMbIconStop);
    return -1;
  }
  ShowTasks(true);
  if (Data().action != kActionNone && RunTasks() != 0) {
    ShowTasks(false);
    SetItemText(kIdcTask3Text, kPingTaskText);
    return -1;
  }
  return 0;
}

int CDiscoverDBList::RunTasks() {
  vzk::ui::WaitCursor wait;
  CWizardData& d = Data();
  SetTaskIcon(kIdcTask2Icon, 0);
  SetTaskIcon(kIdcTask3Icon, 0);
  SetTaskIcon(kIdcTask1Icon, kIconRunning);
  if (d.connection == 0) {
    const LoginResult r = LoginWithRetry(d, QorConnectString(d), kLoginDiscovery, this,
                                         [this] { SetTaskIcon(kIdcTask1Icon, kIconFailed); });
    if (r == LoginResult::kGiveUp) return -1;
    if (r == LoginResult::kCancel) return 1;
    Wizard().broadcast.LoggedIn();
  }
  SetTaskIcon(kIdcTask1Icon, kIconDone);
  SetTaskIcon(kIdcTask2Icon, kIconRunning);
  if (DiscoverNames() < 0) return -1;
  SetTaskIcon(kIdcTask2Icon, kIconDone);
  if (IsButtonChecked(kIdcPingCheck) == 1) {
    SetTaskIcon(kIdcTask3Icon, kIconRunning);
    EnableItem(kIdcTypeList, false);
    repaint();
    // From the thread: queued to the page (dropped when the page is gone by then); the task,
    // and so its thread, ends before the page does.
    auto progress = [this](const std::string& text) {
      QMetaObject::invokeMethod(
          this,
          [this, text] {
            SetItemText(kIdcTask3Text, text);
            repaint();
          },
          Qt::QueuedConnection);
    };
    // Wakes the window thread's wait when the thread has ended.
    auto ended = [this] { QMetaObject::invokeMethod(this, [] {}, Qt::QueuedConnection); };
    if (ping_) retired_.push_back(std::move(ping_));
    ping_ = std::make_unique<PingTask>(NamesEntries(d), d.type, d.connection, progress, ended);
    Log("Ping task: " + std::to_string(d.namesCount) + " name(s)");
    ping_->Start();
    WaitForPingThread();
    NamesBlock pinged;
    if (!ping_->Cancelled() && ping_->TakeList(&pinged)) SetNamesList(d, pinged);
    SetTaskIcon(kIdcTask3Icon, kIconDone);
  }
  EnableItem(kIdcTypeList, true);
  PostButtons(vzk::ui::kWizNext);
  return 0;
}

void CDiscoverDBList::WaitForPingThread() {
  while (ping_ && !ping_->Cancelled() && !ping_->Ended()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (QCoreApplication::closingDown()) break;
  }
}

int CDiscoverDBList::DiscoverNames() {
  CWizardData& d = Data();
  int32_t count = 0;
  if (d.type != kTypeNone) {
    char errorText[400] = {};
    NamesBlock block;
    count = DiscoverNamesByType(&block, TypeName(d.type), d.connection, kNamesListBytes, errorText);
    if (count < 0) {
      SetTaskIcon(kIdcTask2Icon, kIconFailed);
      Box(this, std::string(errorText, strnlen(errorText, sizeof errorText)), vzk::ui::kMbIconStop);
      return -1;
    }
    if (count > 0) {
      SetNamesList(d, block);
      Log("Discovered " + std::to_string(count) + " " + TypeName(d.type) + " name(s)");
      return 0;
    }
  }
  SetTaskIcon(kIdcTask2Icon, kIconFailed);
  Box(this, "No database name was found for the selected Varnosk server.", vzk::ui::kMbIconInformation);
  return 0;
}

}  // namespace dbfinder
