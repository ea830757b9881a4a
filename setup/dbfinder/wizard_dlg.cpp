/*
 * Builds the sheet of wizard pages over the caller's CWizardData and, in DoModal, picks the first
 * page from the requested action and from whether an address and entity name are set. Delete shows
 * a confirmation dialog in place of the sheet. The pages keep a reference to the sheet and record
 * the direction of travel in its forward flag.
 */
#include "dbfinder/wizard_dlg.h"

#include "dbfinder/confirm_dlg.h"
#include "dbfinder/messages.h"
#include "dbfinder/start_dlg.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/notifier.h"

namespace dbfinder {

CWizardDlg::CWizardDlg(CWizardData& data, QWidget* startWindow)
    : PropertySheet(kWizardTitle),
      broadcast(*this),
      discover(*this),
      selectName(*this),
      location(*this),
      entityName(*this),
      idPassword(*this),
      monitorInterval(*this),
      backupLog(*this),
      data_(data),
      startWindow_(startWindow) {
  SetWizardMode();
  SetContextHelp(true);
  for (CWizardPage* p : std::initializer_list<CWizardPage*>{&broadcast, &discover, &selectName, &location, &entityName,
                                                            &idPassword, &monitorInterval})
    AddPage(p);
}

CWizardDlg::~CWizardDlg() = default;

void CWizardDlg::HideStartWindow() {
  if (startWindow_) startWindow_->hide();
}

void CWizardDlg::AddProgress(int step) {
  // Does nothing when the start window is null or of another type.
  auto* start = dynamic_cast<CStartDlg*>(startWindow_.data());
  if (start == nullptr) return;
  // Wraps instead of stopping at the end: 95 plus a step of 10 shows 5.
  start->SetProgress((start->Progress() + step) % 100);
  start->repaint();
}

int CWizardDlg::DoModal() {
  CWizardData& d = data_;
  const bool hasAddress = d.qorAddress[0] != '\0';
  const bool hasEntity = d.entityName[0] != '\0';
  // Tested before the action, so Alter or Delete without an address also starts at a search page.
  if (!hasAddress || d.action == kActionInsert) {
    SetStartPage(d.noAddress == 1 ? PageIndex(&broadcast) : PageIndex(&discover));
  } else if (d.action == kActionAlter) {
    if (!hasEntity) {
      Box(nullptr, "There is no entity name to edit!", vzk::ui::kMbIconExclamation);
      return 0;
    }
    SetStartPage(PageIndex(&location));
  } else if (d.action == kActionDelete) {
    if (!hasEntity) {
      Box(nullptr, "There is no entity name to delete!", vzk::ui::kMbIconExclamation);
      return 0;
    }
    // No page: the confirmation does the delete, and the empty sheet would show nothing.
    while (PageCount() > 0) RemovePage(0);
    CConfirmDlg confirm(d, startWindow_);
    return confirm.DoModal() == vzk::ui::kIdOk ? static_cast<int>(vzk::ui::kCmdWizFinish) : vzk::ui::kIdCancel;
  } else {
    Box(nullptr, "Please indicate what to do: Insert, Alter or Delete database?", vzk::ui::kMbIconStop);
    return 0;
  }
  // The first page must count as reached forward, so this precedes the sheet's run.
  forward = 1;
  return PropertySheet::DoModal();
}

}  // namespace dbfinder
