#pragma once
// The Parameter dialog: the name and default value of a new rule parameter. It refuses an
// empty name, an empty default and a name the given list already holds for the rule; the
// caller builds and inserts the parameter after OK when GetAdded is 1.
#include <string>

#include <QLineEdit>

#include "vzk/ui/dialog.h"
#include "vzkmon/name_edit.h"

class CTarnAnalyzerRuleParmList;

inline constexpr int kRuleParmDialogId = 937;
inline constexpr int kIdcParmNameLabel = 9909;
inline constexpr int kIdcParmName = 9910;
inline constexpr int kIdcParmDefaultLabel = 9911;
inline constexpr int kIdcParmDefault = 9912;

class CTarnRuleParmDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnRuleParmDlg(QWidget* parent = nullptr);

  int SetRuleName(const std::string& name) {
    ruleName_ = name;
    return 1;
  }
  int SetParmList(CTarnAnalyzerRuleParmList* list) {
    list_ = list;
    return 1;
  }
  int GetAdded() const { return added_; }

  std::string parmName;
  std::string defVal;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;

 private:
  CTarnNameEdit nameEdit_, defaultEdit_;
  std::string ruleName_;
  CTarnAnalyzerRuleParmList* list_ = nullptr;
  int modified_ = 0;
  int added_ = 0;
};
