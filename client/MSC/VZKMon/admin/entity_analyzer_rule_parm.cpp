#include "vzkmon/entity_analyzer_rule_parm.h"

VZK_IMPLEMENT_DYNCREATE(CTarnEntityAnalyzerRuleParm, CTarnAnalyzerRuleParm)
