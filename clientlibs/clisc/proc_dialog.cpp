/*
 * Translates events of a dialog into calls of one procedure with a message number and two
 * parameters. The constructor connects list box notices and the command message, and button clicks
 * and focus changes come in through overridden methods. Those that start in the dialog itself pass
 * through Command, which packs id and notice code.
 */
#include "proc_dialog.h"

#include <QEvent>
#include <QListWidget>

#include "vzk/ui/message.h"
#include "vzkclisc/vzkclisc.h"

namespace clisc {

ProcDialog::ProcDialog(const vzk::ui::DialogDef& def, QWidget* parent, DialogProc proc, intptr_t initParam)
    : Dialog(def, parent), proc_(proc), initParam_(initParam) {
  for (const vzk::ui::ControlDef& c : def.controls) {
    if (c.kind != vzk::ui::ControlKind::kListBox) continue;
    const auto id = static_cast<uint32_t>(c.id);
    OnNotify(c.id, vzk::ui::ControlNotify::kSelChange, [this, id] { Command(id, VZKCLISC_LBN_SELCHANGE); });
    OnNotify(c.id, vzk::ui::ControlNotify::kDoubleClicked, [this, id] { Command(id, VZKCLISC_LBN_DBLCLK); });
    // Focus changes are picked up by an event filter, as the two notices above do not cover them.
    if (QWidget* list = Item(c.id)) list->installEventFilter(this);
  }
  vzk::ui::SetMessageHandler(this, vzk::ui::kWmCommand, [this](intptr_t w, intptr_t l) {
    return proc_(this, VZKCLISC_WM_COMMAND, static_cast<uintptr_t>(w), l);
  });
}

// The filters and the handler call proc_ through this object, so they are taken off before the
// base class destroys the controls.
ProcDialog::~ProcDialog() {
  for (const vzk::ui::ControlDef& c : Template().controls)
    if (QWidget* list = Item(c.id); list != nullptr && c.kind == vzk::ui::ControlKind::kListBox)
      list->removeEventFilter(this);
  vzk::ui::SetMessageHandler(this, vzk::ui::kWmCommand, {});
}

bool ProcDialog::OnInitDialog() {
  proc_(this, VZKCLISC_WM_INITDIALOG, 0, initParam_);
  return true;
}

bool ProcDialog::OnCommandId(uint32_t id) {
  // The procedure goes first; a result of 0 leaves the button to the base class.
  if (Command(id, VZKCLISC_BN_CLICKED) != 0) return true;
  return Dialog::OnCommandId(id);
}

bool ProcDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    if (const int id = IdOf(qobject_cast<QWidget*>(watched)); id != 0)
      Command(static_cast<uint32_t>(id), event->type() == QEvent::FocusIn ? VZKCLISC_LBN_SETFOCUS : VZKCLISC_LBN_KILLFOCUS);
  }
  // The procedure's answer is ignored for focus changes, so the list still gets the event.
  return Dialog::eventFilter(watched, event);
}

// Id 1003 with code 2 arrives as wParam 0x203EB.
intptr_t ProcDialog::Command(uint32_t id, uint32_t code, intptr_t lParam) {
  return proc_(this, VZKCLISC_WM_COMMAND, CommandWParam(id, code), lParam);
}

}  // namespace clisc
