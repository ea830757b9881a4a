#pragma once
// The Analyzer Rule dialog: a new rule or the change of one, on four tabs (definition,
// condition, parameters, data). It builds the rule's perform and condition texts from its
// controls, keeps the rule's parameters, and on OK creates or alters the rule through the
// rule item and keeps the rules page's list in step.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>

#include "vzk/ui/dialog.h"
#include "vzkmon/analyzer_rule.h"
#include "vzkmon/name_edit.h"

class CTarnCCollectionList;
class QComboBox;

inline constexpr int kAnalyzerRuleDialogId = 936;
inline constexpr int kIdcRuleNameLabel = 9854, kIdcRuleName = 9855, kIdcRuleTypeLabel = 9856, kIdcRuleType = 9857,
                     kIdcRuleEventIdLabel = 9858, kIdcRuleEventId = 9859, kIdcRuleCollectionLabel = 9860,
                     kIdcRuleCollection = 9861, kIdcRuleDescriptionLabel = 9862, kIdcRuleDescription = 9863,
                     kIdcRuleTabs = 9864, kIdcRuleMessageLabel = 9865, kIdcRuleMessage = 9866,
                     kIdcRuleWhereLabel = 9867, kIdcRuleWhere = 9868, kIdcRuleStdRule = 9869,
                     kIdcRulePerformLabel = 9870, kIdcRulePerformValue = 9871, kIdcRulePerformUnit = 9872,
                     kIdcRuleConditionGroup = 9873, kIdcRuleModeStandard = 9874, kIdcRuleModeSetDefault = 9875,
                     kIdcRuleModeSetReset = 9876, kIdcRuleSetLabel = 9877, kIdcRuleSetTrueFalse = 9878,
                     kIdcRuleSetKind = 9879, kIdcRuleSetForLabel = 9880, kIdcRuleSetFor = 9881,
                     kIdcRuleSetOfLabel = 9882, kIdcRuleSetOf = 9883, kIdcRuleSetTimes = 9884,
                     kIdcRuleSetUnit = 9885, kIdcRuleResetLabel = 9886, kIdcRuleResetTrueFalse = 9887,
                     kIdcRuleResetKind = 9888, kIdcRuleResetForLabel = 9889, kIdcRuleResetFor = 9890,
                     kIdcRuleResetOfLabel = 9891, kIdcRuleResetOf = 9892, kIdcRuleResetTimes = 9893,
                     kIdcRuleResetUnit = 9894, kIdcRuleResetNote = 9895, kIdcRuleParmGroup = 9896,
                     kIdcRuleParmList = 9897, kIdcRuleParmDefaultLabel = 9898, kIdcRuleParmDefault = 9899,
                     kIdcRuleInsertParm = 9900, kIdcRuleDeleteParm = 9901, kIdcRuleDataLabel = 9902,
                     kIdcRuleData = 9903;

class CTarnAnalyzerRuleDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnAnalyzerRuleDlg(QWidget* parent = nullptr);
  ~CTarnAnalyzerRuleDlg() override;

  void SetCommand(uint32_t command) { command_ = command; }
  uint32_t GetCommand() const { return command_; }
  void SetEditRule(CTarnAnalyzerRule* rule) { editRule_ = rule; }
  CTarnAnalyzerRule* GetEditRule() const { return editRule_; }
  void SetContextRule(CTarnAnalyzerRule* rule) { contextRule_ = rule; }
  // 0, keeping nothing, when given no list.
  int SetTypeList(const std::vector<std::string>* types);
  int SetOracleCollections(int flag, CTarnCCollectionList* list) { return SetCollectionsAt(0, flag, list); }
  int SetSybaseCollections(int flag, CTarnCCollectionList* list) { return SetCollectionsAt(1, flag, list); }
  int SetMsSqlServerCollections(int flag, CTarnCCollectionList* list) { return SetCollectionsAt(2, flag, list); }
  int SetNuvCollections(int flag, CTarnCCollectionList* list) { return SetCollectionsAt(3, flag, list); }
  int SetVuvCollections(int flag, CTarnCCollectionList* list) { return SetCollectionsAt(4, flag, list); }

  // The condition text of the members, in the rule's form.
  std::string BuildCondition() const;
  std::string BuildPerform() const { return "EVERY " + performValue + " " + performUnit; }
  // 1 when the dialog's values differ from the rule's (see OnOK).
  int HasChanged(const CTarnAnalyzerRule& rule) const;
  // The checks of OK, in order; false after the first failure's message, with its tab shown.
  bool Validate();
  // The control ids each tab shows.
  const std::vector<int>& TabGroup(int tab) const { return groups_[static_cast<size_t>(tab)]; }
  void ShowTab(int tab);
  int IsModified() const { return modified_; }
  CTarnAnalyzerRuleParmList* GetParmList() const { return parmList_; }

  std::string ruleName, type, eventId, collection, description, message, where, performValue, performUnit;
  int conditionMode = -1;
  CTarnConditionFields cond;
  std::string data;
  int stdRule = 0;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;

 private:
  int SetCollectionsAt(int i, int flag, CTarnCCollectionList* list);
  void ShowConditionMode();
  void ShowSetRow();
  void ShowResetRow();
  void OnTypeChange();
  void OnParmSelChange();
  void OnDefaultChange();
  void OnInsertParm();
  void OnDeleteParm();
  void LockFixedFields();
  void FillCollections(const std::string& upperType, bool selectMember);
  // The whole values of the fields, held to the rules of their typed characters.
  bool CheckWholeValues();
  bool Refuse(int tab, const std::string& text);
  void OkInsert();
  void OkEdit();

  int modified_ = 0;
  int parmsChanged_ = 0;
  uint32_t command_ = 0;
  CTarnAnalyzerRule* editRule_ = nullptr;
  CTarnAnalyzerRule* contextRule_ = nullptr;
  const std::vector<std::string>* types_ = nullptr;
  std::array<int, 5> collectionFlags_{};
  std::array<CTarnCCollectionList*, 5> collections_{};
  // The list shown: the edited rule's own, or one made here (ownedList_) by the first
  // Insert Parm, which OK hands to the rule.
  CTarnAnalyzerRuleParmList* parmList_ = nullptr;
  std::unique_ptr<CTarnAnalyzerRuleParmList> ownedList_;
  CTarnAnalyzerRuleParm* currentParm_ = nullptr;
  // Parameters taken out of the list, kept until the dialog goes.
  std::vector<std::unique_ptr<CTarnAnalyzerRuleParm>> removed_;
  std::array<CTarnNameEdit, 11> nameEdits_;
  std::array<std::vector<int>, 4> groups_;
  bool initialising_ = false;
};
