/*
 * Builds one Edit popup with Insert, Edit and Delete and registers it under five menu ids, wrapped
 * in an unnamed outer popup, so the five menus offer the same commands.
 */
#include "vzkmon/alerter_menus.h"

#include "vzkmon/menu_resource.h"
#include "vzkmon/tree_item.h"

void TarnRegisterAlerterMenus() {
  using vzk::ui::MenuDef;
  const MenuDef edit = MenuDef::Popup("Edit", {MenuDef::Item("Insert", kTarnCmdInsert),
                                               MenuDef::Item("Edit", kTarnCmdEditProperties),
                                               MenuDef::Item("Delete", kTarnCmdDelete)});
  for (uint32_t id : {kTarnParameterMenuId, kTarnActionTypeMenuId, kTarnActionDefMenuId, kTarnEventHandlerMenuId,
                      kTarnEventActionMenuId}) SetMenuResource(id, MenuDef::Popup("", {edit}));
}
