#pragma once
// The Rename / Copy Analyzer Rule dialog: the new name of a rule being renamed or copied. It
// closes with OK only for a name that differs from the old one without regard to case (an
// empty one included: the command then sends nothing).
#include <cstdint>
#include <string>

#include <QLineEdit>

#include "vzk/ui/dialog.h"
#include "vzkmon/name_edit.h"

class CTarnAnalyzerRule;

inline constexpr int kRenameRuleDialogId = 938;
inline constexpr int kIdcRenameTitle = 9913;
inline constexpr int kIdcRenameName = 9914;
inline constexpr int kIdcRenameTo = 9915;
inline constexpr int kIdcRenameNewName = 9916;

class CTarnRenameRuleDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnRenameRuleDlg(QWidget* parent = nullptr);

  void SetCommand(uint32_t command) { command_ = command; }
  uint32_t GetCommand() const { return command_; }
  void SetRule(CTarnAnalyzerRule* rule) { rule_ = rule; }

  std::string titleText;
  std::string nameText;
  std::string toText;
  std::string newName;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;

 private:
  uint32_t command_ = 0;
  CTarnAnalyzerRule* rule_ = nullptr;
  CTarnNameEdit nameEdit_;
};
