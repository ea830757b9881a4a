#pragma once
// The "Rules" page (template 925) of the sheet of an entity that an analyzer keeps: every
// rule of the entity's type as applied to this entity, each switched On or Off, with the
// entity's value of each parameter. The changed rules are applied at the sheet's OK or Apply.
//
// The page stays modified, and the sheet's Apply stays enabled, while any rule is still
// modified: a rule whose apply failed is applied again by the next OK.
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "vzkmon/entity_analyzer_rule.h"
#include "vzkmon/entity_analyzer_rule_parm_list.h"
#include "vzkmon/tarn_property_sheet.h"
#include "vzkmon/tc_tree.h"

class CTarnCEnt;
class CTarnCTreeItemList;
class CTarnEntitySvrPropertyPage;

inline constexpr int kTarnEntityRulesPageTemplate = 925;
enum : int {
  kIdcEntityRulesTree = 9088,
  kIdcEntityRuleOn = 9089,
  kIdcEntityRuleOff = 9090,
  kIdcEntityRuleState = 9091,
  kIdcEntityRuleParms = 9092,
  kIdcEntityRuleDefaultLabel = 9093,
  kIdcEntityRuleValueLabel = 9094,
  kIdcEntityRuleValue = 9095,
  kIdcEntityRuleDefault = 9096,
  kIdcEntityRuleParmGroup = 9097,
};
inline constexpr const char* kTarnEntityRulesInitFailed = "Error initializing entity rules";

class CTarnEntityAnalyzerRulesPropertyPage : public CTarnPropertyPage {
  VZK_DECLARE_DYNAMIC(CTarnEntityAnalyzerRulesPropertyPage)

 public:
  CTarnEntityAnalyzerRulesPropertyPage();
  ~CTarnEntityAnalyzerRulesPropertyPage() override;

  // 1 when all five were stored; a session that is not logged in is refused.
  int SetContext(HTSESS session, intptr_t sessionWord, int32_t timeout, CTarnCEnt* entity,
                 CTarnEntitySvrPropertyPage* entityPage);
  int SetSession(HTSESS session);
  int SetSessionWord(intptr_t word);
  int SetTimeout(int32_t ms);
  int SetEntity(CTarnCEnt* entity);
  int SetEntityPage(CTarnEntitySvrPropertyPage* page);

  // The loads: 1 when loaded, else 0 (after a message when the exchange failed).
  int LoadRules();
  int LoadParms();

  CTarnCTreeItemList* GetRuleList() const { return rules_.get(); }
  CTarnEntityAnalyzerRuleParmList* GetParmList() const { return parms_.get(); }
  CTarnEntityAnalyzerRule* GetCurrentItem() const { return current_; }
  CTarnAnalyzerRuleParm* GetCurrentParm() const { return currentParm_; }
  vzk::tctree::TcTree* GetTreeWindow() const { return treeWindow_; }
  int IsRulesModified() const { return modified_; }
  // The kind-9 entry of a rule's state: 0 off, 1 on, 2 and 3 their standard-rule forms.
  int EntryOf(const CTarnEntityAnalyzerRule& rule) const;

  void OnOK() override;
  bool OnSetActive() override;

 protected:
  bool OnInitDialog() override;

 private:
  bool StdForms() const;
  // Loads and shows the rules: at the page's first showing, not when the sheet's OK makes a
  // page that was never shown (it has nothing to apply).
  bool Populate();
  CTarnEntityAnalyzerRule* RuleOf(vzk::tctree::TcNode* node) const;
  intptr_t OnTreeNotify(uint32_t msg, intptr_t lParam);
  void ShowRule(CTarnEntityAnalyzerRule* rule);
  void ShowParmsOf(CTarnEntityAnalyzerRule* rule);
  void ClearParm();
  void ShowParm();
  void SetState(vzk::tctree::TcNode* node, int on);
  void MarkChanged(CTarnEntityAnalyzerRule* rule);
  void ValueChanged();
  void StoreValue();

  int modified_ = 0;
  CTarnCEnt* entity_ = nullptr;
  HTSESS session_ = nullptr;
  intptr_t sessionWord_ = 1000;
  int32_t timeout_ = 30000;
  std::unique_ptr<CTarnCTreeItemList> rules_;
  std::unique_ptr<CTarnEntityAnalyzerRuleParmList> parms_;
  CTarnEntityAnalyzerRule* current_ = nullptr;
  CTarnAnalyzerRuleParm* currentParm_ = nullptr;
  QPointer<vzk::tctree::TcTree> treeWindow_;
  CTarnTCTree tree_;
  CTarnEntitySvrPropertyPage* entityPage_ = nullptr;
  bool settingUp_ = false;
  bool bound_ = false;     // the tree is bound to its wrapper
  bool populated_ = false;
};
