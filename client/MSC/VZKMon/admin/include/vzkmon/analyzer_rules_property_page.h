#pragma once
// The "Rules" page (template 934) of an analyzer agent's sheet: every rule the analyzer
// holds, in a tree, with Insert, Edit, Delete, Rename and Copy, the buttons and the items'
// context menus alike. The collection lists that the rule editor offers are loaded once,
// for each entity type whose PRIMARY agent runs on the analyzer's QOR.
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vzkmon/analyzer_rule.h"
#include "vzkmon/collection_list.h"
#include "vzkmon/tarn_property_sheet.h"
#include "vzkmon/tc_tree.h"

class CTarnCAgent;
class CTarnCTreeItemList;

inline constexpr int kTarnAnalyzerRulesPageTemplate = 934;
enum : int {
  kIdcAnalyzerRulesTree = 9845,
  kIdcAnalyzerRuleInsert = 9846,
  kIdcAnalyzerRuleEdit = 9847,
  kIdcAnalyzerRuleDelete = 9848,
  kIdcAnalyzerRuleRename = 9849,
  kIdcAnalyzerRuleCopy = 9850,
  kIdcAnalyzerRuleListApplied = 9851,
};
inline constexpr const char* kTarnAnalyzerRulesInitFailed = "Error initializing analyzer rules";
// The sheets that carry a Rules page say so when the page cannot be given its context.
inline constexpr const char* kTarnInitAnalyzerRulesFailed = "Initialize Analyzer Rules Page failed!";

// The bitmap id and kind-8 entry of a listed rule of that type (compared without regard to
// case) and StdRule; false for a type of none of them.
bool TarnListedRuleBitmap(const std::string& entType, int32_t stdRule, uint16_t* bitmapId, int* entry);

class CTarnAnalyzerRulesPropertyPage : public CTarnPropertyPage {
  VZK_DECLARE_DYNAMIC(CTarnAnalyzerRulesPropertyPage)

 public:
  CTarnAnalyzerRulesPropertyPage();
  ~CTarnAnalyzerRulesPropertyPage() override;

  // 1 when all four were stored; a session that is not logged in is refused.
  int SetContext(HTSESS session, intptr_t sessionWord, int32_t timeout, CTarnCAgent* agent);
  int SetSession(HTSESS session);
  int SetSessionWord(intptr_t word);
  int SetTimeout(int32_t ms);
  int SetAgent(CTarnCAgent* agent);

  // 1 when loaded, else 0 (after a message when the exchange failed).
  int LoadRules();

  CTarnCTreeItemList* GetRuleList() const { return rules_.get(); }
  CTarnAnalyzerRule* GetCurrentItem() const { return current_; }
  vzk::tctree::TcTree* GetTreeWindow() const { return treeWindow_; }
  const std::vector<std::string>& GetTypeList() const { return types_; }
  // The loaded flag and the list of type i of kTarnRuleCollectionTypes.
  int GetCollectionsFlag(int i) const { return flags_[static_cast<size_t>(i)]; }
  const CTarnCCollectionList& GetCollections(int i) const { return collections_[static_cast<size_t>(i)]; }

  void OnOK() override;
  bool OnSetActive() override;

 protected:
  bool OnInitDialog() override;

 private:
  // Loads and shows the rules and the collection lists: at the page's first showing, not
  // when the sheet's OK makes a page that was never shown.
  bool Populate();
  CTarnAnalyzerRule* RuleOf(vzk::tctree::TcNode* node) const;
  CTarnAnalyzerRule* CurrentRule() const;
  CTarnRuleCollections Collections();
  intptr_t OnTreeNotify(uint32_t msg, intptr_t lParam);
  void EnableFor(CTarnAnalyzerRule* rule);
  void MakeCurrentNode(CTarnAnalyzerRule* rule);
  void OnInsert();
  void OnEdit();

  int modified_ = 0;
  CTarnCAgent* agent_ = nullptr;
  HTSESS session_ = nullptr;
  intptr_t sessionWord_ = 1000;
  int32_t timeout_ = 30000;
  std::unique_ptr<CTarnCTreeItemList> rules_;
  CTarnAnalyzerRule* current_ = nullptr;
  QPointer<vzk::tctree::TcTree> treeWindow_;
  CTarnTCTree tree_;
  std::vector<std::string> types_;
  std::array<int, 5> flags_{};
  std::array<CTarnCCollectionList, 5> collections_;
  bool bound_ = false;
  bool populated_ = false;
};
