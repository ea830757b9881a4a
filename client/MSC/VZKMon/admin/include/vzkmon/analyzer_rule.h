#pragma once
// One rule of an analyzer agent as the rules page shows it: a tree item that mirrors the
// rule's definition on the agent, refreshes itself and its parameters from the agent's
// lists, and creates, alters, deletes, renames and copies it with the RULE commands. It
// also carries out the page's commands, opening the rule editor and the rename/copy
// dialog, and keeps the page's list of items in step with the agent.
//
// The two texts kept in a form of their own: the perform text ("EVERY 10 Seconds") and the
// condition text, in one of three modes:
//   0  part                      TRUE 3 OF 5
//   1  SET part                  SET TRUE FOR 10 Minutes
//   2  SET part RESET part       SET FALSE 2 OF 4 RESET TRUE FOR 30 Seconds
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vzkmon/admin_exchange.h"
#include "vzkmon/analyzer_rule_parm_list.h"
#include "vzkmon/tree_item.h"

class CTarnCCollectionList;

inline constexpr uint32_t kTarnCmdRename = 40016;
inline constexpr uint32_t kTarnCmdCopy = 40017;
inline constexpr uint32_t kTarnCmdListApplied = 40018;
// The context menus of rule items: all five entries, or Delete and Rename grayed.
inline constexpr int32_t kTarnRuleMenu = 714;
inline constexpr int32_t kTarnRuleMenuFixed = 716;

// The ten fields of a condition text, in ParseCondition's order.
struct CTarnConditionFields {
  std::string setTrueFalse, setKind, setFor, setOf, setUnit;
  std::string resetTrueFalse, resetKind, resetFor, resetOf, resetUnit;
};

// The bitmap id and the tree kind 8 pair of a rule of that type; false for another type.
// withAll takes "ALL" (new rules from the editor).
bool TarnRuleBitmap(const std::string& entType, int stdRule, bool withAll, uint16_t* bitmapId, int* pairIndex);
// Registers the context menus 714 and 716.
void TarnRegisterRuleMenus();

// The collection lists of the five types, each with the load result that makes it usable.
struct CTarnRuleCollections {
  int flag[5] = {};
  CTarnCCollectionList* list[5] = {};
};
// The types of the pairs, in order.
inline constexpr const char* kTarnRuleCollectionTypes[5] = {"ORACLE", "SYBASE", "MSSQLSERVER", "NUV", "VUV"};

class CTarnAnalyzerRule : public CTarnCTreeItem {
  VZK_DECLARE_DYNCREATE(CTarnAnalyzerRule)

 public:
  CTarnAnalyzerRule();
  CTarnAnalyzerRule(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
                    intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow, CTarnCTreeItem* parent,
                    intptr_t userData, const std::string& aqorName, const std::string& agentName,
                    const std::string& description, const std::string& hasParms, int32_t applied, int32_t status,
                    int32_t bitmapIndex);
  CTarnAnalyzerRule(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId, HTSESS session,
                    intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree, CTarnCTreeItem* parent,
                    intptr_t userData, const std::string& aqorName, const std::string& agentName,
                    const std::string& description, const std::string& hasParms, int32_t applied, int32_t status,
                    int32_t bitmapIndex);
  ~CTarnAnalyzerRule() override;

  void Serialize(vzk::ui::Archive&) override {}
  int Expand(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  int LoadChildren(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  int OnCommand(uint32_t) override { return 0; }
  int IsAnalyzerRule() override { return 1; }

  int SetAQorName(const std::string& v);
  std::string GetAQorName() const { return aqorName_; }
  int SetAgentName(const std::string& v);
  std::string GetAgentName() const { return agentName_; }
  int SetDescription(const std::string& v);
  std::string GetDescription() const { return description_; }
  int SetData(const std::string& v);
  std::string GetData() const { return data_; }
  int SetEntType(const std::string& v);
  std::string GetEntType() const { return entType_; }
  int SetHasParms(const std::string& v);
  std::string GetHasParms() const { return hasParms_; }
  int SetCollection(const std::string& v);
  std::string GetCollection() const { return collection_; }
  int SetWhere(const std::string& v);
  std::string GetWhere() const { return where_; }
  int SetPerform(const std::string& v);
  std::string GetPerform() const { return perform_; }
  int SetCondition(const std::string& v);
  std::string GetCondition() const { return condition_; }
  int SetEventID(const std::string& v);
  std::string GetEventID() const { return eventId_; }
  int SetMessage(const std::string& v);
  std::string GetMessage() const { return message_; }
  int SetApplied(int32_t v);
  int32_t GetApplied() const { return applied_; }
  int SetStatus(int32_t v);
  int32_t GetStatus() const { return status_; }
  int SetEditable(int32_t v);
  int32_t GetEditable() const { return editable_; }
  int SetStdRule(int32_t v);
  int32_t GetStdRule() const { return stdRule_; }
  // The rule takes the list (null: none), freeing the one it had.
  int SetParmList(std::unique_ptr<CTarnAnalyzerRuleParmList> list);
  CTarnAnalyzerRuleParmList* GetParmList() const { return parmList_.get(); }
  // Hands the list over (the editor's copy-aside of a failed alter gives it back).
  std::unique_ptr<CTarnAnalyzerRuleParmList> TakeParmList() { return std::move(parmList_); }

  // The page's commands: 1 when the command ran, else 0.
  int DoCommand(uint32_t commandId, const std::vector<std::string>* typeList, const CTarnRuleCollections& collections);
  int InsertNew(const std::vector<std::string>* typeList, const CTarnRuleCollections& collections);
  int Edit(const std::vector<std::string>* typeList, const CTarnRuleCollections& collections);
  int ConfirmDelete();
  int Rename();
  int Copy();
  int ShowAppliedList();

  // The exchanges: 1 on success, else 0 after the failure's message.
  int CreateOnServer();
  int AlterOnServer();
  int DeleteOnServer();
  int RenameOnServer(const std::string& newName);
  int CopyOnServer(const std::string& newName);
  int ListFromServer();
  int ListParmsFromServer();

  // The command texts as they are sent.
  std::string CreateText() const;
  std::string AlterText() const;

  // Text forms.
  int SplitPerform(std::string* first, std::string* value, std::string* unit) const;
  int ParseCondition(int32_t* mode, CTarnConditionFields* fields) const;
  static int SplitPerformText(const std::string& perform, std::string* first, std::string* value, std::string* unit);
  static int ParseConditionText(const std::string& condition, int32_t* mode, CTarnConditionFields* fields);

  // The display text of a rule and its description.
  static std::string DisplayTextOf(const std::string& name, const std::string& description);
  void SetRuleDisplay(int32_t firstStop);

 private:
  std::string Target() const { return aqorName_ + "." + agentName_; }
  std::string DefinitionText(const char* head, bool alter) const;
  int RenameOrCopy(bool rename);
  int RunRuleCommand(const std::string& command, size_t limit, const char* what, const char* fail,
                     const std::vector<CTarnCheckedValue>& values);

  std::string aqorName_, agentName_, description_, data_, entType_, hasParms_, collection_, where_, perform_,
      condition_, eventId_, message_;
  int32_t applied_ = 0, status_ = 0, editable_ = 0, stdRule_ = 0;
  std::unique_ptr<CTarnAnalyzerRuleParmList> parmList_;
};
