#pragma once
// One analyzer rule as seen from one entity: whether it is applied and active there, and the
// entity's values of its parameters. The entity's Rules page switches it on and off and sets
// the values; ApplyOnServer writes the changed rule back to the analyzer with "apply rule".
//
// Declared values are sent as they stand when they are a plain name or number, else in
// braces, as the analyzer reads them; a value that braces cannot hold (a brace, a backslash,
// an open double quote, a control character) is refused before anything is sent.
#include <cstdint>
#include <memory>
#include <string>

#include "vzkmon/entity_analyzer_rule_parm_list.h"
#include "vzkmon/tree_item.h"

// The longest apply command the analyzer takes, its terminating zero included.
inline constexpr size_t kTarnApplyRuleLimit = 1024;

class CTarnEntityAnalyzerRule : public CTarnCTreeItem {
  VZK_DECLARE_DYNCREATE(CTarnEntityAnalyzerRule)

 public:
  CTarnEntityAnalyzerRule();
  CTarnEntityAnalyzerRule(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                          HTSESS session, intptr_t sessionTag, int32_t timeout, vzk::tctree::TcTree* treeWindow,
                          CTarnCTreeItem* parent, const std::string& aqorName, const std::string& agentName,
                          const std::string& serverName, const std::string& entityName,
                          const std::string& description, const std::string& hasParms, int32_t applied,
                          int32_t status, int32_t stdRule, int32_t bitmapIndex);
  CTarnEntityAnalyzerRule(const std::string& name, uint16_t bitmapIdA, uint16_t bitmapIdB, int32_t menuId,
                          HTSESS session, intptr_t sessionTag, int32_t timeout, CTarnTCTree* tree,
                          CTarnCTreeItem* parent, const std::string& aqorName, const std::string& agentName,
                          const std::string& serverName, const std::string& entityName,
                          const std::string& description, const std::string& hasParms, int32_t applied,
                          int32_t status, int32_t stdRule, int32_t bitmapIndex);
  ~CTarnEntityAnalyzerRule() override;

  void Serialize(vzk::ui::Archive&) override {}
  // An applied rule has no children and no menu of its own.
  int Expand(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  int LoadChildren(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  int OnCommand(uint32_t commandId) override;
  int IsAnalyzerRule() override { return 1; }

  int SetAQorName(const std::string& v);
  std::string GetAQorName() const { return aqorName_; }
  int SetAgentName(const std::string& v);
  std::string GetAgentName() const { return agentName_; }
  int SetServerName(const std::string& v);
  std::string GetServerName() const { return serverName_; }
  int SetEntityName(const std::string& v);
  std::string GetEntityName() const { return entityName_; }
  int SetDescription(const std::string& v);
  std::string GetDescription() const { return description_; }
  int SetHasParms(const std::string& v);
  std::string GetHasParms() const { return hasParms_; }
  int SetApplied(int32_t v);
  int32_t GetApplied() const { return applied_; }
  int SetStatus(int32_t v);
  int32_t GetStatus() const { return status_; }
  int SetStdRule(int32_t v);
  int32_t GetStdRule() const { return stdRule_; }
  // The rule takes the list (null: none), freeing the one it had.
  int SetParmList(std::unique_ptr<CTarnEntityAnalyzerRuleParmList> list);
  CTarnEntityAnalyzerRuleParmList* GetParmList() const { return parmList_.get(); }
  int SetModified(int32_t v);
  int32_t IsModified() const { return modified_; }

  // The command as ApplyOnServer sends it.
  std::string ApplyText() const;
  // 1 applied (the modified flag cleared), else 0 after the failure's message.
  int ApplyOnServer();

  // A declared value as the command carries it: plain, or in braces.
  static std::string DeclaredValue(const std::string& value);

 private:
  std::string aqorName_, agentName_, serverName_, entityName_, description_, hasParms_;
  int32_t applied_ = 0, status_ = 0, stdRule_ = 0, modified_ = 0;
  std::unique_ptr<CTarnEntityAnalyzerRuleParmList> parmList_;
};
