#pragma once
// The Condition tab of an action editor as the tests need it: the "Disable the action"
// check box, the three condition type check boxes and the sorted window list box, with the
// editors' Insert step (a window from its texts becomes a line of the list).
#include <QCheckBox>
#include <QListWidget>
#include <memory>
#include <string>
#include <vector>

#include "vzk/ui/dialog.h"
#include "vzkmon/conds.h"
#include "vzkmon/window_line.h"

namespace condtest {

constexpr int kDisable = 1014, kStandard = 1008, kSet = 1009, kReset = 1010, kWindows = 1003;

inline vzk::ui::DialogDef PageTable() {
  using vzk::ui::ControlKind;
  vzk::ui::DialogDef d;
  d.id = 4711;
  d.caption = "Condition";
  d.cx = 260;
  d.cy = 160;
  d.controls = {
      {kDisable, ControlKind::kCheckBox, "Disable the action", 7, 7, 100, 10},
      {-1, ControlKind::kGroupBox, "Include Condition Types", 7, 22, 246, 24},
      {kStandard, ControlKind::kCheckBox, "Standard", 14, 32, 60, 10},
      {kSet, ControlKind::kCheckBox, "Set", 84, 32, 60, 10},
      {kReset, ControlKind::kCheckBox, "Reset", 154, 32, 60, 10},
      {kWindows, ControlKind::kListBox, "", 7, 52, 246, 100, vzk::ui::kStyleSort | vzk::ui::kStyleVScroll},
  };
  return d;
}

struct Page {
  vzk::ui::Dialog dialog{PageTable()};
  QCheckBox* disable = dialog.ItemAs<QCheckBox>(kDisable);
  QCheckBox* standard = dialog.ItemAs<QCheckBox>(kStandard);
  QCheckBox* set = dialog.ItemAs<QCheckBox>(kSet);
  QCheckBox* reset = dialog.ItemAs<QCheckBox>(kReset);
  QListWidget* windows = dialog.ItemAs<QListWidget>(kWindows);

  int ToGui(CTarnCConds& c, int runWhen, const std::string& include, const std::string& exclude) {
    return c.ConditionsToGUI(runWhen, include, exclude, disable, standard, set, reset, windows);
  }
  int FromGui(const CTarnCConds& c, int* runWhen, std::string* include, std::string* exclude) {
    return c.GUIToConditions(disable, standard, set, reset, windows, runWhen, include, exclude);
  }
  // The editors' Insert: SetWindow's result; the window becomes a line when it is valid.
  int Insert(int include, const std::string& sd, const std::string& st, const std::string& ed, const std::string& et) {
    auto w = std::make_unique<CTarnCStartEndTime>();
    const int rc = w->SetWindow(include, sd, st, ed, et);
    if (rc == 0) windows->addItem(CTarnWindowLine::Make(std::move(w)).release());
    return rc;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (int i = 0; i < windows->count(); ++i) out.push_back(windows->item(i)->text().toStdString());
    return out;
  }
  // Disable, Standard, Set, Reset as "DSTR" letters of the checked boxes ("-" unchecked).
  std::string Checks() const {
    std::string s;
    s += disable->isChecked() ? 'D' : '-';
    s += standard->isChecked() ? 'S' : '-';
    s += set->isChecked() ? 'T' : '-';
    s += reset->isChecked() ? 'R' : '-';
    return s;
  }
};

}  // namespace condtest
