#pragma once
// CIDPassword, the database login page (template 140).
#include <string>

#include "dbfinder/wizard_page.h"

namespace dbfinder {

enum : int {
  kIddIdPassword = 140,
  kIdcLoginHint = 1042,
  kIdcServerText = 1128,
  kIdcConnectText = 1129,
  kIdcVersionText = 1130,
  kIdcDbLoginId = 1046,
  kIdcDbPassword = 1051,
  kIdcDbConfirm = 1052,
  kIdcRoleText = 1127,
};

class CIDPassword : public CWizardPage {
 public:
  explicit CIDPassword(CWizardDlg& wizard);
  ~CIDPassword() override;  // the typed passwords are wiped

 protected:
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  bool OnSetActive() override;
  int OnWizardNext() override;

 private:
  // Has the agent create and grant the monitoring role with a DBA login, until it is done or
  // the DBA login dialog is cancelled.
  void GrantRole();

  std::string loginId_, password_, confirm_;
};

}  // namespace dbfinder
