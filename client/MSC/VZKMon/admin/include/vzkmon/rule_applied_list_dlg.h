#pragma once
// The Analyzer Rule Applied List dialog: a list of the entities a rule is applied to. Nothing
// lists them on the analyzer's side for it, so it opens empty.
#include "vzk/ui/dialog.h"

inline constexpr int kRuleAppliedListDialogId = 935;
inline constexpr int kIdcAppliedLabel = 9852;
inline constexpr int kIdcAppliedList = 9853;

class CTarnRuleAppliedListDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnRuleAppliedListDlg(QWidget* parent = nullptr);
};
