#include "dbfinder/local_attribute.h"

#include "dbfinder/server_login.h"
#include "dbfinder/wizard_dlg.h"
#include "vzk/ui/cursor.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef Table() {
  return PageTemplate(kIddLocation, 312, 162,
                      {
                          {kIdcLocationText, ControlKind::kStatic, "", 20, 44, 270, 30},
                          {kIdcThisComputer, ControlKind::kRadioButton, "This computer", 34, 84, 200, 10,
                           vzk::ui::kStyleGroup},
                          {kIdcOtherComputer, ControlKind::kRadioButton, "Another computer on the network", 34, 100,
                           200, 10},
                      });
}

}  // namespace

CLocalAttribute::CLocalAttribute(CWizardDlg& wizard) : CWizardPage(wizard, Table(), 174) {
  OnNotify(kIdcThisComputer, vzk::ui::ControlNotify::kClicked, [this] { Data().local = 1; });
  OnNotify(kIdcOtherComputer, vzk::ui::ControlNotify::kClicked, [this] { Data().local = 0; });
}

bool CLocalAttribute::OnInitDialog() {
  CheckButton(kIdcThisComputer, 1);
  return CWizardPage::OnInitDialog();
}

bool CLocalAttribute::OnSetActive() {
  CWizardData& d = Data();
  const bool alter = d.action == kActionAlter;
  if (!ReachedForward()) {
    PostButtons(alter ? vzk::ui::kWizNext : vzk::ui::kWizBack | vzk::ui::kWizNext);
    return true;
  }
  vzk::ui::WaitCursor wait;
  if (alter) {
    // An alter keeps the entity's name and login: Next goes on to the monitor interval.
    PostButtons(0);
    Wizard().RemovePage(&Wizard().entityName);
    Wizard().RemovePage(&Wizard().idPassword);
    if (d.connection == 0 && LoginWithRetry(d, QorConnectString(d), kLoginLocation, this) != LoginResult::kSuccess)
      return true;
    Wizard().HideStartWindow();
    PostButtons(vzk::ui::kWizNext);
  } else {
    PostButtons(vzk::ui::kWizBack | vzk::ui::kWizNext);
  }
  SetItemText(kIdcLocationText, "Is this database service located on the " + Field(d.qorName) +
                                    " machine or another computer on the network?");
  UpdateData(true);
  return true;
}

}  // namespace dbfinder
