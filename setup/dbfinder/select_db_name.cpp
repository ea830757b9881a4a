#include "dbfinder/select_db_name.h"

#include "dbfinder/pictures.h"
#include "dbfinder/transparent_bitmap.h"
#include "dbfinder/wizard_dlg.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef Table() {
  constexpr uint32_t kCombo = vzk::ui::kStyleSort;
  return PageTemplate(
      kIddSelectName, 309, 170,
      {
          {kIdcSelectMode, ControlKind::kRadioButton, "", 20, 40, 200, 10, vzk::ui::kStyleGroup},
          {kIdcNameList, ControlKind::kComboBox, "", 34, 52, 150, 80, kCombo},
          {kIdcSqlList, ControlKind::kComboBox, "", 34, 52, 110, 80, kCombo},
          {kIdcMsList, ControlKind::kComboBox, "", 150, 52, 110, 80, kCombo},
          {kIdcEnterMode, ControlKind::kRadioButton, "", 20, 74, 200, 10},
          {kIdcNameEdit, ControlKind::kEdit, "", 34, 88, 150, 12},
          {kIdcNamePing, ControlKind::kPushButton, "Ping", 190, 87, 36, 14},
          {kIdcSqlEdit, ControlKind::kEdit, "", 34, 106, 110, 12},
          {kIdcSqlPing, ControlKind::kPushButton, "Ping", 150, 105, 36, 14},
          {kIdcMsEdit, ControlKind::kEdit, "", 34, 124, 110, 12},
          {kIdcMsPing, ControlKind::kPushButton, "Ping", 150, 123, 36, 14},
          {kIdcColourNote, ControlKind::kStatic,
           "Green:  Names are pinged successfully   Red:  Names are pinged unsuccessfully", 20, 148, 270, 16},
          TransparentBitmap(kIdcSelectBitmap, 250, 96, 30, 30),
      });
}

}  // namespace

CSelectDBName::CSelectDBName(CWizardDlg& wizard) : CWizardPage(wizard, Table(), 178) {}

bool CSelectDBName::OnInitDialog() {
  if (auto* b = dynamic_cast<CTransparentBitmap*>(Item(kIdcSelectBitmap))) {
    b->SetTransparentColor(kSilver);
    b->SetBitmap(LoadPicture(kBitmapList));
  }
  return CWizardPage::OnInitDialog();
}

bool CSelectDBName::OnSetActive() {
  PostButtons(vzk::ui::kWizBack | vzk::ui::kWizNext);
  return true;
}

}  // namespace dbfinder
