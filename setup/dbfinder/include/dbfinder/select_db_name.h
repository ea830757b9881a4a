#pragma once
// CSelectDBName, the connection name page (template 139).
#include "dbfinder/wizard_page.h"

namespace dbfinder {

enum : int {
  kIddSelectName = 139,
  kIdcSelectMode = 1122,
  kIdcEnterMode = 1123,
  kIdcNameList = 1135,
  kIdcNameEdit = 1136,
  kIdcNamePing = 1137,
  kIdcSqlList = 1062,
  kIdcSqlEdit = 1040,
  kIdcSqlPing = 1125,
  kIdcMsList = 1124,
  kIdcMsEdit = 1111,
  kIdcMsPing = 1126,
  kIdcColourNote = 1041,
  kIdcSelectBitmap = 1132,
};

class CSelectDBName : public CWizardPage {
 public:
  explicit CSelectDBName(CWizardDlg& wizard);

 protected:
  bool OnInitDialog() override;
  bool OnSetActive() override;
};

}  // namespace dbfinder
