#include "vzkmon/agent_menus.h"

#include "vzkmon/menu_resource.h"
#include "vzkmon/tarn_agent.h"

namespace {

using vzk::ui::MenuDef;

MenuDef AgentMenu(const char* title, bool insertEntity) {
  std::vector<MenuDef> items = {MenuDef::Item("Edit", kTarnCmdEditProperties)};
  if (insertEntity) items.push_back(MenuDef::Item("Insert Entity", kTarnCmdInsertEntity));
  for (MenuDef m : {MenuDef::Separator(), MenuDef::Item("Start", kTarnCmdStartAgent),
                    MenuDef::Item("Stop", kTarnCmdStopAgent), MenuDef::Separator(),
                    MenuDef::Item("Refresh", kTarnCmdRefresh)})
    items.push_back(m);
  return MenuDef::Popup("", {MenuDef::Popup(title, items)});
}

}  // namespace

void TarnEnsureAgentMenus() {
  struct Menu {
    uint32_t id;
    const char* title;
    bool insertEntity;
  };
  static const Menu kMenus[] = {{702, "Primary", true},
                                {703, "Alerter", false},
                                {704, "Repository", true},
                                {705, "Analyzer", true},
                                {717, "OS", true}};
  for (const Menu& m : kMenus)
    if (!LoadMenuResource(m.id)) SetMenuResource(m.id, AgentMenu(m.title, m.insertEntity));
}
