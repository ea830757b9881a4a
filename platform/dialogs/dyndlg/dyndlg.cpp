// The dialog calls of the public interface.
#include "vzk/dialogs/dyndlg.h"

#include <QApplication>
#include <cstdlib>
#include <cstring>

#include "tsl/status.h"
#include "vzk/dialogs/dyndlg_dialog.h"
#include "vzk/ui/notifier.h"

namespace tdyndlg {

// The dialog of a template text with its field records; -1 when it cannot be shown.
int ShowTemplate(QWidget* owner, const char* templateText, std::vector<Field>* fields) {
  Template t;
  if (!ParseTemplate(templateText, &t)) {
    vzk::ui::MessageBox(owner, "Parm Allocation Failed! ", "TDYNDLG_DoCustomDlg", vzk::ui::kMbOk);
    return -1;
  }
  if (QApplication::instance() == nullptr) {
    TSL_PushStatus(1410010, -1, 0, "No application object to show a dialog in");
    return -1;
  }
  if (t.beep) vzk::ui::MessageBeep(vzk::ui::kBeepDefault);
  const int result = RunDialog(t, owner, fields);
  if (result < 0) TSL_PushStatus(1410020, -1, 0, "The dialog \"%s\" could not be built", t.title.c_str());
  return result;
}

}  // namespace tdyndlg

int TDYNDLG_DoCustomDlg(QApplication*, QWidget* owner, const char* templateText, char** answer) {
  if (answer != nullptr) *answer = nullptr;
  try {
    std::vector<tdyndlg::Field> fields;
    const int result = tdyndlg::ShowTemplate(owner, templateText, &fields);
    if (result > 0 && result != tdyndlg::kResultCancel && answer != nullptr) {
      const std::string text = tdyndlg::AnswerText(fields);
      char* out = static_cast<char*>(std::malloc(text.size() + 1));
      if (out == nullptr) {
        TSL_PushStatus(1410030, -1, 0, "No memory for an answer of %ld characters", static_cast<long>(text.size()));
        return -1;
      }
      std::memcpy(out, text.c_str(), text.size() + 1);
      *answer = out;
    }
    return result;
  } catch (...) {
    TSL_PushStatus(1410040, -1, 0, "The dialog failed for want of memory");
    return -1;
  }
}

void TDYNDLG_CenterWindow(QWidget* window, QWidget* owner) { vzk::ui::CenterWidget(window, owner); }
