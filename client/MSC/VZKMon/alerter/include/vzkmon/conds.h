#pragma once
// The bridge between an action's run state and condition texts and the Condition page of
// its editor: the "Disable the action" check box, the "Standard", "Set" and "Reset" check
// boxes and the list box of include and exclude time windows.
//
// ConditionsToGUI fills the controls once per bridge; GUIToConditions then reads them back
// into the run state (0 ALWAYS, 1 NEVER, 2 CONDITIONAL) and the Include and Exclude texts
// as the alerter reads them, as often as asked. Both give 0, or -1 with nothing written.
#include <QAbstractButton>
#include <QListWidget>
#include <string>

#include "vzk/ui/runtime_class.h"

class CTarnCConds : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCConds)

 public:
  CTarnCConds() = default;

  // Fails when the bridge filled controls already, a control is missing, the texts do not
  // decode (more than 30 windows of one kind among them) or a window is refused; the
  // controls are left as they were then.
  int ConditionsToGUI(int runWhen, const std::string& include, const std::string& exclude, QAbstractButton* disable,
                      QAbstractButton* standard, QAbstractButton* set, QAbstractButton* reset, QListWidget* windows);
  // Fails before ConditionsToGUI succeeded, for a missing argument, a line without a
  // window or 30 or more windows of one kind. The texts are as long as their windows make
  // them: the editor checks that they fit the alerter (kAlerterTextMax) before it sends them.
  int GUIToConditions(QAbstractButton* disable, QAbstractButton* standard, QAbstractButton* set,
                      QAbstractButton* reset, QListWidget* windows, int* runWhen, std::string* include,
                      std::string* exclude) const;

 private:
  int loaded_ = 0;
  int runWhen_ = 0;
  std::string include_, exclude_;
};
