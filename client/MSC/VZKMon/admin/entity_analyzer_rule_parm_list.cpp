#include "vzkmon/entity_analyzer_rule_parm_list.h"

std::unique_ptr<CTarnEntityAnalyzerRuleParmList> CTarnEntityAnalyzerRuleParmList::SelectByRule(
    const std::string& ruleName) const {
  auto out = std::make_unique<CTarnEntityAnalyzerRuleParmList>(0);
  for (int i = 0; i < GetCount(); ++i)
    if (CTarnAnalyzerRuleParm* p = GetAt(i); p->RuleNamePtr() == ruleName) out->AddSorted(p);
  if (out->IsEmpty()) return nullptr;
  return out;
}
