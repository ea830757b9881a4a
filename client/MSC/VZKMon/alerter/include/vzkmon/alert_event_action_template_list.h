#pragma once
// The templates of one kind of an alerter, kept in ascending byte order of their names (a
// template of a name already there goes after it). A list that owns its templates frees
// them when it goes; one that does not leaves them to whoever else holds them.
#include <memory>
#include <string>
#include <vector>

#include "vzk/ui/runtime_class.h"
#include "vzkmon/alert_event_action_template.h"

class QListWidget;

class CTarnAlertEventActionTemplateList : public vzk::ui::Object {
 public:
  explicit CTarnAlertEventActionTemplateList(int ownsTemplates = 0);
  ~CTarnAlertEventActionTemplateList() override;
  CTarnAlertEventActionTemplateList(const CTarnAlertEventActionTemplateList&) = delete;
  CTarnAlertEventActionTemplateList& operator=(const CTarnAlertEventActionTemplateList&) = delete;

  int OwnsTemplates() const { return owns_; }
  // The first template of exactly that name (bytes compared), or null.
  CTarnAlertEventActionTemplate* FindByName(const std::string& name) const;
  int CountByName(const std::string& name) const;
  // 1.
  int AddSorted(std::unique_ptr<CTarnAlertEventActionTemplate> t);
  // Unlinks the first template of the name of t and hands it back (null when none is).
  std::unique_ptr<CTarnAlertEventActionTemplate> RemoveByName(const CTarnAlertEventActionTemplate& t);
  // Empties the list box and adds every name in list order: the number added. An empty list
  // leaves the list box as it is and gives 0.
  int FillListBox(QListWidget* box) const;
  // Frees every template, owned or not, and empties the list.
  void DeleteAll();

  int GetCount() const { return static_cast<int>(items_.size()); }
  CTarnAlertEventActionTemplate* GetAt(int i) const;

 private:
  std::vector<std::unique_ptr<CTarnAlertEventActionTemplate>> items_;
  int owns_ = 0;
};
