#pragma once
// The base of the wizard's eight pages: the header band with the page's picture, the
// forward flag of the sheet, the posted wizard buttons, and Cancel closing the wizard
// state's connection.
#include <string>
#include <vector>

#include "dbfinder/wizard_data.h"
#include "vzk/ui/property_sheet.h"

namespace dbfinder {

class CWizardDlg;

inline constexpr const char* kPageCaption = "Zelko Varnosk Database Connection Setup";

// A page's table: its number, size in dialog units and controls, with the pages' caption.
vzk::ui::DialogDef PageTemplate(int id, int cx, int cy, std::vector<vzk::ui::ControlDef> controls);

class CWizardPage : public vzk::ui::PropertyPage {
 public:
  CWizardPage(CWizardDlg& wizard, const vzk::ui::DialogDef& def, int pageBitmap);
  CWizardDlg& Wizard() const { return wizard_; }
  CWizardData& Data() const;
  int PageBitmap() const { return pageBitmap_; }
  // Posts the wizard buttons (kWizBack, kWizNext, kWizFinish) to the sheet.
  void PostButtons(uint32_t flags);

 protected:
  void paintEvent(QPaintEvent* e) override;
  // Closes the wizard state's connection, then the sheet's cancel goes on.
  void OnCancel() override;
  // The page rules: Back clears the forward flag, Next and Finish set it.
  int OnWizardBack() override;
  int OnWizardNext() override;
  bool OnWizardFinish() override;
  bool ReachedForward() const;
  void SetForward(int on);

 private:
  CWizardDlg& wizard_;
  int pageBitmap_;
};

}  // namespace dbfinder
