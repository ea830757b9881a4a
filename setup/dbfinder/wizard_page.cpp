/*
 * Gives the wizard's pages their shared behaviour: a dialog template, the painted band and the
 * navigation handlers. Back clears the wizard's forward flag while Next and Finish set it, so the
 * page shown afterwards can ask ReachedForward which way the user came. The data belongs to the
 * whole wizard, not to one page.
 */
#include "dbfinder/wizard_page.h"

#include <QPainter>

#include "dbfinder/controls.h"
#include "dbfinder/header_band.h"
#include "dbfinder/wizard_dlg.h"
#include "vzk/ui/message.h"

namespace dbfinder {

vzk::ui::DialogDef PageTemplate(int id, int cx, int cy, std::vector<vzk::ui::ControlDef> controls) {
  RegisterControls();
  vzk::ui::DialogDef d;
  d.id = id;
  d.caption = kPageCaption;
  d.cx = cx;
  d.cy = cy;
  d.controls = std::move(controls);
  return d;
}

CWizardPage::CWizardPage(CWizardDlg& wizard, const vzk::ui::DialogDef& def, int pageBitmap)
    : PropertyPage(def), wizard_(wizard), pageBitmap_(pageBitmap) {}

CWizardData& CWizardPage::Data() const { return wizard_.Data(); }

void CWizardPage::PostButtons(uint32_t flags) {
  vzk::ui::PostMessage(&wizard_, vzk::ui::kPsmSetWizButtons, 0, static_cast<intptr_t>(flags));
}

void CWizardPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintPageBand(this, p, pageBitmap_);
}

// Only cancelling closes the connection here; Back, Next and Finish leave it as it is.
void CWizardPage::OnCancel() { CloseConnection(Data()); }

int CWizardPage::OnWizardBack() {
  SetForward(0);
  return 0;
}

int CWizardPage::OnWizardNext() {
  SetForward(1);
  return 0;
}

bool CWizardPage::OnWizardFinish() {
  SetForward(1);
  return true;
}

bool CWizardPage::ReachedForward() const { return wizard_.forward == 1; }
void CWizardPage::SetForward(int on) { wizard_.forward = on; }

}  // namespace dbfinder
