#include "vzkmon/menu_resource.h"

#include <map>

namespace {
std::map<uint32_t, vzk::ui::MenuDef>& Table() {
  static std::map<uint32_t, vzk::ui::MenuDef> table;
  return table;
}
}  // namespace

void SetMenuResource(uint32_t id, vzk::ui::MenuDef menu) { Table()[id] = std::move(menu); }
void RemoveMenuResource(uint32_t id) { Table().erase(id); }
void ClearMenuResources() { Table().clear(); }

std::optional<vzk::ui::MenuDef> LoadMenuResource(uint32_t id) {
  const auto it = Table().find(id);
  if (it == Table().end()) return std::nullopt;
  return it->second;
}
