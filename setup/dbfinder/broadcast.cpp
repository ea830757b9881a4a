#include "dbfinder/broadcast.h"

#include "dbfinder/pictures.h"
#include "dbfinder/transparent_bitmap.h"
#include "dbfinder/wizard_dlg.h"
#include "vzk/ui/data_exchange.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

vzk::ui::DialogDef Table() {
  return PageTemplate(kIddBroadcast, 312, 166,
                      {
                          {kIdcListMode, ControlKind::kRadioButton, "Select a Zelko Varnosk server from the list:", 20,
                           44, 260, 10, vzk::ui::kStyleGroup},
                          {kIdcServerList, ControlKind::kComboBox, "", 34, 58, 190, 80,
                           vzk::ui::kStyleDropDownList | vzk::ui::kStyleSort},
                          {kIdcAddressMode, ControlKind::kRadioButton,
                           "Enter an IP address and a port of a Zelko Varnosk server", 20, 84, 260, 10},
                          {-1, ControlKind::kStatic, "IP Address", 34, 102, 44, 8},
                          {kIdcIpAddress, ControlKind::kEdit, "", 80, 100, 80, 12},
                          {-1, ControlKind::kStatic, "Port", 172, 102, 20, 8},
                          {kIdcPort, ControlKind::kEdit, "", 194, 100, 34, 12, vzk::ui::kStyleNumber},
                          TransparentBitmap(kIdcBroadcastBitmap, 250, 110, 30, 30),
                      });
}

}  // namespace

CBroadcast::CBroadcast(CWizardDlg& wizard) : CWizardPage(wizard, Table(), 169) {}

bool CBroadcast::OnInitDialog() {
  if (auto* b = dynamic_cast<CTransparentBitmap*>(Item(kIdcBroadcastBitmap))) {
    b->SetTransparentColor(kSilver);
    b->SetBitmap(LoadPicture(kBitmapList));
  }
  return CWizardPage::OnInitDialog();
}

bool CBroadcast::OnSetActive() {
  if (ReachedForward() && !filled_) {
    filled_ = true;
    Wizard().HideStartWindow();
  }
  PostButtons(vzk::ui::kWizNext);
  return true;
}

int CBroadcast::OnWizardNext() {
  // Goes on: the forward flag is set only then.
  SetForward(1);
  return 0;
}

}  // namespace dbfinder
