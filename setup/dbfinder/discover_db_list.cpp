#include "dbfinder/discover_db_list.h"

#include <QComboBox>
#include <cstring>

#include "dbfinder/messages.h"
#include "dbfinder/wizard_dlg.h"
#include "qelif.h"
#include "vzk/ui/notifier.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlKind;
constexpr uint32_t kHidden = vzk::ui::kStyleHidden;

vzk::ui::DialogDef Table() {
  return PageTemplate(
      kIddDiscover, 311, 166,
      {
          {-1, ControlKind::kStatic, "Please select a database type from the list:", 20, 42, 200, 8},
          {kIdcTypeList, ControlKind::kComboBox, "", 20, 54, 120, 60, vzk::ui::kStyleDropDownList | vzk::ui::kStyleSort},
          {kIdcPingCheck, ControlKind::kCheckBox, "Ping Known Database Connection Names", 20, 74, 220, 10},
          {kIdcDiscoverText, ControlKind::kStatic,
           "This wizard will try to find all known database connection names and optionally ping them to see if "
           "they are alive.  This may take some time for installations with many database servers.",
           20, 92, 270, 40},
          {kIdcTasksLabel, ControlKind::kStatic, "Tasks:", 20, 74, 60, 8, kHidden},
          {kIdcTask1Icon, ControlKind::kStatic, "", 26, 87, 10, 10, kHidden},
          {kIdcTask1Text, ControlKind::kStatic, "Connecting To The Varnosk Server", 40, 88, 220, 8, kHidden},
          {kIdcTask2Icon, ControlKind::kStatic, "", 26, 101, 10, 10, kHidden},
          {kIdcTask2Text, ControlKind::kStatic, "Searching  Available Database Names", 40, 102, 220, 8, kHidden},
          {kIdcTask3Icon, ControlKind::kStatic, "", 26, 115, 10, 10, kHidden},
          {kIdcTask3Text, ControlKind::kStatic, "", 40, 116, 220, 8, kHidden},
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
}

bool CDiscoverDBList::OnInitDialog() {
  CheckButton(kIdcPingCheck, 1);
  return CWizardPage::OnInitDialog();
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
        list->addItem(QString::fromLatin1(p, static_cast<int>(len)));
        p += len + 1;
      }
      d.action = kActionInsert;
      PostButtons(vzk::ui::kWizBack | vzk::ui::kWizNext);
    }
  } else {
    PostButtons(commandLineType == 1 ? vzk::ui::kWizNext : vzk::ui::kWizBack | vzk::ui::kWizNext);
  }
  return true;
}

void CDiscoverDBList::OnTypeChosen() {
  const std::string t = ItemText(kIdcTypeList);
  Data().type = t == "SYBASE" ? kTypeSybase : t == "MSSQLSERVER" ? kTypeMssql : kTypeOracle;
}

int CDiscoverDBList::OnWizardNext() {
  SetForward(1);
  if (ItemText(kIdcTypeList).empty()) {
    Box(this, "Please select a database type from the list!", vzk::ui::kMbIconStop);
    return -1;
  }
  return 0;
}

}  // namespace dbfinder
