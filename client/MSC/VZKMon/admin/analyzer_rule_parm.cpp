#include "vzkmon/analyzer_rule_parm.h"

#include "vzkmon/entity.h"

VZK_IMPLEMENT_DYNCREATE(CTarnAnalyzerRuleParm, Object)

CTarnAnalyzerRuleParm::CTarnAnalyzerRuleParm(const std::string& qorName, const std::string& agentName,
                                             const std::string& ruleName, const std::string& parmName,
                                             const std::string& defVal, const std::string& currVal, HTSESS session,
                                             intptr_t sessionTag, int32_t timeoutMs) {
  SetQorName(qorName);
  SetAgentName(agentName);
  SetRuleName(ruleName);
  SetParmName(parmName);
  SetDefVal(defVal);
  SetCurrVal(currVal);
  SetSession(session);
  SetSessionTag(sessionTag);
  SetTimeout(timeoutMs);
}

int CTarnAnalyzerRuleParm::SetQorName(const std::string& v) {
  qorName_ = CTarnUpper(v);
  return 1;
}
int CTarnAnalyzerRuleParm::SetAgentName(const std::string& v) {
  agentName_ = CTarnUpper(v);
  return 1;
}
int CTarnAnalyzerRuleParm::SetRuleName(const std::string& v) {
  ruleName_ = CTarnUpper(v);
  return 1;
}
int CTarnAnalyzerRuleParm::SetParmName(const std::string& v) {
  parmName_ = CTarnUpper(v);
  return 1;
}
int CTarnAnalyzerRuleParm::SetDefVal(const std::string& v) {
  defVal_ = v;
  return 1;
}
int CTarnAnalyzerRuleParm::SetCurrVal(const std::string& v) {
  currVal_ = v;
  return 1;
}
int CTarnAnalyzerRuleParm::SetSession(HTSESS s) {
  session_ = s;
  return 1;
}
int CTarnAnalyzerRuleParm::SetSessionTag(intptr_t t) {
  sessionTag_ = t;
  return 1;
}
int CTarnAnalyzerRuleParm::SetTimeout(int32_t ms) {
  timeout_ = ms;
  return 1;
}
