#pragma once
// The windows of one class for an entity, for the window list; the array owns them.
#include <string>
#include <vector>

#include "vzkmon/object_array.h"
#include "vzkmon/wnd_def.h"

class QListWidget;

class CTarnCWndDefArray : public vzk::ui::Object, public CTarnObArray<CTarnCWndDef> {
  VZK_DECLARE_DYNCREATE(CTarnCWndDefArray)

 public:
  // Every window of the entity's type whose Class (PRIMARY when absent) is the wanted one
  // ("PRIMARY", "DETAIL", "GRAPH", or "ALL" for every class; exactly so written), each loaded
  // for the entity; those that cannot be loaded are left out. Their number.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& wantedClass = "ALL");
  // Appends the names of those windows to names; their number, 0 on a read error.
  static int ListWindowNames(std::vector<std::string>& names, const std::string& cfgFile, const CTarnCEntity& entity,
                             const std::string& wantedClass);
  // Empties the list and adds the Name of each definition in array order; their number.
  int FillListBox(QListWidget* listBox) const;
};
