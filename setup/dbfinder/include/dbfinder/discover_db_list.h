#pragma once
// CDiscoverDBList, the database discovery page (template 134): the database type, then the
// tasks that find the connection names.
#include "dbfinder/wizard_page.h"

namespace dbfinder {

enum : int {
  kIddDiscover = 134,
  kIdcTypeList = 1081,
  kIdcPingCheck = 1112,
  kIdcDiscoverText = 1121,
  kIdcTasksLabel = 1033,
  kIdcTask1Icon = 1114,
  kIdcTask1Text = 1115,
  kIdcTask2Icon = 1019,
  kIdcTask2Text = 1022,
  kIdcTask3Icon = 1025,
  kIdcTask3Text = 1016,
  kIdcCancelPing = 1144,
};

class CDiscoverDBList : public CWizardPage {
 public:
  explicit CDiscoverDBList(CWizardDlg& wizard);
  // 1 while the type of the command line is the only choice.
  int commandLineType = 1;

 protected:
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;

 private:
  void OnTypeChosen();
};

}  // namespace dbfinder
