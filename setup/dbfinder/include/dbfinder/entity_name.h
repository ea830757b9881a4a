#pragma once
// CEntityName, the entity name page (template 161).
#include "dbfinder/wizard_page.h"

namespace dbfinder {

enum : int {
  kIddEntityName = 161,
  kIdcEntityName = 1113,
};

class CEntityName : public CWizardPage {
 public:
  explicit CEntityName(CWizardDlg& wizard);

 protected:
  bool OnSetActive() override;
};

}  // namespace dbfinder
