#pragma once
// The parameters of analyzer rules, kept in order of parameter name. An owning list holds
// its parameters and frees them; a selection made from it (SelectByRule) only points at
// them and must not outlive it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vzkmon/analyzer_rule_parm.h"

class QListWidget;

class CTarnAnalyzerRuleParmList {
 public:
  explicit CTarnAnalyzerRuleParmList(int owning = 0) : owning_(owning) {}
  ~CTarnAnalyzerRuleParmList();
  CTarnAnalyzerRuleParmList(const CTarnAnalyzerRuleParmList&) = delete;
  CTarnAnalyzerRuleParmList& operator=(const CTarnAnalyzerRuleParmList&) = delete;

  int32_t SetUserData(int32_t v) { return userData_ = v; }
  int32_t GetUserData() const { return userData_; }
  int IsOwning() const { return owning_; }

  // The first parameter of that rule and name (exact bytes), or null.
  CTarnAnalyzerRuleParm* Find(const std::string& ruleName, const std::string& parmName) const;
  // A new non-owning list of the rule's parameters in name order; null when it has none.
  std::unique_ptr<CTarnAnalyzerRuleParmList> SelectByRule(const std::string& ruleName) const;
  int CountMatching(const std::string& ruleName, const std::string& parmName) const;
  int CountForRule(const std::string& ruleName) const;
  // Empties the box and adds every name in list order; with an empty list the box is left
  // as it is. The number added.
  int FillListBox(QListWidget* box) const;
  // Inserts before the first parameter whose name is greater (so after equal names). The
  // list takes a parameter handed over, and only points at one given by address. 0 for none.
  int AddSorted(std::unique_ptr<CTarnAnalyzerRuleParm> parm);
  int AddSorted(CTarnAnalyzerRuleParm* parm);
  // Unlinks the first parameter of the rule and name of parm; the parameter is not freed:
  // an owning list hands it back (null when none matched, or the list owns nothing).
  std::unique_ptr<CTarnAnalyzerRuleParm> Remove(const CTarnAnalyzerRuleParm& parm);
  // Frees the parameters an owning list holds and empties the list.
  void DeleteAll();

  int GetCount() const { return static_cast<int>(entries_.size()); }
  bool IsEmpty() const { return entries_.empty(); }
  CTarnAnalyzerRuleParm* GetAt(int i) const;

 private:
  struct Entry {
    CTarnAnalyzerRuleParm* parm = nullptr;
    std::unique_ptr<CTarnAnalyzerRuleParm> owned;
  };
  size_t InsertAt(const std::string& name) const;

  std::vector<Entry> entries_;
  int32_t userData_ = 0;
  int owning_ = 0;
};
