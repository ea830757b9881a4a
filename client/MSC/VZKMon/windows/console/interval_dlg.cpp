/*
 * Runs the modal dialog that asks for a refresh interval as a number and a unit, for the whole
 * console or for one window. The caller sets the mode and the public number, unit and check before
 * opening it; OnInitDialog turns them into texts, a list selection and enabled controls. While it
 * is open OnCheck keeps the fields in step with the box, and DoDataExchange carries the values
 * back on OK.
 */
#include "vzkmon/interval_dlg.h"

#include <QComboBox>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/notifier.h"

namespace {

using vzk::ui::ControlKind;

// Cuts the unit text handed back; the longest unit in the list has 7 characters, so none is
// shortened.
constexpr int kUnitChars = 16;
constexpr int32_t kNumberMax = 2147483647;

vzk::ui::DialogDef IntervalTable() {
  vzk::ui::DialogDef d;
  d.id = kIntervalDialogId;
  d.caption = "Refresh Interval";
  d.cx = 220;
  d.cy = 114;
  // The check box is created hidden and disabled; OnInitDialog shows it and decides whether it can
  // be used.
  d.controls = {
      {kIdcIntervalIcon, ControlKind::kStatic, "", 8, 8, 21, 20},
      {kIdcIntervalText, ControlKind::kStatic, "", 36, 8, 118, 64},
      {kIdcIntervalNumber, ControlKind::kEdit, "", 36, 78, 50, 12, vzk::ui::kStyleNumber},
      {kIdcIntervalUnit, ControlKind::kComboBox, "", 92, 78, 62, 60, vzk::ui::kStyleDropDownList | vzk::ui::kStyleVScroll},
      {kIdcIntervalCheck, ControlKind::kCheckBox, "Synch Interval", 36, 96, 176, 10,
       vzk::ui::kStyleHidden | vzk::ui::kStyleDisabled},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 162, 8, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 162, 26, 50, 14},
      {kIdcIntervalHelp, ControlKind::kPushButton, "Help", 162, 44, 50, 14},
  };
  return d;
}

}  // namespace

CTarnIntervalDlg::CTarnIntervalDlg(QWidget* parent) : vzk::ui::Dialog(IntervalTable(), parent) {
  OnCommand(kIdcIntervalCheck, [this]() { OnCheck(); });
  OnCommand(kIdcIntervalHelp, [this]() {
    vzk::ui::HelpRequest r;
    r.file = "vzkmon.hlp";
    r.command = vzk::ui::HelpCommand::kKeyword;
    r.keyword = "Intervals";
    vzk::ui::ShowHelp(this, r);
  });
}

bool CTarnIntervalDlg::OnInitDialog() {
  numberEdit_.Attach(kIdcIntervalNumber, this, true);
  numberEdit_.SetRange(0, kNumberMax);
  if (auto* box = ItemAs<QComboBox>(kIdcIntervalUnit)) {
    box->addItems({"Seconds", "Minutes", "Hours", "Days"});
    // Starts with no unit selected, so one that matches no item, such as "weeks", leaves the list
    // blank. The loop takes the first item that begins with the given text in any case: "min"
    // gives Minutes, and an empty unit gives Seconds.
    box->setCurrentIndex(-1);
    const QString u = QString::fromStdString(unit);
    for (int i = 0; i < box->count(); ++i)
      if (box->itemText(i).startsWith(u, Qt::CaseInsensitive)) {
        box->setCurrentIndex(i);
        break;
      }
  }
  if (!perWindow_) {
    // Outside per-window mode the box asks whether to save, so a value the caller left in check is
    // dropped.
    check = 0;
    SetItemText(kIdcIntervalText, kIntervalGlobalText);
    SetItemText(kIdcIntervalCheck, kIntervalSaveCaption);
  } else {
    SetItemText(kIdcIntervalText, check != 0 ? kIntervalSynchedText : kIntervalOwnText);
  }
  vzk::ui::Dialog::OnInitDialog();
  ShowItem(kIdcIntervalCheck, true);
  // A window that opens with its own interval cannot turn synching on here. One that opens synched
  // can be unchecked and checked again, since OnCheck leaves the box itself enabled.
  EnableItem(kIdcIntervalCheck, !perWindow_ || check != 0);
  const bool editable = !perWindow_ || check == 0;
  EnableItem(kIdcIntervalNumber, editable);
  EnableItem(kIdcIntervalUnit, editable);
  return true;
}

void CTarnIntervalDlg::DoDataExchange(vzk::ui::DataExchange& dx) {
  dx.Int(kIdcIntervalNumber, number);
  // Only saving goes through here for the unit, because OnInitDialog has already selected it by
  // prefix. The list's own spelling goes back, so "MINUTES" returns as "Minutes", and no selection
  // returns an empty text.
  if (dx.saving()) {
    auto* box = ItemAs<QComboBox>(kIdcIntervalUnit);
    unit = box != nullptr ? box->currentText().left(kUnitChars).toStdString() : std::string();
  }
  dx.Check(kIdcIntervalCheck, check);
}

void CTarnIntervalDlg::OnCheck() {
  check = IsButtonChecked(kIdcIntervalCheck);
  // In the global mode the box says nothing about synching, so number and unit stay editable.
  if (!perWindow_) return;
  EnableItem(kIdcIntervalNumber, check == 0);
  EnableItem(kIdcIntervalUnit, check == 0);
}
