/*
 * Shows an error array in a modal list box dialog. ShowErrorsDialog hands the array over before
 * running the dialog, because OnInitDialog reads it to build the title and the rows.
 */
#include "tarnctl/errors_dlg.h"

#include <QListWidget>

#include "tarnctl/error_log.h"
#include "vzk/ui/notifier.h"

namespace tarnctl {

namespace {

vzk::ui::DialogDef ErrorsTemplate() {
  using vzk::ui::ControlKind;
  vzk::ui::DialogDef d;
  d.id = CTarnCtlErrorsDlg::kTemplateId;
  d.caption = "Errors";
  d.cx = 300;
  d.cy = 130;
  d.controls = {
      {CTarnCtlErrorsDlg::kIdList, ControlKind::kListBox, "", 7, 7, 286, 96, vzk::ui::kStyleVScroll},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 187, 110, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 243, 110, 50, 14},
  };
  return d;
}

}  // namespace

CTarnCtlErrorsDlg::CTarnCtlErrorsDlg(QWidget* parent) : vzk::ui::Dialog(ErrorsTemplate(), parent) {}

// Keeps the pointer without copying the array, so the array must outlive the dialog's use of it.
// Null is accepted and leaves the list empty.
int CTarnCtlErrorsDlg::SetErrors(const CTarnCErrorArray* errors) {
  errors_ = errors;
  return 1;
}

bool CTarnCtlErrorsDlg::OnInitDialog() {
  vzk::ui::Dialog::OnInitDialog();
  if (errors_ == nullptr) return true;
  const bool named = !errors_->GetWindowID().empty() || !errors_->GetEntity().empty() || !errors_->GetCtlID().empty();
  setWindowTitle(QString::fromUtf8(named ? ErrorsHeader(*errors_) : std::string("Errors - VZKMON")));
  auto* list = ItemAs<QListWidget>(kIdList);
  if (list == nullptr) return true;
  // Null entries are skipped. Inserting at row 0 reverses the order: errors A, B, C appear as C,
  // B, A, with the last one on top.
  for (int i = 0; i < errors_->GetCount(); ++i) {
    const CTarnCError* e = errors_->GetAt(i);
    if (e == nullptr) continue;
    list->insertItem(0, QString::fromUtf8(e->GetLocation() + " - " + e->GetMessage()));
  }
  return true;
}

void ShowErrorsDialog(QWidget* parent, const CTarnCErrorArray& errors) {
  CTarnCtlErrorsDlg dlg(parent);
  dlg.SetErrors(&errors);
  dlg.DoModal();
}

}  // namespace tarnctl
