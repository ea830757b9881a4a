#include "vzkmon/alert_event_action_template_list.h"

#include <QListWidget>
#include <algorithm>

CTarnAlertEventActionTemplateList::CTarnAlertEventActionTemplateList(int ownsTemplates) : owns_(ownsTemplates) {}

CTarnAlertEventActionTemplateList::~CTarnAlertEventActionTemplateList() {
  if (owns_ != 0) return;
  // Not ours: whoever made them still holds them.
  for (auto& t : items_) (void)t.release();
}

CTarnAlertEventActionTemplate* CTarnAlertEventActionTemplateList::FindByName(const std::string& name) const {
  for (const auto& t : items_)
    if (t->NameRef() == name) return t.get();
  return nullptr;
}

int CTarnAlertEventActionTemplateList::CountByName(const std::string& name) const {
  return static_cast<int>(
      std::count_if(items_.begin(), items_.end(), [&](const auto& t) { return t->NameRef() == name; }));
}

int CTarnAlertEventActionTemplateList::AddSorted(std::unique_ptr<CTarnAlertEventActionTemplate> t) {
  if (t == nullptr) return 1;
  // Byte order: a character of several bytes compares as its bytes do, as one unit.
  const auto bytes = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  };
  const auto at = std::find_if(items_.begin(), items_.end(), [&](const auto& e) { return bytes(t->NameRef(), e->NameRef()); });
  items_.insert(at, std::move(t));
  return 1;
}

std::unique_ptr<CTarnAlertEventActionTemplate> CTarnAlertEventActionTemplateList::RemoveByName(
    const CTarnAlertEventActionTemplate& t) {
  const auto at = std::find_if(items_.begin(), items_.end(), [&](const auto& e) { return e->NameRef() == t.NameRef(); });
  if (at == items_.end()) return nullptr;
  std::unique_ptr<CTarnAlertEventActionTemplate> out = std::move(*at);
  items_.erase(at);
  return out;
}

int CTarnAlertEventActionTemplateList::FillListBox(QListWidget* box) const {
  if (items_.empty() || box == nullptr) return 0;
  box->clear();
  for (const auto& t : items_) box->addItem(QString::fromStdString(t->NameRef()));
  return static_cast<int>(items_.size());
}

void CTarnAlertEventActionTemplateList::DeleteAll() { items_.clear(); }

CTarnAlertEventActionTemplate* CTarnAlertEventActionTemplateList::GetAt(int i) const {
  return i >= 0 && i < GetCount() ? items_[static_cast<size_t>(i)].get() : nullptr;
}
