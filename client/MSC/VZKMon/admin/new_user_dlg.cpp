#include "vzkmon/new_user_dlg.h"

#include <memory>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/tarn_user.h"
#include "vzkmon/tc_tree.h"
#include "vzkmon/tree_item_list.h"

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef NewUserTable() {
  vzk::ui::DialogDef d;
  d.id = kTarnNewUserTemplate;
  d.caption = "User";
  d.cx = 200;
  d.cy = 104;
  d.controls = {
      {kIdcNewUserNameLabel, ControlKind::kStatic, "User Name:", 7, 10, 60, 8},
      {kIdcNewUserName, ControlKind::kEdit, "", 72, 8, 120, 12, vzk::ui::kStyleAutoHScroll},
      {kIdcNewUserAdmin, ControlKind::kCheckBox, "Administrator", 72, 24, 90, 10},
      {kIdcNewUserPasswordLabel, ControlKind::kStatic, "New Password:", 7, 42, 60, 8},
      {kIdcNewUserPassword, ControlKind::kEdit, "", 72, 40, 120, 12,
       vzk::ui::kStylePassword | vzk::ui::kStyleAutoHScroll},
      {kIdcNewUserConfirmLabel, ControlKind::kStatic, "Confirm:", 7, 60, 60, 8},
      {kIdcNewUserConfirm, ControlKind::kEdit, "", 72, 58, 120, 12,
       vzk::ui::kStylePassword | vzk::ui::kStyleAutoHScroll},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 42, 82, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 108, 82, 50, 14},
  };
  return d;
}

}  // namespace

CTarnNewUserDlg::CTarnNewUserDlg(QWidget* parent) : vzk::ui::Dialog(NewUserTable(), parent) {
  for (const int id : {int{kIdcNewUserName}, int{kIdcNewUserPassword}, int{kIdcNewUserConfirm}})
    OnNotify(id, vzk::ui::ControlNotify::kChanged, [this] { MarkModified(); });
  OnNotify(kIdcNewUserAdmin, vzk::ui::ControlNotify::kClicked, [this] { MarkModified(); });
}

int CTarnNewUserDlg::SetCommand(uint32_t command) {
  command_ = command;
  return 1;
}
int CTarnNewUserDlg::SetUser(CTarnCUser* user) {
  user_ = user;
  return 1;
}
int CTarnNewUserDlg::SetOwnerItem(CTarnCTreeItem* item) {
  owner_ = item;
  return 1;
}

void CTarnNewUserDlg::MarkModified() {
  if (settingUp_) return;
  modified_ = 1;
  EnableItem(vzk::ui::kIdOk, true);
}

void CTarnNewUserDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Text(kIdcNewUserName, userName);
  dx.MaxChars(kIdcNewUserName, userName, kTarnUserFieldMax);
  dx.Check(kIdcNewUserAdmin, administrator);
  dx.Text(kIdcNewUserPassword, newPassword);
  dx.MaxChars(kIdcNewUserPassword, newPassword, kTarnUserFieldMax);
  dx.Text(kIdcNewUserConfirm, confirm);
  dx.MaxChars(kIdcNewUserConfirm, confirm, kTarnUserFieldMax);
}

bool CTarnNewUserDlg::OnInitDialog() {
  settingUp_ = true;
  nameEdit_.SubclassDlgItem(kIdcNewUserName, this);
  vzk::ui::Dialog::OnInitDialog();
  EnableItem(vzk::ui::kIdOk, false);
  if (command_ == kTarnCmdEditProperties) {
    EnableItem(kIdcNewUserName, false);
    std::string id;
    if (owner_ == nullptr || TarnLoginId(owner_->GetSession(), &id) != 0) {
      settingUp_ = false;
      return false;
    }
    if (TarnIsLoginUser(owner_->GetSession(), owner_->GetName())) EnableItem(kIdcNewUserAdmin, false);
  }
  settingUp_ = false;
  return true;
}

void CTarnNewUserDlg::OnOK() {
  if (modified_ == 0) {
    EndDialog(vzk::ui::kIdOk);
    return;
  }
  if (!UpdateData(true)) return;
  if (newPassword != confirm) {
    vzk::ui::MessageBox(this, kTarnPasswordsDiffer);
    return;
  }
  // Refused here, with the dialog open, rather than sent in a command the QOR would misread.
  if (const std::string why = TarnPasswordRefusal(newPassword); !why.empty()) {
    vzk::ui::MessageBox(this, why);
    return;
  }
  if (command_ == kTarnCmdInsert) {
    if (newPassword.empty()) {
      vzk::ui::MessageBox(this, kTarnNewUserNeedsPassword);
      return;
    }
    Insert();
  } else if (command_ == kTarnCmdEditProperties) {
    Edit();
  }
  newPassword.clear();
  confirm.clear();
  modified_ = 0;
  EndDialog(vzk::ui::kIdOk);
}

void CTarnNewUserDlg::Insert() {
  if (owner_ == nullptr) return;
  auto* ownerUser = owner_->IsUser() != 0 ? dynamic_cast<CTarnCUser*>(owner_) : nullptr;
  const std::string qor = ownerUser != nullptr ? ownerUser->GetQorName() : std::string();
  const uint32_t mask = administrator != 0 ? kTarnCapAdminBit : 0;
  std::unique_ptr<CTarnCUser> user;
  if (CTarnTCTree* tree = owner_->GetTCTree())
    user = std::make_unique<CTarnCUser>(userName, kTarnUserBitmapA, kTarnUserBitmapB, kTarnUserMenu,
                                        owner_->GetSession(), owner_->GetSessionTag(), owner_->GetTimeout(), tree,
                                        nullptr, qor, "", mask, tree->GetBitmapIndex(2, 0));
  else
    user = std::make_unique<CTarnCUser>(userName, kTarnUserBitmapA, kTarnUserBitmapB, kTarnUserMenu,
                                        owner_->GetSession(), owner_->GetSessionTag(), owner_->GetTimeout(),
                                        owner_->GetTreeWindow(), nullptr, qor, "", mask, -1);
  if (ownerUser != nullptr) user->SetCapNames(ownerUser->GetCapNames());
  user->SetPassword(newPassword);
  if (user->CreateOnServer() == 0) return;
  if (CTarnCTreeItemList* list = owner_->GetOwnerList()) list->AddItem(std::move(user), 1, 1);
}

void CTarnNewUserDlg::Edit() {
  if (user_ == nullptr) return;
  const uint32_t old = user_->GetCapability();
  const bool boxChanged = ((old & kTarnCapAdminBit) != 0) != (administrator != 0);
  if (!boxChanged && newPassword.empty()) return;
  // Only the right the dialog shows changes; the others the user holds stay.
  if (boxChanged) user_->SetCapability(administrator != 0 ? (old | kTarnCapAdminBit) : (old & ~kTarnCapAdminBit));
  user_->SetPassword(newPassword);
  if (user_->AlterOnServer(boxChanged ? 1 : 0) == 0) {
    user_->SetCapability(old);
    user_->SetPassword("");
  }
}
