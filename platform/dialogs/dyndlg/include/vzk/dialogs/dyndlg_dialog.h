#pragma once
// The modal dialog of a template: a table dialog (vzk/ui/dialog.h) laid out by
// dyndlg_layout.h. OK, Yes and No read the fields and end the dialog unless a required field
// is blank; Cancel ends it at once; the time-out ends it with the default button's result.
#include <cstdint>
#include <vector>

#include "tsl/dyndlg_layout.h"
#include "tsl/dyndlg_template.h"
#include "vzk/ui/dialog.h"

namespace tdyndlg {

// Posted to itself on creation: starts the time-out.
inline constexpr uint32_t kMsgStartTimeout = 1225;  // kWmUser + 201
// The window timer of the time-out (its ticks arrive as kWmTimer with this id).
inline constexpr uint32_t kTimeoutTimer = 1;

vzk::ui::DialogDef DialogDefOf(const Template& t, const Layout& l);

class DynDialog : public vzk::ui::Dialog {
 public:
  DynDialog(const tdyndlg::Template& t, QWidget* owner);
  ~DynDialog() override;

  // The field records: the initial values until OK, Yes or No read the edits.
  const std::vector<Field>& Fields() const { return fields_; }
  const tdyndlg::Template& Source() const { return template_; }

 protected:
  bool OnInitDialog() override;
  bool OnCommandId(uint32_t id) override;
  void OnOK() override {}  // OK is handled with Yes and No

 private:
  void StartTimeout();
  void Answer(int id);

  tdyndlg::Template template_;
  std::vector<Field> fields_;
  QWidget* owner_;
};

// Runs the dialog of t modally over owner: its result (-1 when it could not be built), and
// the field records as it left them in *fields.
int RunDialog(const Template& t, QWidget* owner, std::vector<Field>* fields);

// Reads a template text and runs its dialog (with its beep): the result, or -1 with the
// reason shown or pushed.
int ShowTemplate(QWidget* owner, const char* templateText, std::vector<Field>* fields);

}  // namespace tdyndlg
