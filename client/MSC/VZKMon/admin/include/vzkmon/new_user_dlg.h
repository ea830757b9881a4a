#pragma once
// The "User" dialog (template 910): a new user of a QOR with its password and administrator
// right (40001), or a new password and administrator right for an existing user (40010).
// OK stays disabled until something changes. On the logged-in user's own entry the
// Administrator box is disabled, so that no administrator takes his own right away.
#include <cstdint>
#include <string>

#include <QLineEdit>

#include "vzk/ui/dialog.h"
#include "vzkmon/name_edit.h"

class CTarnCUser;
class CTarnCTreeItem;

inline constexpr int kTarnNewUserTemplate = 910;
enum : int {
  kIdcNewUserNameLabel = 9106,
  kIdcNewUserName = 9107,
  kIdcNewUserAdmin = 9108,
  kIdcNewUserPasswordLabel = 9109,
  kIdcNewUserPassword = 9110,
  kIdcNewUserConfirmLabel = 9111,
  kIdcNewUserConfirm = 9112,
};
inline constexpr const char* kTarnPasswordsDiffer = "Password / Confirm Password are not the same!";
inline constexpr const char* kTarnNewUserNeedsPassword = "A password be specified for a new user";

class CTarnNewUserDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnNewUserDlg(QWidget* parent = nullptr);

  int SetCommand(uint32_t command);
  int SetUser(CTarnCUser* user);
  int SetOwnerItem(CTarnCTreeItem* item);

  std::string userName;
  int administrator = 0;
  std::string newPassword;
  std::string confirm;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;

 private:
  void MarkModified();
  void Insert();
  void Edit();

  int modified_ = 0;
  uint32_t command_ = 0;
  CTarnCUser* user_ = nullptr;
  CTarnCTreeItem* owner_ = nullptr;
  bool settingUp_ = false;
  CTarnNameEdit nameEdit_;
};
