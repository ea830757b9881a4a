#include "vzkmon/analyzer_rule_parm_list.h"

#include <QListWidget>

CTarnAnalyzerRuleParmList::~CTarnAnalyzerRuleParmList() { DeleteAll(); }

CTarnAnalyzerRuleParm* CTarnAnalyzerRuleParmList::Find(const std::string& ruleName, const std::string& parmName) const {
  for (const Entry& e : entries_)
    if (e.parm->RuleNamePtr() == ruleName && e.parm->ParmNamePtr() == parmName) return e.parm;
  return nullptr;
}

std::unique_ptr<CTarnAnalyzerRuleParmList> CTarnAnalyzerRuleParmList::SelectByRule(const std::string& ruleName) const {
  auto out = std::make_unique<CTarnAnalyzerRuleParmList>(0);
  for (const Entry& e : entries_)
    if (e.parm->RuleNamePtr() == ruleName) out->AddSorted(e.parm);
  if (out->IsEmpty()) return nullptr;
  return out;
}

int CTarnAnalyzerRuleParmList::CountMatching(const std::string& ruleName, const std::string& parmName) const {
  int n = 0;
  for (const Entry& e : entries_) n += e.parm->RuleNamePtr() == ruleName && e.parm->ParmNamePtr() == parmName;
  return n;
}

int CTarnAnalyzerRuleParmList::CountForRule(const std::string& ruleName) const {
  int n = 0;
  for (const Entry& e : entries_) n += e.parm->RuleNamePtr() == ruleName;
  return n;
}

int CTarnAnalyzerRuleParmList::FillListBox(QListWidget* box) const {
  if (box == nullptr || entries_.empty()) return 0;
  box->clear();
  for (const Entry& e : entries_) box->addItem(QString::fromStdString(e.parm->ParmNamePtr()));
  return GetCount();
}

size_t CTarnAnalyzerRuleParmList::InsertAt(const std::string& name) const {
  // Byte order of the upper-cased names, as the run-time library's comparison gives it.
  size_t i = 0;
  while (i < entries_.size() && !(entries_[i].parm->ParmNamePtr() > name)) ++i;
  return i;
}

int CTarnAnalyzerRuleParmList::AddSorted(std::unique_ptr<CTarnAnalyzerRuleParm> parm) {
  if (parm == nullptr) return 0;
  const size_t at = InsertAt(parm->ParmNamePtr());
  Entry e;
  e.parm = parm.get();
  // A selection list never frees what it points at: one handed to it is kept by it alone.
  e.owned = std::move(parm);
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
  return 1;
}

int CTarnAnalyzerRuleParmList::AddSorted(CTarnAnalyzerRuleParm* parm) {
  if (parm == nullptr) return 0;
  const size_t at = InsertAt(parm->ParmNamePtr());
  Entry e;
  e.parm = parm;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
  return 1;
}

std::unique_ptr<CTarnAnalyzerRuleParm> CTarnAnalyzerRuleParmList::Remove(const CTarnAnalyzerRuleParm& parm) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->parm->RuleNamePtr() != parm.RuleNamePtr() || it->parm->ParmNamePtr() != parm.ParmNamePtr()) continue;
    std::unique_ptr<CTarnAnalyzerRuleParm> out = std::move(it->owned);
    entries_.erase(it);
    return out;
  }
  return nullptr;
}

void CTarnAnalyzerRuleParmList::DeleteAll() { entries_.clear(); }

CTarnAnalyzerRuleParm* CTarnAnalyzerRuleParmList::GetAt(int i) const {
  return i >= 0 && i < GetCount() ? entries_[static_cast<size_t>(i)].parm : nullptr;
}
