#pragma once
// CIDPassword, the database login page (template 140).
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

 protected:
  bool OnSetActive() override;
};

}  // namespace dbfinder
