// "ClientScriptArgDlg": asks for the value of one prompt of a script's arguments.
#include <QLineEdit>
#include <QProxyStyle>

#include "dialogs.h"
#include "proc_dialog.h"
#include "script_args.h"
#include "session.h"
#include "vzkclisc/vzkclisc.h"

namespace clisc {
namespace {

using vzk::ui::ControlKind;

// Hidden values show one "*" per character, as the original's password fields do.
class StarPasswordStyle : public QProxyStyle {
 public:
  // A mask delay of 0 turns a typed character into "*" at once, where a platform style may show it
  // for a moment first. Other hints go to the base style.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

}  // namespace

vzk::ui::DialogDef ArgumentDialogTemplate() {
  vzk::ui::DialogDef d;
  d.id = VZKCLISC_ARGUMENT_DIALOG;
  d.caption = "Client Script Argument";
  d.cx = 222;
  d.cy = 74;
  d.controls = {
      {-1, ControlKind::kStatic, "Prompt:", 7, 7, 40, 8},
      {kIdArgPrompt, ControlKind::kStatic, "", 7, 17, 208, 18},
      {kIdArgValue, ControlKind::kEdit, "", 7, 37, 208, 12, vzk::ui::kStyleAutoHScroll},
      {kIdArgOk, ControlKind::kDefPushButton, "OK", 52, 55, 50, 14},
      {kIdArgCancel, ControlKind::kPushButton, "Cancel", 120, 55, 50, 14},
  };
  return d;
}

bool AskScriptArgument(QWidget* owner, const std::string& prompt, std::string* answer) {
  Session& s = TheSession();
  // The dialog procedure hands the text back through typed. Emptying it first keeps an earlier
  // answer from being taken for this one.
  s.typed.clear();
  // The procedure gets the bare character pointer of prompt, so the string has to stay alive and
  // unchanged while the dialog runs.
  ProcDialog d(ArgumentDialogTemplate(), owner, ClientScriptArgDialogProc, reinterpret_cast<intptr_t>(prompt.c_str()));
  d.setObjectName(QStringLiteral("ClientScriptArgDlg"));
  if (d.DoModal() != kIdArgOk) return false;
  *answer = s.typed;
  s.typed.clear();
  return true;
}

}  // namespace clisc

extern "C" intptr_t ClientScriptArgDialogProc(QWidget* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* d = dynamic_cast<vzk::ui::Dialog*>(dialog);
  if (d == nullptr) return 0;
  if (message == VZKCLISC_WM_INITDIALOG) {
    const char* prompt = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
    // "!Password" shows the label "Password" and masks the input. An empty prompt is fine here:
    // prompt[0] is then the ending zero, so nothing is hidden or skipped.
    const bool hidden = prompt[0] == '!';
    d->SetItemText(clisc::kIdArgPrompt, hidden ? prompt + 1 : prompt);
    auto* edit = d->ItemAs<QLineEdit>(clisc::kIdArgValue);
    edit->setMaxLength(static_cast<int>(clisc::kTypedValueMax));
    if (hidden) {
      auto* style = new clisc::StarPasswordStyle;
      // QWidget::setStyle does not take ownership, so the edit field is made the parent and
      // deletes the style along with itself.
      style->setParent(edit);
      edit->setStyle(style);
      edit->setEchoMode(QLineEdit::Password);
    }
    d->FocusItem(clisc::kIdArgValue);
    return 1;
  }
  if (message != VZKCLISC_WM_COMMAND) return 0;
  switch (static_cast<int>(wParam & 0xFFFFu)) {
    case clisc::kIdArgOk:
      // The text is stored before the dialog ends because AskScriptArgument reads typed as soon as
      // DoModal returns. Cancel leaves typed untouched.
      clisc::TheSession().typed = d->ItemText(clisc::kIdArgValue);
      d->EndDialog(clisc::kIdArgOk);
      return 1;
    case clisc::kIdArgCancel:
      d->EndDialog(clisc::kIdArgCancel);
      return 1;
    default: return 0;
  }
}
