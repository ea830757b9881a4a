#pragma once
// CLoginDlg: the Login dialog (template 150) that asks for a user id and a password typed
// twice. The QOR login and the database login page's DBA login use it.
#include <string>

#include "vzk/ui/dialog.h"

namespace dbfinder {

enum : int {
  kIddLogin = 150,
  kIdcLoginUser = 1099,
  kIdcLoginPassword = 1100,
  kIdcLoginConfirm = 1151,
};

class CLoginDlg : public vzk::ui::Dialog {
 public:
  explicit CLoginDlg(QWidget* parent = nullptr);
  ~CLoginDlg() override;
  // After OK: what was typed (at most 31 bytes each, as the login record holds them).
  std::string user, password, confirm;

 protected:
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;
};

}  // namespace dbfinder
