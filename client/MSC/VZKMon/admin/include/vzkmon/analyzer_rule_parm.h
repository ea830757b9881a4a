#pragma once
// One declared parameter of an analyzer rule: its name, its default value and, for a rule
// applied to an entity, its current value, with the session through which the rule that
// holds it talks to its analyzer.
#include <cstdint>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/runtime_class.h"

class CTarnAnalyzerRuleParm : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnAnalyzerRuleParm)

 public:
  CTarnAnalyzerRuleParm() = default;
  // The texts go through the setters in this order, so the four names are upper-cased.
  CTarnAnalyzerRuleParm(const std::string& qorName, const std::string& agentName, const std::string& ruleName,
                        const std::string& parmName, const std::string& defVal, const std::string& currVal,
                        HTSESS session, intptr_t sessionTag, int32_t timeoutMs);

  int SetQorName(const std::string& v);
  int SetAgentName(const std::string& v);
  int SetRuleName(const std::string& v);
  int SetParmName(const std::string& v);
  int SetDefVal(const std::string& v);
  int SetCurrVal(const std::string& v);
  int SetSession(HTSESS s);
  int SetSessionTag(intptr_t t);
  int SetTimeout(int32_t ms);

  std::string GetQorName() const { return qorName_; }
  std::string GetAgentName() const { return agentName_; }
  std::string GetRuleName() const { return ruleName_; }
  std::string GetParmName() const { return parmName_; }
  std::string GetDefVal() const { return defVal_; }
  std::string GetCurrVal() const { return currVal_; }
  HTSESS GetSession() const { return session_; }
  intptr_t GetSessionTag() const { return sessionTag_; }
  int32_t GetTimeout() const { return timeout_; }
  // The stored name itself, for ordering without a copy.
  const std::string& ParmNamePtr() const { return parmName_; }
  const std::string& RuleNamePtr() const { return ruleName_; }

 private:
  std::string qorName_, agentName_, ruleName_, parmName_, defVal_, currVal_;
  HTSESS session_ = nullptr;
  intptr_t sessionTag_ = 0;
  int32_t timeout_ = 0;
};
