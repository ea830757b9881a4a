#include "vzkmon/qor_user_user_property_page.h"

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/new_user_dlg.h"
#include "vzkmon/tarn_user.h"

VZK_IMPLEMENT_DYNAMIC(CTarnQorUserUserPropertyPage, CTarnPropertyPage)

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef UserPageTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnUserPageTemplate;
  d.caption = "User";
  d.cx = 200;
  d.cy = 80;
  d.controls = {
      {kIdcUserPageNameLabel, ControlKind::kStatic, "User Name:", 7, 10, 60, 8},
      {kIdcUserPageName, ControlKind::kEdit, "", 72, 8, 120, 12, vzk::ui::kStyleReadOnly | vzk::ui::kStyleAutoHScroll},
      {kIdcUserPagePasswordLabel, ControlKind::kStatic, "New Password:", 7, 30, 60, 8},
      {kIdcUserPagePassword, ControlKind::kEdit, "", 72, 28, 120, 12,
       vzk::ui::kStylePassword | vzk::ui::kStyleAutoHScroll},
      {kIdcUserPageConfirmLabel, ControlKind::kStatic, "Confirm:", 7, 50, 60, 8},
      {kIdcUserPageConfirm, ControlKind::kEdit, "", 72, 48, 120, 12,
       vzk::ui::kStylePassword | vzk::ui::kStyleAutoHScroll},
  };
  return d;
}

}  // namespace

CTarnQorUserUserPropertyPage::CTarnQorUserUserPropertyPage() : CTarnPropertyPage(UserPageTable()) {
  for (const int id : {int{kIdcUserPageName}, int{kIdcUserPagePassword}, int{kIdcUserPageConfirm}})
    OnNotify(id, vzk::ui::ControlNotify::kChanged, [this] { MarkModified(); });
}

CTarnQorUserUserPropertyPage::~CTarnQorUserUserPropertyPage() = default;

int CTarnQorUserUserPropertyPage::SetCommand(uint32_t command) {
  command_ = command;
  return 1;
}
int CTarnQorUserUserPropertyPage::SetUser(CTarnCUser* user) {
  user_ = user;
  return 1;
}
int CTarnQorUserUserPropertyPage::SetOwnerItem(CTarnCTreeItem* item) {
  owner_ = item;
  return 1;
}

void CTarnQorUserUserPropertyPage::MarkModified() {
  if (!IsCreated() || settingUp_) return;
  SetModified(true);
  modified_ = 1;
}

void CTarnQorUserUserPropertyPage::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcUserPageName, userName);
  dx.MaxChars(kIdcUserPageName, userName, kTarnUserFieldMax);
  dx.Text(kIdcUserPagePassword, newPassword_);
  dx.MaxChars(kIdcUserPagePassword, newPassword_, kTarnUserFieldMax);
  dx.Text(kIdcUserPageConfirm, confirm_);
  dx.MaxChars(kIdcUserPageConfirm, confirm_, kTarnUserFieldMax);
}

bool CTarnQorUserUserPropertyPage::OnInitDialog() {
  settingUp_ = true;
  CTarnPropertyPage::OnInitDialog();
  settingUp_ = false;
  return true;
}

void CTarnQorUserUserPropertyPage::OnOK() {
  if (modified_ != 0) {
    if (!UpdateData(true)) {
      RefuseOk();
      return;
    }
    if (newPassword_ != confirm_) {
      vzk::ui::MessageBox(this, kTarnPasswordsDiffer);
      RefuseOk();
      return;
    }
    if (const std::string why = TarnPasswordRefusal(newPassword_); !why.empty()) {
      vzk::ui::MessageBox(this, why);
      RefuseOk();
      return;
    }
    if (command_ == kTarnCmdEditProperties && !newPassword_.empty() && user_ != nullptr) {
      user_->SetPassword(newPassword_);
      if (user_->AlterOnServer(0) == 0) user_->SetPassword("");
    }
    // The typed texts are not kept past their command.
    newPassword_.clear();
    confirm_.clear();
    SetItemText(kIdcUserPagePassword, "");
    SetItemText(kIdcUserPageConfirm, "");
  }
  CTarnPropertySheet* sheet = TarnSheet();
  if (sheet != nullptr && sheet->GetApplied()) {
    SetModified(false);
    sheet->CancelToClose();
  }
  modified_ = 0;
  CTarnPropertyPage::OnOK();
}
