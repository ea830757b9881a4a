#pragma once
// One parameter of an analyzer rule as one entity sees it: the rule's default value and the
// value declared for this entity (empty when none is declared, so that the default applies).
#include "vzkmon/analyzer_rule_parm.h"

class CTarnEntityAnalyzerRuleParm : public CTarnAnalyzerRuleParm {
  VZK_DECLARE_DYNCREATE(CTarnEntityAnalyzerRuleParm)

 public:
  CTarnEntityAnalyzerRuleParm() = default;
  using CTarnAnalyzerRuleParm::CTarnAnalyzerRuleParm;
};
