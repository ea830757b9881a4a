#include "dbfinder/entity_name.h"

#include <QLineEdit>

#include "dbfinder/entity_name_edit.h"
#include "dbfinder/wizard_dlg.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef Table() {
  return PageTemplate(kIddEntityName, 306, 165,
                      {
                          {-1, ControlKind::kStatic,
                           "Varnosk requires a unique name to identiry this database connection.  This entity name is "
                           "composed of up to 64 alphanumeric characters and \"_\".\n\n Enter an entity name:",
                           20, 44, 270, 48},
                          EntityNameEdit(kIdcEntityName, 20, 98, 180, 12),
                      });
}

}  // namespace

CEntityName::CEntityName(CWizardDlg& wizard) : CWizardPage(wizard, Table(), 173) {}

bool CEntityName::OnSetActive() {
  if (auto* e = ItemAs<QLineEdit>(kIdcEntityName)) e->setMaxLength(64);
  PostButtons(vzk::ui::kWizBack | vzk::ui::kWizNext);
  return true;
}

}  // namespace dbfinder
