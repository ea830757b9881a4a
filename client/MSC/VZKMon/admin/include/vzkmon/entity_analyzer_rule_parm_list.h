#pragma once
// The parameter values of one entity's analyzer rules, in order of parameter name. The
// entity's Rules page owns the list of every value; each rule item holds a selection of its
// own parameters from it (SelectByRule), which only points at them.
#include <memory>
#include <string>

#include "vzkmon/analyzer_rule_parm_list.h"
#include "vzkmon/entity_analyzer_rule_parm.h"

class CTarnEntityAnalyzerRuleParmList : public CTarnAnalyzerRuleParmList {
 public:
  using CTarnAnalyzerRuleParmList::CTarnAnalyzerRuleParmList;

  // A new non-owning list of the rule's parameters in name order; null when it has none.
  std::unique_ptr<CTarnEntityAnalyzerRuleParmList> SelectByRule(const std::string& ruleName) const;
};
