#pragma once
// CLocalAttribute, the location page (template 142): the database service runs on the
// QOR's computer or on another. In an alter it is the first page and logs in.
#include "dbfinder/wizard_page.h"

namespace dbfinder {

enum : int {
  kIddLocation = 142,
  kIdcLocationText = 1063,
  kIdcThisComputer = 1064,
  kIdcOtherComputer = 1065,
};

class CLocalAttribute : public CWizardPage {
 public:
  explicit CLocalAttribute(CWizardDlg& wizard);

 protected:
  bool OnInitDialog() override;
  bool OnSetActive() override;
};

}  // namespace dbfinder
