/*
 * Lays out a modal list of window names and hands the chosen row back to the caller. The rows come
 * from the definition array the caller has set, in its order, so the row number written to the
 * caller's buffer on OK is also an index into that array.
 */
#include "vzkmon/window_list_dlg.h"

#include <QListWidget>

#include "vzk/ui/notifier.h"

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

vzk::ui::DialogDef CTarnWindowListDlg::Template() {
  vzk::ui::DialogDef d;
  d.id = kDialogId;
  d.caption = "Windows";
  d.cx = 186;
  d.cy = 95;
  d.controls = {
      ControlDef(kLabel, ControlKind::kStatic, "Windows:", 7, 7, 118, 8),
      ControlDef(kList, ControlKind::kListBox, "", 7, 18, 118, 70, vzk::ui::kStyleVScroll),
      ControlDef(vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 132, 7, 47, 14),
      ControlDef(vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 132, 25, 47, 14),
  };
  return d;
}

CTarnWindowListDlg::CTarnWindowListDlg(QWidget* parent) : vzk::ui::Dialog(Template(), parent) {}

bool CTarnWindowListDlg::OnInitDialog() {
  if (class_ == "GRAPH") SetItemText(kLabel, "Graph Windows:");
  if (defs_ != nullptr) defs_->FillListBox(ItemAs<QListWidget>(kList));
  return true;
}

void CTarnWindowListDlg::OnOK() {
  const QListWidget* list = ItemAs<QListWidget>(kList);
  const QList<QListWidgetItem*> chosen = list != nullptr ? list->selectedItems() : QList<QListWidgetItem*>();
  // OK with nothing selected still closes the dialog as accepted, so the caller has to look at the
  // count before it uses the buffer, which is left untouched then.
  if (chosen.isEmpty()) {
    count_ = 0;
  } else {
    count_ = 1;
    if (buffer_ != nullptr) buffer_[0] = list->row(chosen.front());
  }
  EndDialog(vzk::ui::kIdOk);
}
